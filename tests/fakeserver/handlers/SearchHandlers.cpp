/*
 * Serves lists of instrument records for three commands. The search filters the demo instruments
 * by the client's criteria. The symbol lookup and the code translation first read a counted list
 * from the client, then send one record per item. Each handler records what the client sent under
 * the script's mutex before answering. All three answers go through SendInstrumentList, which
 * packs encoded records into blocks and applies the script's InstrumentListFaults; the two lookups
 * send a block with the record count first, and the search does not.
 */
#include "fakeserver/handlers/SearchHandlers.h"

#include "fakeserver/handlers/InstrumentEncoder.h"

namespace fake {

void SendInstrumentList(FakeSession& s, const std::vector<Instrument>& records,
                        const InstrumentListFaults& faults)
{
    WireWriter block;
    size_t inBlock = 0;
    int blocks = 0;
    // Each flush calls beforeBlock with the index of the block about to go out. The counter starts
    // at 0 and is checked only after a send, so cutAfterBlocks 2 closes the connection after the
    // second block, while -1 or 0 never closes. Returning false stops the list before its
    // end-of-list block.
    auto flush = [&]() {
        if (faults.beforeBlock)
            faults.beforeBlock(s, blocks);
        if (!s.SendBlock(block))
            return false;
        block.Clear();
        inBlock = 0;
        if (++blocks == faults.cutAfterBlocks)
        {
            s.Close();
            return false;
        }
        return true;
    };
    for (const Instrument& record : records)
    {
        WireWriter one;
        EncodeInstrument(one, record);
        // A record that would push the block past 4092 bytes first sends the block so far, then
        // starts the next block with itself.
        if (block.Size() + one.Size() > 4092 && !flush())
            return;
        block.Blob(one.Bytes().data(), one.Size());
        ++inBlock;
        // With recordsPerBlock 0, a block goes out once it reaches 3996 bytes.
        bool full = faults.recordsPerBlock ? inBlock >= faults.recordsPerBlock : block.Size() >= 3996;
        if (full && !flush())
            return;
    }
    if (faults.unterminatedName)
    {
        // A record whose block ends inside its name.
        WireWriter one;
        Instrument cut;
        cut.name = "Cut short";
        EncodeInstrument(one, cut);
        // Only the first 40 bytes of the encoded record are added. That block is sent, and neither
        // the rest of the record nor an end-of-list block follows.
        block.Blob(one.Bytes().data(), 40);
        s.SendBlock(block);
        return;
    }
    if (block.Size() && !flush())
        return;
    // The end-of-list block gets the next index: after three record blocks, beforeBlock sees 3.
    if (faults.beforeBlock)
        faults.beforeBlock(s, blocks);
    s.SendEndOfList(faults.endStatus);
}

namespace {

bool Matches(const Instrument& in, int type, int16_t securityType, int16_t exchange,
             const std::string& text)
{
    // A security type or exchange of 0 skips that filter.
    if (securityType && in.securityType != securityType)
        return false;
    if (exchange && in.exchange != exchange)
        return false;
    switch (type)
    {
    // An empty text matches every symbol in case 1 and every name in case 2, since a zero-length
    // compare and find("") both succeed. Search types other than 1 to 3 match nothing.
    case 1: return in.symbol.compare(0, text.size(), text) == 0;
    case 2: return in.name.find(text) != std::string::npos;
    case 3: return in.isin == text;
    default: return false;
    }
}

void ServeSearch(FakeSession& s, SymbolSearchScript& script)
{
    WireReader body;
    if (!s.SendStatus(1) || !s.ReadBlock(body))
        return;
    int type = body.Byte();
    int16_t securityType = body.Short();
    int16_t exchange = body.Short();
    std::string text = body.String();
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        ++script.requests;
        script.searchType = type;
        script.securityType = securityType;
        script.exchange = exchange;
        script.text = text;
        script.body = body.Bytes();
    }
    std::vector<Instrument> matches;
    // Repetitions repeat the whole match list: with matches A and B and repeat 2 the answer is A,
    // B, A, B. With repeat 0, only the end-of-list block is sent.
    for (int r = 0; r < script.repeat; ++r)
        for (const Instrument& in : script.data.instruments)
            if (Matches(in, type, securityType, exchange, text))
                matches.push_back(in);
    SendInstrumentList(s, matches, script.faults);
}

// Reads the client's list: a block with the count, then blocks of items until count arrived.
template <class READ_ITEM>
bool ReadCountedList(FakeSession& s, int32_t& announced, std::vector<int32_t>* blockSizes,
                     std::vector<std::vector<uint8_t>>& rawBlocks, READ_ITEM readItem)
{
    WireReader first;
    if (!s.ReadBlock(first))
        return false;
    rawBlocks.push_back(first.Bytes());
    // The first Long of the first block is the item count. A count of 0 or less reads no further
    // blocks.
    announced = first.Long();
    int32_t read = 0;
    while (read < announced)
    {
        WireReader block;
        int32_t n = 0;
        if (!s.ReadBlock(block, &n))
            return false;
        if (blockSizes)
            blockSizes->push_back(n);
        rawBlocks.push_back(block.Bytes());
        // Items are read until the block ends or the count is reached; any bytes past the last
        // counted item are not read. A failed read returns false, and the count and the blocks
        // read so far stay with the caller.
        while (!block.AtEnd() && read < announced)
        {
            readItem(block);
            ++read;
        }
    }
    return true;
}

void ServeLookup(FakeSession& s, SymbolLookupScript& script)
{
    int32_t required;
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        required = script.requiredSession;
    }
    // A session mismatch is counted as a request and answered with status 2 alone; the client's
    // list is never read.
    if (required != 0 && s.Header().session != required)
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        ++script.requests;
        s.SendStatus(2);
        return;
    }
    if (!s.SendStatus(1))
        return;
    int32_t announced = 0;
    std::vector<std::string> symbols;
    std::vector<int32_t> sizes;
    std::vector<std::vector<uint8_t>> raw;
    bool ok = ReadCountedList(s, announced, &sizes, raw,
                              [&symbols](WireReader& r) { symbols.push_back(r.String()); });
    {
        // The request is recorded even when reading the list failed, so a test can see what
        // arrived before the break.
        std::lock_guard<std::mutex> lock(script.mutex);
        ++script.requests;
        script.announced = announced;
        script.symbols = symbols;
        script.blockSizes = sizes;
        script.blocks = raw;
    }
    if (!ok)
        return;

    std::vector<Instrument> records;
    for (const std::string& symbol : symbols)
    {
        const Instrument* known = script.data.FindSymbol(symbol);
        Instrument unknown;
        unknown.symbol = symbol;
        // An unknown symbol gets a default record carrying only that symbol, so its id stays 0.
        records.push_back(known ? *known : unknown);
    }
    // With 3 symbols, dropRecords 1 and extraRecords 2, the answer holds the first two lookups
    // followed by the first two demo instruments: 4 records. The count block announces 4.
    for (int i = 0; i < script.dropRecords && !records.empty(); ++i)
        records.pop_back();
    for (int i = 0; i < script.extraRecords; ++i)
        records.push_back(script.data.instruments[size_t(i) % script.data.instruments.size()]);

    if (!s.SendBlock(WireWriter().Long(int32_t(records.size()))))
        return;
    SendInstrumentList(s, records, script.faults);
}

