#include "NVXZenbar/store/ExportSymbolInfo.h"

namespace {

// The field is all zero already: the text goes in up to its last byte, which stays 0.
void CopyText(char* field, size_t size, const char* text)
{
    std::memcpy(field, text, strnlen(text, size - 1));
}

}  // namespace

ExportSymbolInfo NewInstrumentEntry(int32_t id, const char* symbol, const char* name, double firstDate,
                                    double lastDate, int16_t interval)
{
    ExportSymbolInfo entry;
    entry.Clear();
    CopyText(entry.symbol, sizeof entry.symbol, symbol);
    CopyText(entry.name, sizeof entry.name, name);
    entry.id = id;
    entry.firstDate = firstDate;
    entry.lastDate = lastDate;
    entry.period = PERIOD_DAILY;
    entry.interval = interval;
    entry.fieldCount = DEFAULT_FIELD_COUNT;
    return entry;
}
