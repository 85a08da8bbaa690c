// The search-type list filled by the log-on: a growable array with a lock of its own.
#pragma once

#include "NVXZenbar/net/ReferenceRecords.h"
#include "NVXZenbar/net/WinSection.h"

#include <vector>

class CSynchArray
{
public:
    CSynchArray() = default;
    virtual ~CSynchArray() = default;

    CSynchArray(const CSynchArray&) = delete;
    CSynchArray& operator=(const CSynchArray&) = delete;

    // The log-on appends and the combo filler reads on the user-interface thread, so neither
    // takes this lock; it is there for readers on other threads.
    CWinSection m_Lock;
    std::vector<NVXSUCHART> m_Array;
};
