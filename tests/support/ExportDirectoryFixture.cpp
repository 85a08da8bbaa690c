#include "support/ExportDirectoryFixture.h"

#include "NVXZenbar/store/ExportDirectory.h"

#include <gtest/gtest.h>

#include <cstring>

NVXZenbaroutInfo MakeExportDirectory(const std::string& folder, int format, double startDate,
                                     const std::vector<FixtureSymbol>& symbols)
{
    {
        CExportDirectory directory;
        directory.Init(format);
        EXPECT_TRUE(directory.Create(folder.c_str(), startDate, format)) << directory.LastError();
        for (const FixtureSymbol& symbol : symbols)
        {
            ExportSymbolInfo entry;
            strncpy(entry.symbol, symbol.symbol.c_str(), EXPORT_SYMBOL_LEN);
            strncpy(entry.name, symbol.name.c_str(), sizeof(entry.name) - 1);
            entry.id = symbol.id;
            entry.firstDate = startDate;
            entry.interval = 10;
            EXPECT_TRUE(directory.AddSymbol(&entry));
        }
        EXPECT_TRUE(directory.Save()) << directory.LastError();
    }
    NVXZenbaroutInfo record;
    strncpy(record.path, folder.c_str(), sizeof(record.path) - 1);
    record.format = format;
    record.startDate = startDate;
    record.symbolCount = (int)symbols.size();
    return record;
}
