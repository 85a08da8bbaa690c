// A new symbol of an export directory made from an instrument of the data server: its entry
// and, where the directory's format keeps one, its data file. Symbols chosen in the search and
// the instruments of the catalog a new directory is linked to are added this way.
#pragma once

#include <cstdint>
#include <string>

class CExportDirectory;

struct NewSymbol
{
    int32_t id = 0;          // the server's instrument id
    std::string symbol;
    std::string name;
    double firstDate = 0.0;  // OLE dates of the entry
    double lastDate = 0.0;
    int16_t interval = 10;
};

enum NewSymbolResult
{
    NEW_SYMBOL_ADDED,     // in the table, with its data file written (or an existing one kept)
    NEW_SYMBOL_PRESENT,   // the directory holds the instrument already: same id or same symbol
    NEW_SYMBOL_REFUSED,   // not added; `why` says why
};

// Adds the instrument to the open directory unless it is there already. A symbol the entry
// cannot hold whole (more than 8 characters) or that cannot name a file is refused rather than
// cut, and so is one whose data file cannot be written: the table then stays as it was. The
// master is not written here.
NewSymbolResult AddNewSymbol(CExportDirectory& directory, const NewSymbol& symbol, std::string& why);
