/*
 * Builds the demo reference set once, on the first call of DemoReferenceData, and returns the same
 * const object afterwards. Instrument fields are derived from each row's id and a running price,
 * so every instrument differs in a fixed, repeatable way. Catalog membership comes from the
 * catalog column of the row table. The lookups scan their vectors linearly and return pointers
 * into the static object, which stay valid for the rest of the program.
 */
#include "fakeserver/handlers/DemoReferenceData.h"

namespace fake {

namespace {

Instrument MakeInstrument(uint32_t id, int64_t sinCode, const char* symbol, const char* name,
                          const char* isin, int16_t securityType, int16_t exchange, float last,
                          float previousClose)
{
    Instrument in;
    in.id = id;
    in.sinCode = sinCode;
    in.symbol = symbol;
    in.name = name;
    in.isin = isin;
    in.securityType = securityType;
    in.exchange = exchange;
    in.lastPrice = last;
    // For id 10001: tick1Integer 1001, tick1Volume 101, quoteValue 1.
    in.tick1Integer = 1000 + int32_t(id % 1000);
    in.tick1Volume = 100 + int32_t(id % 50);
    in.previousClose = previousClose;
    // Quote 0 and 1 lie half a unit below and above the last price, quote 2 equals it.
    in.quote[0] = last - 0.5f;
    in.quote[1] = last + 0.5f;
    in.quote[2] = last;
    in.quoteValue = id % 100;
    // The two further ticks sit a quarter unit below and above the last price.
    in.tick2Price = last - 0.25f;
    in.tick2Volume = 40;
    in.tick2Integer = 70000;
    in.tick3Price = last + 0.25f;
    in.tick3Volume = 60;
    in.tick3Integer = 200000;
    // choices become 10, 20, 30, 40, 50.
    for (int i = 0; i < 5; ++i)
        in.choices[i] = float(10 * (i + 1));
    in.choiceIndex = 3.0f;
    in.optionalDouble = 2500000.0;
    return in;
}

DemoReference Build()
{
    DemoReference d;
    d.accounts = {{"1000", "DEMO", 4711}, {"2000", "SECRET", 815}};
    d.securityTypes = {{1, "Shares"}, {2, "Bonds"}, {3, "Funds"}, {4, "Indices"},
                       {5, "Warrants"}, {6, "Currencies"}};
    d.countries = {{1, "Germany"}, {2, "Netherlands"}, {3, "United States"}, {4, "Switzerland"}};
    d.exchanges = {{1, "XFR  Frankfurt", true}, {2, "XAM  Amsterdam", true},
                   {3, "NYS  New York", false}, {33, "XSW  Zurich", true},
                   {40, "OTC", false}, {41, "XET  ", true}};
    d.searchTypes = {{"Symbol", 1}, {"Name", 2}, {"ISIN", 3}};

    d.groups = {{100, "Equities"}, {101, "Europe"}, {200, "Indices"}};
    d.catalogs = {{1, "DAXK", "Blue chips Germany", {}},
                  {2, "AEXK", "Blue chips Netherlands", {}},
                  {3, "IDXK", "Leading indices", {}}};
    // Fields are node id, parent id, kind and the fourth value: groups 100 and 200 are top-level,
    // group 101 hangs under 100, catalogs 1 and 2 under 101 and catalog 3 under 200.
    d.edges = {{100, -1, 0, 1}, {101, 100, 0, 2}, {1, 101, 1, 3},
               {2, 101, 1, 4}, {200, -1, 0, 5}, {3, 200, 1, 6}};

    const struct
    {
        const char* symbol;
        const char* name;
        const char* isin;
        int16_t type;
        int16_t exchange;
        int16_t catalog;
    } rows[] = {
        {"ALPHA", "Alpha Industries AG", "DE0000000011", 1, 1, 1},
        {"BETA", "Beta Chemie AG", "DE0000000029", 1, 1, 1},
        {"GAMMA", "Gamma Motoren AG", "DE0000000037", 1, 1, 1},
        {"DELTA", "Delta Bank AG", "DE0000000045", 1, 1, 1},
        {"EPSI", "Epsilon Versorgung AG", "DE0000000052", 1, 1, 1},
        {"ZETA", "Zeta Havens NV", "NL0000000016", 1, 2, 2},
        {"ETA", "Eta Olie NV", "NL0000000024", 1, 2, 2},
        {"THETA", "Theta Elektronica NV", "NL0000000032", 1, 2, 2},
        {"IOTA", "Iota Verzekeringen NV", "NL0000000040", 1, 2, 2},
        {"KAPPA", "Kappa Holdings Inc", "US0000000017", 1, 3, 0},
        {"LAMBDA", "Lambda Systems Inc", "US0000000025", 1, 3, 0},
        {"MU", "Mu Pharma AG", "CH0000000018", 1, 33, 0},
        {"DXI", "Demo Index Germany", "DE0000000060", 4, 1, 3},
        {"AXI", "Demo Index Netherlands", "NL0000000057", 4, 2, 3},
        {"BND10", "Demo Bond 2030", "DE0000000078", 2, 1, 0},
        {"FND1", "Demo Growth Fund", "DE0000000086", 3, 1, 0},
    };
    // Ids start at 10001 and SInCodes at 500001, one more per row; the price starts at 12.5 and
    // grows by 7.25, with the previous close 0.5 below it, so the third row gets id 10003, SInCode
    // 500003, price 27.0 and previous close 26.5.
    uint32_t id = 10001;
    int64_t sinCode = 500001;
    float price = 12.5f;
    for (const auto& row : rows)
    {
        d.instruments.push_back(MakeInstrument(id, sinCode, row.symbol, row.name, row.isin,
                                               row.type, row.exchange, price, price - 0.5f));
        // A row's catalog 0 matches no catalog (their ids are 1 to 3), so those instruments belong
        // to none.
        for (DemoCatalog& catalog : d.catalogs)
            if (catalog.id == row.catalog)
                catalog.members.push_back(id);
        ++id;
        ++sinCode;
        price += 7.25f;
    }
    return d;
}

}  // namespace

// Returns the first entry matching both strings exactly (case-sensitive), or nullptr.
const DemoAccount* DemoReference::FindAccount(const std::string& account,
                                              const std::string& password) const
{
    for (const DemoAccount& a : accounts)
        if (a.account == account && a.password == password)
            return &a;
    return nullptr;
}

// Exact, case-sensitive comparison; the first match wins.
const Instrument* DemoReference::FindSymbol(const std::string& symbol) const
{
    for (const Instrument& in : instruments)
        if (in.symbol == symbol)
            return &in;
    return nullptr;
}

const Instrument* DemoReference::FindSinCode(int64_t sinCode) const
{
    for (const Instrument& in : instruments)
        if (in.sinCode == sinCode)
            return &in;
    return nullptr;
}

const DemoReference& DemoReferenceData()
{
    // A function-local static: built on the first call only, and C++11 makes that first
    // initialisation run once even under concurrent callers.
    static const DemoReference data = Build();
    return data;
}

}  // namespace fake
