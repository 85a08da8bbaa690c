/*
 * Sends a set of sin codes to the server and turns one instrument answer record into a KURSSYMBOL
 * plus its sin code. SendIdList writes the count in a block of its own, then the codes in blocks
 * of bounded size. ReadRecord reads a full WATCH and copies over only the fields KURSSYMBOL shares
 * with it.
 */
#include "NVXZenbar/net/KursSymbol.h"
#include "NVXZenbar/net/SearchRequest.h"

#include <cstring>

void InitKursSymbol(KURSSYMBOL* record)
{
    InitSymbol(&record->sym);
    // Zeroes every byte past the first sizeof(SYMBOL) bytes, so the part InitSymbol set is kept.
    memset(reinterpret_cast<char*>(record) + sizeof(SYMBOL), 0, sizeof(KURSSYMBOL) - sizeof(SYMBOL));
}

int CSearchRequest::SendIdList(const std::unordered_map<int32_t, int32_t>& sinCodes)
{
    Out().writeLong(static_cast<int32_t>(sinCodes.size()));
    writeBlock();
    for (const auto& entry : sinCodes)
    {
        // A stop leaves the codes written so far, and the final writeBlock still sends them.
        if (!IsRunning())
            break;
        // Only the map's keys go out; the mapped values are never sent.
        Out().writeLong(entry.first);
        // Sent whenever the block holds 3996 payload bytes.
        if (Out().GetPosition() >= 4000)
            writeBlock();
    }
    writeBlock();
    return 1;
}

int CSearchRequest::ReadRecord(KURSSYMBOL& record, int32_t& sinCode)
{
    WATCH watch;
    InitSymbol(&watch.sym);
    InitWatch(&watch);
    // On a failed read, record and sinCode are left unchanged.
    if (!ReadInstrumentRecord(&watch, &In()))
        return 0;
    record.sym = watch.sym;
    record.tick1Volume = watch.tick1Volume;
    record.quote[0] = watch.quote[0];
    record.quote[1] = watch.quote[1];
    record.quote[2] = watch.quote[2];
    record.quoteValue = watch.quoteValue;
    record.tick2Price = watch.tick2Price;
    record.tick2Volume = watch.tick2Volume;
    record.tick2Integer = watch.tick2Integer;
    record.tick3Price = watch.tick3Price;
    record.tick3Volume = watch.tick3Volume;
    record.tick3Integer = watch.tick3Integer;
    sinCode = watch.sinCode;
    return 1;
}
