/*
 * Runs the import of the earlier edition in a fixed order. Run reads zelk.dat into m_formats and
 * zelk.sdb into m_sdb, then opens the log. It then adds missing lists, collects every SInCode the
 * imported directories use, translates them over the network, and creates an export directory for
 * each imported folder. m_formats, m_sdb and m_sinCodes carry data from one step to the next, so
 * CollectSinCodes and Translate must run before ImportDirectories. Directories whose master cannot
 * be written collect in m_unwritten and are shown once at the end, after the host's configuration
 * is stored.
 */
#include "NVXZenbar/import/VantrelImport.h"

#include "NVXZenbar/import/OldEditionLocation.h"
#include "NVXZenbar/import/OldFile.h"
#include "NVXZenbar/import/OldMasterReader.h"
#include "NVXZenbar/net/ClientInfo.h"
#include "NVXZenbar/net/DirectoryPath.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/config/ConfigStore.h"
#include "NVXZenbar/config/FolderPath.h"
#include "NVXZenbar/resource.h"
#include "winlib/DialogSeam.h"
#include "winlib/Format.h"
#include "winlib/Module.h"
#include "winlib/ProgramStart.h"

#include <windows.h>
#include <oleauto.h>

#include <cstring>

namespace {

std::string Text(UINT id, const char* fallback)
{
    char text[512] = {};
    int length = ::LoadStringA(winlib::ResourceInstance(), id, text, (int)sizeof(text));
    // LoadStringA gives 0 for a missing string, so the English fallback text is used.
    return length > 0 ? std::string(text, (size_t)length) : std::string(fallback);
}

void ShowError(UINT id, const char* fallback)
{
    winlib::AppMessageBox(Text(id, fallback).c_str(), MB_OK);
}

bool PathExists(const std::string& path)
{
    // An empty path counts as missing rather than asking about the current folder.
    return !path.empty() && ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder and a file name in it, or empty when the whole path does not fit 260 bytes.
std::string FileInFolder(const std::string& folder, const char* name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    path += name;
    // Example: a 255-byte folder plus a backslash and "zelk.dat" is 264 bytes and gives the empty
    // text, which the callers treat as not openable.
    return path.size() < MAX_PATH ? path : std::string();
}

// The name of a format code for the log; codes without a name are shown by their number.
std::string FormatNameOf(int format)
{
    if (format >= 0 && format < FORMAT_NAME_COUNT)
        return GetFormatName(format);
    return winlib::FormatString("format %d", format);
}

// Now in UTC as an OLE date.
double UtcNow()
{
    SYSTEMTIME now = {};
    ::GetSystemTime(&now);
    double value = 0.0;
    if (!::SystemTimeToVariantTime(&now, &value))
        return 0.0;
    return value;
}

void CopyBounded(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    // At most size - 1 bytes are copied after the clear, so the field always ends with a NUL, and
    // longer texts are cut.
    size_t length = strnlen(text, size - 1);
    std::memcpy(field, text, length);
}

}  // namespace

bool IsImportedSymbolFormat(int format)
{
    switch (format)
    {
    case 5: case 9: case 10: case 11: case 13: case 14: case 15: case 17:
        return true;
    default:
        return false;
    }
}

CVantrelImport::CVantrelImport(CImportHost& host) : m_host(host), m_logOpened(false), m_startDate(0.0) {}

std::string CVantrelImport::NotepadPath()
{
    char system[MAX_PATH] = {};
    UINT length = ::GetSystemDirectoryA(system, sizeof(system));
    // GetSystemDirectoryA returns the needed size when the buffer is too small, so a value of 260
    // or more means no usable path.
    if (length == 0 || length >= sizeof(system))
        return std::string();
    return FileInFolder(system, "notepad.exe");
}

void CVantrelImport::Run()
{
    std::string title = Text(IDS_SELECT_OLD_DIRECTORY, "Select old bzk-Vantrel directory");
    std::string folder;
    // Cancelling the folder choice ends the run with nothing changed.
    if (!m_host.ChooseFolder(FindOldEditionFolder(), title, folder))
        return;
    if (!ReadConfiguration(folder))
        return;

    std::string sdbPath = FileInFolder(folder, "zelk.sdb");
    // The map gets its buckets before any SInCode is collected.
    m_sinCodes.rehash(SINCODE_MAP_BUCKETS);
    COldFile sdb;
    if (sdbPath.empty() || !sdb.Open(sdbPath.c_str()))
    {
        ShowError(IDS_IMPORT_OPEN_ZELK_SDB, "Error opening zelk.sdb");
        return;
    }
    bool sdbRead = m_sdb.Read(sdb);
    sdb.Close();

    // The log opens only after both earlier files were handled. OpenLog fails only when there is
    // no configuration folder, and then the program is asked to quit.
    if (!OpenLog())
        return;

    if (!sdbRead)
    {
        // Nothing is imported without the symbol database; the user and the log say why.
        std::string text = Text(IDS_IMPORT_READ_ZELK_SDB, "Error reading zelk.sdb information!");
        m_log.Write("%s\n", text.c_str());
        m_log.Close();
        winlib::AppMessageBox(text.c_str(), MB_OK);
    }
    else
    {
        m_log.Write("Collecting Symbols to Translate\n");
        ImportLists();
        CollectSinCodes();
        Translate();
        // OLE dates count days, so 300.0 puts the start of the new directories 300 days before
        // now. It is fixed once, before the first directory is created.
        m_startDate = UtcNow() - 300.0;
        ImportDirectories();
        m_log.Close();
    }

    // Both paths reach this point, so the host stores and refreshes even when zelk.sdb could not
    // be read.
    m_formats.clear();
    m_sinCodes.clear();
    m_host.StoreAndRefresh();

    // The message about unwritten directories comes before Notepad starts.
    ShowUnwrittenDirectories();
    if (sdbRead)
        ShowLog();
}

bool CVantrelImport::ReadConfiguration(const std::string& folder)
{
    std::string path = FileInFolder(folder, "zelk.dat");
    COldFile file;
    if (path.empty() || !file.Open(path.c_str()))
    {
        ShowError(IDS_IMPORT_OPEN_ZELK_DAT, "Error opening ZELK.DAT");
        return false;
    }
    bool read = ReadZelkDat(file, m_formats);
    file.Close();
    if (!read)
    {
        // A partly read zelk.dat leaves no formats behind.
        m_formats.clear();
        ShowError(IDS_IMPORT_READ_ZELK_DAT, "Error reading zelk.dat information!");
        return false;
    }
    return true;
}

bool CVantrelImport::OpenLog()
{
    std::string folder;
    if (!m_host.ConfigFolder(folder))
    {
        winlib::AppMessageBox(CONFIG_STORE_ERROR_TEXT, MB_OK);
        ::PostQuitMessage(0);
        return false;
    }
    std::string withoutSlash = WithoutTrailingBackslash(folder);
    // The folder is created when missing so that the log can be opened in it.
    if (!PathExists(withoutSlash))
        CreateDirectoryPath(withoutSlash.c_str());
    std::string path = FileInFolder(folder, IMPORT_LOG_NAME);
    // A path too long for a file still names the log, so that ShowLog's message can say where it
    // should have been.
    m_logPath = path.empty() ? folder + IMPORT_LOG_NAME : path;
    m_logOpened = !path.empty() && m_log.Open(path);
    if (m_logOpened)
        m_log.Write("=============== Vantrel Import (%s) =============\n", FormatDate(DayNumberToday()).c_str());
    // This returns true even when the log could not be opened: the import goes on, and ShowLog
    // tells the user afterwards.
    return true;
}

void CVantrelImport::ImportLists()
{
    std::vector<CNVXDirListInfo*>& lists = m_host.DirLists();
    for (const auto& format : m_formats)
    {
        m_log.Write("    Format '%s'\n", FormatNameOf(format->format).c_str());
        for (const auto& earlier : format->lists)
        {
            bool present = false;
            // A list counts as present when its format matches and its name matches ignoring case.
            // Present lists are left untouched.
            for (const CNVXDirListInfo* list : lists)
                if (list && list->format == format->format && _stricmp(list->name, earlier->name) == 0)
                {
                    present = true;
                    break;
                }
            if (present)
                continue;

            CNVXDirListInfo* list = new CNVXDirListInfo();
            CopyBounded(list->name, sizeof(list->name), earlier->name);
            list->format = format->format;
            for (const auto& directory : earlier->directories)
            {
                // Only directories that exist are kept, in the form written in zelk.dat with any
                // trailing backslash. The others are only logged.
                std::string trimmed = WithoutTrailingBackslash(directory->path);
                if (PathExists(trimmed))
                    list->paths.push_back(directory->path);
                else
                    m_log.Write("Non existing Directory found in List '%s' (%s)\n", list->name, trimmed.c_str());
            }
            // The new list goes into the host's list vector as a pointer.
            lists.push_back(list);
        }
    }
}

void CVantrelImport::CollectSinCodes()
{
    for (const auto& format : m_formats)
    {
        if (!IsImportedSymbolFormat(format->format))
            continue;
        for (const auto& directory : format->directories)
        {
            if (!PathExists(WithoutTrailingBackslash(directory->path)))
                continue;
            // Each directory is read here for its symbols, and again in ImportSymbolDirectory when
            // it is created.
            COldMasterReader reader(directory->path, format->format);
            for (const bzkMasterAsciiEntry& entry : reader.Entries())
            {
                SdbSymbolRecord record;
                // emplace leaves a SInCode already in the map alone, so a symbol shared by several
                // directories is sent once. SInCodes below 1 are not sent.
                if (m_sdb.FindEntry(entry.symbol, record) >= 0 && record.sinCode >= 1)
                    m_sinCodes.emplace(record.sinCode, 0);
            }
        }
    }
}

void CVantrelImport::Translate()
{
    const UserSettings& settings = m_host.Settings();
    // The account is checked even when there is nothing to send. With no SInCodes or a session
    // below 1, every id stays 0 and each symbol is later logged as not translated.
    int session = CheckAccount(settings.account, settings.password);
    if (m_sinCodes.empty() || session < 1)
        return;
    m_log.Write("Sending %ld Sincodes to server\n", (long)m_sinCodes.size());
    std::string error;
    // A failure is logged, and the import goes on with the ids received before it.
    if (!TranslateSinCodes(m_sinCodes, session, error))
        m_log.Write("-- error %s \n", error.c_str());
    m_log.Write("processing result list\n");
}

bool CVantrelImport::IsActive(const char* path) const
{
    // A path counts as active when the host's export directories already name it.
    return FindDirectoryByPath(m_host.ExportDirectories(), path) >= 0;
}

void CVantrelImport::ImportDirectories()
{
    for (const auto& format : m_formats)
    {
        std::string name = FormatNameOf(format->format);
        // Formats that are neither MetaStock nor an imported symbol format are passed over.
        if (format->format == FORMAT_METASTOCK)
        {
            for (const auto& directory : format->directories)
                ImportMetaStockDirectory(*directory, name.c_str());
        }
        else if (IsImportedSymbolFormat(format->format))
        {
            for (const auto& directory : format->directories)
                ImportSymbolDirectory(*directory, format->format, name.c_str());
        }
    }
}

void CVantrelImport::ImportMetaStockDirectory(const Cbzk_zelk_directory_info& directory, const char* formatName)
{
    std::string trimmed = WithoutTrailingBackslash(directory.path);
    m_log.Write(" import '%s' '%s'\n", trimmed.c_str(), formatName);
    // Here existence is checked before activity, so a missing directory is logged as not found
    // whether or not it is active.
    if (!PathExists(trimmed))
    {
        m_log.Write(" - Directory (Metastock) not found\n");
        return;
    }
    if (IsActive(directory.path))
    {
        m_log.Write(" - Directory (Metastock) already active\n");
        return;
    }
    // Opened only for its start date: the master files are taken over as they are, readable
    // or not, and nothing is written to them.
    CExportDirectory opened;
    opened.Init(FORMAT_ASCII_COMMA);
    opened.Open(directory.path, FORMAT_METASTOCK, DEFAULT_INTERVAL);
    NVXZenbaroutInfo record;
    CopyBounded(record.path, sizeof(record.path), directory.path);
    record.format = FORMAT_METASTOCK;
    // The record takes the start date that Open found in the directory.
    record.startDate = opened.m_startDate;
    record.interval = DEFAULT_INTERVAL;
    m_host.ExportDirectories().push_back(record);
}

void CVantrelImport::ImportSymbolDirectory(const Cbzk_zelk_directory_info& directory, int format,
                                           const char* formatName)
{
    std::string trimmed = WithoutTrailingBackslash(directory.path);
    m_log.Write("import '%s' '%s'\n", trimmed.c_str(), formatName);
    if (IsActive(directory.path))
    {
        m_log.Write(" - Directory already active\n");
        return;
    }
    if (!PathExists(trimmed))
    {
        m_log.Write(" - Directory not found'\n");
        return;
    }

    COldMasterReader reader(directory.path, format);
    // A path too long for master.zel or *.ASC ends this directory before anything is created.
    if (reader.PathRefused())
    {
        m_log.Write(" - Directory path too long\n");
        return;
    }
    for (const std::string& skipped : reader.Skipped())
        m_log.Write(" - Symbol %s skipped: the text is too long\n", skipped.c_str());

    CExportDirectory created;
    created.Init(FORMAT_ASCII_COMMA);
    // The new directory starts at m_startDate, and its record's start date is chosen separately
    // from the symbols below.
    if (!created.Create(directory.path, m_startDate, format))
    {
        // Without its master the directory would be listed with symbols it cannot hold.
        m_log.Write(" - Directory not created: %s\n", created.LastError().c_str());
        NoteUnwritten(directory.path, created.LastError());
        return;
    }
    NVXZenbaroutInfo record;
    record.startDate = 0.0;
    record.interval = DEFAULT_INTERVAL;

    for (const bzkMasterAsciiEntry& entry : reader.Entries())
    {
        SdbSymbolRecord found;
        // An entry is passed over when zelk.sdb does not know its symbol, when its SInCode is
        // below 1, when the SInCode was not collected, or when the server gave it no id. Each case
        // has its own log line.
        if (m_sdb.FindEntry(entry.symbol, found) < 0 || found.sinCode < 1)
        {
            m_log.Write(" - SInCode Zero %s \n", entry.symbol);
            continue;
        }
        auto mapped = m_sinCodes.find(found.sinCode);
        if (mapped == m_sinCodes.end())
        {
            m_log.Write(" - SInCode lookup error %ld \n", (long)found.sinCode);
            continue;
        }
        if (mapped->second == 0)
        {
            m_log.Write(" - Symbol %s not translated\n", entry.symbol);
            continue;
        }
        ExportSymbolInfo symbol = MakeSymbolInfoFromMasterEntry(entry);
        symbol.id = mapped->second;
        // The record's start date is the earliest first date among the translated symbols: first
        // dates 36000 and 35000 give 35000. It stays 0 when no symbol has one.
        if (symbol.firstDate > 0.0 && (record.startDate == 0.0 || record.startDate > symbol.firstDate))
            record.startDate = symbol.firstDate;
        // A symbol that cannot be added is logged, and the others still go in.
        if (!created.AddSymbol(&symbol))
            m_log.Write(" - Symbol %s not added: %s\n", entry.symbol, created.LastError().c_str());
    }

    if (!created.Save())
    {
        // Its master holds none of the symbols: listed, it would promise what it does not hold.
        m_log.Write(" - Master not saved: %s\n", created.LastError().c_str());
        NoteUnwritten(directory.path, created.LastError());
        // Nothing is tried again behind the user's back when the object goes.
        created.m_modified = 0;
        return;
    }
    record.format = format;
    // The record takes the path as the created directory holds it, not the text from zelk.dat.
    CopyBounded(record.path, sizeof(record.path), created.m_directory);
    record.interval = DEFAULT_INTERVAL;
    m_host.ExportDirectories().push_back(record);
}

void CVantrelImport::NoteUnwritten(const char* folder, const std::string& why)
{
    // The folder and then the reason are put into the resource text, and the paragraph waits for
    // ShowUnwrittenDirectories.
    m_unwritten.push_back(winlib::FormatString(
        Text(IDS_IMPORT_DIRECTORY_NOT_WRITTEN, "The symbol list of %s cannot be written: %s").c_str(), folder,
        why.c_str()));
}

void CVantrelImport::ShowUnwrittenDirectories()
{
    if (m_unwritten.empty())
        return;
    std::string text;
    // Paragraphs are split by blank lines, and the closing sentence is singular for one directory
    // and plural for more.
    for (const std::string& paragraph : m_unwritten)
        text += paragraph + "\n\n";
    text += m_unwritten.size() == 1
                ? Text(IDS_IMPORT_DIRECTORY_NOT_IMPORTED, "The directory was not imported.")
                : Text(IDS_IMPORT_DIRECTORIES_NOT_IMPORTED, "These directories were not imported.");
    // The list is cleared before the box is shown, so a second call shows nothing.
    m_unwritten.clear();
    winlib::AppMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CVantrelImport::ShowLog()
{
    if (!m_logOpened)
    {
        // Notepad would only show an empty or an older log.
        std::string text = winlib::FormatString(
            Text(IDS_IMPORT_LOG_NOT_WRITTEN, "The import log could not be written: %s").c_str(),
            m_logPath.c_str());
        winlib::AppMessageBox(text.c_str(), MB_OK);
        return;
    }
    // Without the system folder, Notepad is not started and nothing is shown.
    std::string notepad = NotepadPath();
    if (notepad.empty())
        return;
    // The log's path is quoted: the configuration folder usually holds blanks.
    std::string commandLine = "\"" + notepad + "\" \"" + m_logPath + "\"";
    winlib::StartProgram(notepad, commandLine, SW_SHOWNORMAL);
}
