// Reference records sent by the data server: security types, countries, exchanges, search
// types, catalog groups and the edges of the catalog tree. Fixed layouts, the same in 32- and
// 64-bit builds.
#pragma once

#include <cstddef>
#include <cstdint>

// Longest texts of the reference records as the wire allows them (buffer sizes include the NUL).
enum : int
{
    REFERENCE_NAME_SIZE = 51,   // security types, countries, exchanges, catalog groups
    SEARCH_TYPE_NAME_SIZE = 50, // search types
};

// Security type.
struct WPART
{
    int16_t id;
    char name[REFERENCE_NAME_SIZE];
    char reserved;
};
static_assert(sizeof(WPART) == 54, "WPART layout");

// Country.
struct LAND
{
    int16_t id;
    char name[REFERENCE_NAME_SIZE];
    char reserved;
};
static_assert(sizeof(LAND) == 54, "LAND layout");

// Exchange. The mask has bit (id - 1) set for ids 1 to 64, so that sets of exchanges fit a word.
struct BOERSE
{
    int16_t id;
    char reserved1[6];
    uint64_t mask;
    char name[REFERENCE_NAME_SIZE];
    char reserved2;
    int32_t flag;
};
static_assert(sizeof(BOERSE) == 72 && offsetof(BOERSE, mask) == 8 && offsetof(BOERSE, flag) == 68,
              "BOERSE layout");

// Search type.
struct NVXSUCHART
{
    char name[SEARCH_TYPE_NAME_SIZE];
    char reserved[2];
    int32_t id;
};
static_assert(sizeof(NVXSUCHART) == 56, "NVXSUCHART layout");

// One catalog group.
struct KATALOGGROUP
{
    int32_t id;
    char name[REFERENCE_NAME_SIZE];
    char reserved;
    int32_t flag; // 1 for every group the catalog download stores
};
static_assert(sizeof(KATALOGGROUP) == 60, "KATALOGGROUP layout");

// Node kinds of a catalog-tree edge.
enum : int32_t
{
    GROUP_NODE_KATALOGGROUP = 0, // the node id is a key of g_KatalogGroupMap
    GROUP_NODE_CATALOG = 1,      // any value but 0: the node id, as a short, is a key of g_SymbolMap
};

// One edge of the catalog tree.
struct GRUPPENSTRUKTUR
{
    int32_t parentId; // -1 for a top-level node
    int32_t nodeId;
    int32_t kind;
    int32_t fourth; // stored, not interpreted
};
static_assert(sizeof(GRUPPENSTRUKTUR) == 16, "GRUPPENSTRUKTUR layout");

// The exchange mask of an exchange id: bit (id - 1) for ids 1 to 64, else 0.
inline uint64_t ExchangeMaskForId(int id)
{
    return (id >= 1 && id <= 64) ? (uint64_t(1) << (id - 1)) : 0;
}
