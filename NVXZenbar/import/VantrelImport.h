// CVantrelImport: one run of the import of the earlier edition. The user points to the
// earlier edition's folder; its zelk.dat and zelk.sdb are read, its lists and export
// directories are added to the host's configuration, its symbols are translated into the
// data server's instrument ids, what was done is appended to import.txt, the configuration is
// stored, a message names each directory whose master could not be written (it is not
// imported), and the log is shown in Notepad. Everything runs on the calling (user-interface)
// thread, the network exchange included.
#pragma once

#include "NVXZenbar/import/ImportHost.h"
#include "NVXZenbar/import/ImportLog.h"
#include "NVXZenbar/import/SdbFile.h"
#include "NVXZenbar/import/SinCodeTranslation.h"
#include "NVXZenbar/import/ZelkDat.h"

#include <memory>
#include <string>
#include <vector>

class CVantrelImport
{
public:
    explicit CVantrelImport(CImportHost& host);
    CVantrelImport(const CVantrelImport&) = delete;
    CVantrelImport& operator=(const CVantrelImport&) = delete;

    // The whole run; message boxes tell the user why it ended early.
    void Run();

    // Notepad in the system folder; empty when the system folder cannot be named.
    static std::string NotepadPath();

private:
    bool ReadConfiguration(const std::string& folder);
    bool OpenLog();
    void ImportLists();
    void CollectSinCodes();
    void Translate();
    void ImportDirectories();
    void ImportMetaStockDirectory(const Cbzk_zelk_directory_info& directory, const char* formatName);
    void ImportSymbolDirectory(const Cbzk_zelk_directory_info& directory, int format, const char* formatName);
    bool IsActive(const char* path) const;
    // A directory whose master could not be written, and the store's reason (naming the file):
    // it is not imported, and the run's closing message names it.
    void NoteUnwritten(const char* folder, const std::string& why);
    void ShowUnwrittenDirectories();
    void ShowLog();

    CImportHost& m_host;
    std::vector<std::unique_ptr<Cbzk_zelk_format_info>> m_formats;
    CSdbFile m_sdb;
    SinCodeMap m_sinCodes;
    CImportLog m_log;
    std::string m_logPath;
    bool m_logOpened;
    double m_startDate;   // OLE date of the new directories
    std::vector<std::string> m_unwritten;   // the closing message's paragraph of each directory not written
};

// Formats whose directories the import takes over with their symbols (5, 9, 10, 11, 13, 14, 15
// and 17); format 4 directories are taken over as they are.
bool IsImportedSymbolFormat(int format);
