// zelkdemosetup: prepares the client's configuration for a demonstration against the demo data
// server, with the configuration code of the client itself: NVXZenbar.ini pointing at
// 127.0.0.1 and the port, the demo account, and two new export directories (one MetaStock,
// one ASCII) holding a few of the demo instruments.
//
//   zelkdemosetup <port> <data folder>
//   zelkdemosetup <port>
//
// The configuration folder is the client's own (in the local application-data folder); the
// files written there before are replaced, and the two export folders below the data folder
// are created anew. With the port alone, the configuration of an earlier run keeps its
// directories and account and only points at the server on that port (the demo server gets
// a new port each time it starts).
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/config/ConfigStore.h"
#include "NVXZenbar/config/UserSettings.h"
#include "fakeserver/handlers/DemoReferenceData.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const double kStartDate = 45292.0;  // 1 January 2024, OLE date

bool MakeExportDirectory(const std::string& folder, int format, const std::vector<std::string>& symbols,
                         NVXZenbaroutInfo& record)
{
    ::CreateDirectoryA(folder.c_str(), nullptr);
    CExportDirectory directory;
    directory.Init(format);
    if (!directory.Create(folder.c_str(), kStartDate, format))
    {
        std::fprintf(stderr, "zelkdemosetup: cannot create %s: %s\n", folder.c_str(), directory.LastError().c_str());
        return false;
    }
    const fake::DemoReference& data = fake::DemoReferenceData();
    for (const std::string& symbol : symbols)
    {
        const fake::Instrument* instrument = data.FindSymbol(symbol);
        if (!instrument)
            continue;
        ExportSymbolInfo entry;
        std::strncpy(entry.symbol, instrument->symbol.c_str(), EXPORT_SYMBOL_LEN);
        std::strncpy(entry.name, instrument->name.c_str(), sizeof(entry.name) - 1);
        entry.id = (int32_t)instrument->id;
        entry.firstDate = kStartDate;
        entry.interval = DEFAULT_INTERVAL;
        directory.AddSymbol(&entry);
    }
    if (!directory.Save())
    {
        std::fprintf(stderr, "zelkdemosetup: cannot write the master of %s: %s\n", folder.c_str(),
                     directory.LastError().c_str());
        return false;
    }
    record.Clear();
    std::snprintf(record.path, sizeof(record.path), "%s", directory.m_directory);
    record.format = format;
    record.startDate = kStartDate;
    record.symbolCount = directory.GetSymbolCount();
    return true;
}

// Points NVXZenbar.ini at the demo server on 127.0.0.1 and that port.
bool WriteServer(const std::string& ini, long port)
{
    if (!::WritePrivateProfileStringA("NVXZenbar", "ServerName", "127.0.0.1", ini.c_str()) ||
        !::WritePrivateProfileStringA("NVXZenbar", "ServerPort", std::to_string(port).c_str(), ini.c_str()))
    {
        std::fprintf(stderr, "zelkdemosetup: cannot write %s\n", ini.c_str());
        return false;
    }
    return true;
}

// The configuration of an earlier run, with its server moved to the port.
int MoveServer(long port)
{
    CConfigStore store;
    if (!store.LocateFolder() ||
        ::GetFileAttributesA(store.PathOf(CONFIG_DIR_FILE).c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        std::fprintf(stderr, "zelkdemosetup: there is no configuration of an earlier run\n");
        return 1;
    }
    if (!WriteServer(store.PathOf(CONFIG_INI_FILE), port))
        return 1;
    std::printf("configuration folder: %s (kept)\n", store.Folder().c_str());
    std::printf("data server:          127.0.0.1:%ld\n", port);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    long port = argc == 2 || argc == 3 ? std::strtol(argv[1], &end, 10) : -1;
    if ((argc != 2 && argc != 3) || !end || *end || port < 1 || port > 65535)
    {
        std::fprintf(stderr, "usage: zelkdemosetup <port> [<data folder>]\n");
        return 2;
    }
    if (argc == 2)
        return MoveServer(port);
    std::string data = argv[2];
    if (data.empty() || data.back() != '\\')
        data += '\\';
    ::CreateDirectoryA(data.c_str(), nullptr);

    std::vector<NVXZenbaroutInfo> directories(2);
    if (!MakeExportDirectory(data + "MetaStock\\", FORMAT_METASTOCK, {"ALPHA", "BETA", "GAMMA", "DXI"}, directories[0]) ||
        !MakeExportDirectory(data + "Ascii\\", FORMAT_ASCII_COMMA, {"ZETA", "ETA", "AXI"}, directories[1]))
        return 1;

    CConfigStore store;
    if (!store.LocateFolder())
    {
        std::fprintf(stderr, "zelkdemosetup: the local application-data folder cannot be found\n");
        return 1;
    }
    for (const char* name : {CONFIG_USER_FILE, CONFIG_DIR_FILE, CONFIG_LIST_FILE, CONFIG_WINDOW_FILE})
        ::DeleteFileA(store.PathOf(name).c_str());
    if (!WriteServer(store.PathOf(CONFIG_INI_FILE), port))
        return 1;

    const fake::DemoAccount& account = fake::DemoReferenceData().accounts.front();
    UserSettings settings;
    InitUserSettings(&settings);
    std::strncpy(settings.account, account.account.c_str(), sizeof(settings.account) - 1);
    std::strncpy(settings.password, account.password.c_str(), sizeof(settings.password) - 1);
    std::vector<CNVXDirListInfo*> lists;
    WindowLayout layout;
    store.Store(settings, directories, lists, layout);
    for (const std::string& problem : store.Problems())
        std::fprintf(stderr, "zelkdemosetup: %s\n", problem.c_str());
    if (!store.Problems().empty())
        return 1;

    std::printf("configuration folder: %s\n", store.Folder().c_str());
    std::printf("data server:          127.0.0.1:%ld, account %s\n", port, settings.account);
    for (const NVXZenbaroutInfo& d : directories)
        std::printf("export directory:     %s (%s, %d symbols)\n", d.path, GetFormatName(d.format), d.symbolCount);
    return 0;
}
