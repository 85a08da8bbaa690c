/*
 * Adds one server instrument to an open export directory. It first checks whether the instrument
 * is already present by id or symbol, then whether the symbol fits the entry and can name a file,
 * and only then appends the entry and loads and saves its data file. The data file step works on
 * the entry already in the table, so a failure there pops the entry off and restores the modified
 * counter, leaving the table as it was before the call.
 */
#include "NVXZenbar/symbols/NewSymbolEntry.h"

#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "filelib/SafeFileTitle.h"

namespace {

bool HoldsId(const CExportDirectory& directory, int32_t id)
{
    for (const ExportSymbolInfo& entry : directory.m_symbols)
        if (entry.id == id)
            return true;
    return false;
}

}  // namespace

NewSymbolResult AddNewSymbol(CExportDirectory& directory, const NewSymbol& symbol, std::string& why)
{
    // An id of 0 is not compared, so such entries are matched only by symbol. A present instrument
    // is reported before any of the validity checks below.
    if ((symbol.id != 0 && HoldsId(directory, symbol.id)) || directory.FindSymbol(symbol.symbol.c_str()) >= 0)
        return NEW_SYMBOL_PRESENT;
    if (symbol.symbol.empty())
    {
        why = "it has no symbol";
        return NEW_SYMBOL_REFUSED;
    }
    // A cut symbol would name another instrument, and two cut alike would share one entry.
    if (symbol.symbol.size() > EXPORT_SYMBOL_LEN)
    {
        why = "its symbol has more than " + std::to_string(EXPORT_SYMBOL_LEN) + " characters";
        return NEW_SYMBOL_REFUSED;
    }
    if (!IsMetaStockFormat(directory.m_format) && !filelib::IsSafeFileTitle(symbol.symbol.c_str()))
    {
        why = "its symbol cannot name a file";
        return NEW_SYMBOL_REFUSED;
    }

    ExportSymbolInfo entry = NewInstrumentEntry(symbol.id, symbol.symbol.c_str(), symbol.name.c_str(),
                                                symbol.firstDate, symbol.lastDate, symbol.interval);

    const int32_t modifiedBefore = directory.m_modified;
    const size_t before = directory.m_symbols.size();
    // A true return that leaves the table size unchanged also counts as refused.
    if (!directory.AddSymbol(&entry) || directory.m_symbols.size() == before)
    {
        why = directory.LastError().empty() ? std::string("the directory does not take it") : directory.LastError();
        return NEW_SYMBOL_REFUSED;
    }
    // Relies on AddSymbol having appended the entry as the last element, which is also what back()
    // reads below.
    auto undo = [&](const std::string& reason) {
        directory.m_symbols.pop_back();
        directory.m_modified = modifiedBefore;
        why = reason;
        return NEW_SYMBOL_REFUSED;
    };

    // An existing file of that name keeps its bars; a missing one is created empty.
    CExportDataFile file;
    file.LoadBars(directory.m_directory, &directory.m_symbols.back(), directory.m_format);
    if (file.LoadStatus() == DATAFILE_UNREADABLE)
        return undo("its existing data file cannot be read: " + file.LastError());
    if (!file.SaveBars(0))
        return undo("its data file cannot be written: " +
                    (file.LastError().empty() ? std::string("the store gives no reason") : file.LastError()));
    return NEW_SYMBOL_ADDED;
}
