// Reading the lists of a data-server answer: blocks of records up to an end-of-list block.
#pragma once

#include "NVXZenbar/net/ClientRequest.h"

// Reads one list, calling readRecord(in) while the running flag is set and the block still has
// data. Returns true when the list ended with its end-of-list block, false when the cleared
// running flag stopped it first.
template <class READ_RECORD>
bool ReadList(CClientRequest& request, READ_RECORD readRecord)
{
    while (request.IsRunning())
    {
        if (!request.readBlock())
            return true;
        while (request.IsRunning() && request.In().HasData())
            readRecord(request.In());
    }
    return false;
}

// Reads and drops one whole list.
inline bool DropList(CClientRequest& request)
{
    while (request.IsRunning())
    {
        if (!request.readBlock())
            return true;
    }
    return false;
}