void ServeSinCodes(FakeSession& s, SinCodeLookupScript& script)
{
    if (!s.SendStatus(1))
        return;
    int32_t announced = 0;
    std::vector<int32_t> codes;
    std::vector<std::vector<uint8_t>> raw;
    bool ok = ReadCountedList(s, announced, nullptr, raw,
                              [&codes](WireReader& r) { codes.push_back(r.Long()); });
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        ++script.requests;
        script.announced = announced;
        script.codes = codes;
        script.blocks = raw;
    }
    if (!ok)
        return;
    std::vector<Instrument> records;
    for (int32_t code : codes)
        if (const Instrument* known = script.data.FindSinCode(code))
            records.push_back(*known);
    if (!s.SendBlock(WireWriter().Long(int32_t(records.size()))))
        return;
    SendInstrumentList(s, records, script.faults);
}

}  // namespace

void RegisterSymbolSearchHandler(FakeServer& server, std::shared_ptr<SymbolSearchScript> script)
{
    // The command numbers are 121 for the search, 131 for the symbol lookup and 130 for the code
    // translation.
    server.Handle(121, [script](FakeSession& s) { ServeSearch(s, *script); });
}

void RegisterSymbolLookupHandler(FakeServer& server, std::shared_ptr<SymbolLookupScript> script)
{
    server.Handle(131, [script](FakeSession& s) { ServeLookup(s, *script); });
}

void RegisterSinCodeLookupHandler(FakeServer& server, std::shared_ptr<SinCodeLookupScript> script)
{
    server.Handle(130, [script](FakeSession& s) { ServeSinCodes(s, *script); });
}

}  // namespace fake
