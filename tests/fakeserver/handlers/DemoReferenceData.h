// Deterministic reference data of the fake and demo data servers: accounts, security types,
// countries, exchanges, search types, the catalog tree and a small instrument universe.
#pragma once

#include "fakeserver/handlers/InstrumentEncoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fake {

struct DemoAccount
{
    std::string account;
    std::string password;
    int32_t session;        // the log-on's and the account check's positive result
};

struct DemoNamedId
{
    int16_t id;
    std::string name;
};

struct DemoExchange
{
    int16_t id;
    std::string name;       // as the server sends it: code, blanks, city
    bool flag;
};

struct DemoSearchType
{
    std::string name;
    int32_t id;
};

struct DemoCatalogEdge
{
    int32_t nodeId;
    int32_t parentId;       // -1 for a top-level node
    uint8_t kind;           // 0 catalog group, 1 catalog
    int32_t fourth;
};

struct DemoCatalogGroup
{
    int32_t id;
    std::string name;
};

struct DemoCatalog
{
    int16_t id;
    std::string symbol;
    std::string name;
    std::vector<uint32_t> members;   // instrument ids
};

struct DemoReference
{
    std::vector<DemoAccount> accounts;
    std::vector<DemoNamedId> securityTypes;
    std::vector<DemoNamedId> countries;
    std::vector<DemoExchange> exchanges;
    std::vector<DemoSearchType> searchTypes;
    std::vector<DemoCatalogEdge> edges;
    std::vector<DemoCatalogGroup> groups;
    std::vector<DemoCatalog> catalogs;
    std::vector<Instrument> instruments;

    // The account entry whose account and password match, or nullptr.
    const DemoAccount* FindAccount(const std::string& account, const std::string& password) const;
    // The instrument with this symbol (exact text), or nullptr.
    const Instrument* FindSymbol(const std::string& symbol) const;
    // The instrument with this SInCode, or nullptr.
    const Instrument* FindSinCode(int64_t sinCode) const;
};

// The same data on every call.
const DemoReference& DemoReferenceData();

}  // namespace fake
