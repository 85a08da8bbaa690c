// Handlers of the symbol search (121), the symbol lookup (131) and the code translation (130):
// lists of instrument records from the demo instruments, with scripted damage.
#pragma once

#include "fakeserver/FakeServer.h"
#include "fakeserver/handlers/DemoReferenceData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fake {

// What every list answer of these handlers can be made to do.
struct InstrumentListFaults
{
    int32_t endStatus = 0;        // status of the end-of-list block
    size_t recordsPerBlock = 0;   // 0: as many records as fit a block
    int cutAfterBlocks = -1;      // close the connection after this many record blocks
    bool unterminatedName = false; // the last block ends inside a record's name
    // Called before each block of the list is sent (its end-of-list block included), with the
    // block's index; a test may stall the answer there or wait for the client.
    std::function<void(FakeSession&, int block)> beforeBlock;
};

// Sends the records as a list of blocks and its end-of-list block, damaged as scripted.
void SendInstrumentList(FakeSession& s, const std::vector<Instrument>& records,
                        const InstrumentListFaults& faults);

struct SymbolSearchScript
{
    DemoReference data = DemoReferenceData();
    InstrumentListFaults faults;
    int repeat = 1;               // each match is sent this many times (long answers)

    std::mutex mutex;
    int requests = 0;
    int searchType = 0;
    int16_t securityType = 0;
    int16_t exchange = 0;
    std::string text;
    std::vector<uint8_t> body;    // the payload of the client's body block, byte for byte
};

struct SymbolLookupScript
{
    DemoReference data = DemoReferenceData();
    InstrumentListFaults faults;
    int dropRecords = 0;          // send this many records fewer than symbols
    int extraRecords = 0;         // send this many records more
    // Nonzero: a request under any other session is refused (status 2), as the data server
    // refuses a client that has not logged on.
    int32_t requiredSession = 0;

    std::mutex mutex;
    int requests = 0;
    int32_t announced = 0;
    std::vector<std::string> symbols;
    std::vector<int32_t> blockSizes;   // payload sizes of the client's symbol blocks
    std::vector<std::vector<uint8_t>> blocks;   // every block the client sent, byte for byte
};

struct SinCodeLookupScript
{
    DemoReference data = DemoReferenceData();
    InstrumentListFaults faults;

    std::mutex mutex;
    int requests = 0;
    int32_t announced = 0;
    std::vector<int32_t> codes;
    std::vector<std::vector<uint8_t>> blocks;   // every block the client sent, byte for byte
};

// Symbol search: type 1 matches symbols starting with the text, 2 names containing it, 3 the
// ISIN; a security type or exchange of 0 matches all.
void RegisterSymbolSearchHandler(FakeServer& server, std::shared_ptr<SymbolSearchScript> script);
// Symbol lookup: one record per symbol in order, the instrument of that symbol or a record with
// id 0 for an unknown one.
void RegisterSymbolLookupHandler(FakeServer& server, std::shared_ptr<SymbolLookupScript> script);
// Code translation: one record per known SInCode.
void RegisterSinCodeLookupHandler(FakeServer& server, std::shared_ptr<SinCodeLookupScript> script);

}  // namespace fake
