#include "directory/DirectoryTestSupport.h"

#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "support/ClientStartEnvironment.h"
#include "support/NextDialogScript.h"
#include "winlib/Dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Common controls and Windows Sockets are started once for the whole program, as the client's
// start-up does.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ClientStartEnvironment);

std::string SymbolOf(const ExportSymbolInfo& entry)
{
    return std::string(entry.symbol, strnlen(entry.symbol, sizeof(entry.symbol)));
}

bool OpenRecord(CExportDirectory& directory, const NVXZenbaroutInfo& record)
{
    directory.Init(FORMAT_ASCII_COMMA);
    const bool open = directory.Open(record.path, record.format, record.interval) != 0;
    directory.m_modified = 0;
    return open;
}

}  // namespace

std::vector<PERIODE> MakeBars(int firstDay, int count, float base)
{
    std::vector<PERIODE> bars;
    for (int i = 0; i < count; ++i) {
        PERIODE bar;
        bar.day = firstDay + i;
        bar.close = base + 0.25f * (float)(i % 9);
        bar.open = bar.close - 0.5f;
        bar.high = bar.close + 1.0f;
        bar.low = bar.open - 0.75f;
        bar.volume = 1000 + 10 * i;
        bars.push_back(bar);
    }
    return bars;
}

NVXZenbaroutInfo MakeDirectoryWithHistory(const std::string& folder, int format,
                                          const std::vector<HistorySymbol>& symbols, int16_t interval)
{
    const double start = 44927.0;  // 1 January 2023
    {
        CExportDirectory directory;
        directory.Init(format);
        EXPECT_TRUE(directory.Create(folder.c_str(), start, format)) << directory.LastError();
        int next = 90000;
        for (const HistorySymbol& symbol : symbols) {
            ExportSymbolInfo entry;
            std::strncpy(entry.symbol, symbol.symbol.c_str(), EXPORT_SYMBOL_LEN);
            std::strncpy(entry.name, symbol.name.c_str(), sizeof(entry.name) - 1);
            // A MetaStock master keeps no ids; distinct ones only let the table take each symbol.
            entry.id = symbol.id == 0 && format == FORMAT_METASTOCK ? ++next : symbol.id;
            entry.interval = interval;
            EXPECT_TRUE(directory.AddSymbol(&entry)) << directory.LastError();
            CExportDataFile file;
            file.LoadBars(directory.m_directory, &entry, format);
            file.m_bars = symbol.bars;
            for (PERIODE& bar : file.m_bars)
                bar.changed = 1;
            EXPECT_TRUE(file.SaveBars(1)) << file.LastError();
            ExportSymbolInfo* stored = directory.GetSymbol(directory.FindSymbol(symbol.symbol.c_str()));
            if (!symbol.bars.empty()) {
                stored->firstDate = symbol.bars.front().day - OLE_DATE_DAY_OFFSET;
                stored->lastDate = symbol.bars.back().day - OLE_DATE_DAY_OFFSET;
            }
        }
        EXPECT_TRUE(directory.Save()) << directory.LastError();
    }
    NVXZenbaroutInfo record;
    std::strncpy(record.path, folder.c_str(), sizeof(record.path) - 1);
    record.format = format;
    record.startDate = start;
    record.symbolCount = (int)symbols.size();
    record.interval = interval;
    return record;
}

bool ReadEntry(const NVXZenbaroutInfo& record, const std::string& symbol, ExportSymbolInfo& entry)
{
    CExportDirectory directory;
    if (!OpenRecord(directory, record))
        return false;
    const int at = directory.FindSymbol(symbol.c_str());
    if (at < 0)
        return false;
    entry = *directory.GetSymbol(at);
    return true;
}

std::vector<std::string> ReadSymbols(const NVXZenbaroutInfo& record)
{
    std::vector<std::string> symbols;
    CExportDirectory directory;
    if (OpenRecord(directory, record)) {
        for (const ExportSymbolInfo& entry : directory.m_symbols)
            symbols.push_back(SymbolOf(entry));
    }
    return symbols;
}

bool ReadBars(const NVXZenbaroutInfo& record, const std::string& symbol, std::vector<PERIODE>& bars)
{
    ExportSymbolInfo entry;
    if (!ReadEntry(record, symbol, entry))
        return false;
    CExportDataFile file;
    if (!file.LoadBars(record.path, &entry, record.format))
        return false;
    bars = file.m_bars;
    return true;
}

std::string DataFilePath(const NVXZenbaroutInfo& record, const ExportSymbolInfo& entry)
{
    CExportDataFile file;
    file.MakeFileName(record.path, &entry, record.format);
    return file.m_fileName;
}

std::string BarsText(const std::vector<PERIODE>& bars)
{
    std::string text;
    for (const PERIODE& bar : bars) {
        char line[160];
        std::snprintf(line, sizeof(line), "%d %d %.3f %.3f %.3f %.3f %d\n", (int)bar.day, (int)bar.time,
                      (double)bar.open, (double)bar.high, (double)bar.low, (double)bar.close, (int)bar.volume);
        text += line;
    }
    return text;
}

std::map<std::string, std::string> FolderFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string name = found.cFileName;
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return (char)std::toupper((unsigned char)c); });
        files[name] = ReadFileBytes(folder + found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return files;
}

HeldFiles::HeldFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            m_allHeld = false;
        else
            m_handles.push_back(handle);
    }
}

HeldFiles::~HeldFiles()
{
    for (HANDLE handle : m_handles)
        CloseHandle(handle);
}

int MessageBoxLog::Answer(const winlib::MessageBoxRequest& request)
{
    shown.push_back(request);
    const UINT buttons = request.type & MB_TYPEMASK;
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) {
        if (answers.empty())
            return IDNO;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return IDOK;
}

std::vector<std::string> MessageBoxLog::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& box : shown)
        texts.push_back(box.text);
    return texts;
}

void OnNextDialog(const CDialog* outer, std::function<void(winlib::DialogDriver&)> script)
{
    ArmNextDialogScript(outer, std::move(script));
}

bool NextDialogRan()
{
    return NextDialogScriptHasRun();
}

void DirectoryTest::SetUp()
{
    m_folder.reset(new TestFolder("zelk-directory-"));
    m_lookup = std::make_shared<fake::SymbolLookupScript>();
    fake::RegisterSymbolLookupHandler(m_server, m_lookup);
    m_catalog = std::make_shared<fake::CatalogStructureScript>();
    fake::RegisterCatalogStructureHandler(m_server, m_catalog);
    ASSERT_TRUE(m_server.Start());
    SetServerHost("127.0.0.1");
    g_ServerPort = m_server.Port();
    // The commands that reach the server run after the main dialog's log-on.
    g_SessionId = 4711;
    m_answerer.reset(new winlib::ScopedMessageBoxAnswerer(
        [this](const winlib::MessageBoxRequest& request) { return m_boxes.Answer(request); }));
}

void DirectoryTest::TearDown()
{
    m_answerer.reset();
    DisarmNextDialogScript();
    m_server.Stop();
    m_folder.reset();
    EXPECT_TRUE(m_server.Errors().empty());
}
