/*
 * Loads and stores the client's configuration files in one folder: user settings, directory
 * records, list records, window layout and a separately protected password. Load reads them in a
 * fixed order, and each loader either takes its file whole or refuses it. A refusal keeps a
 * damaged copy; when no copy can be made, it marks the file kind so that later stores leave that
 * file alone. Store writes every file through ReplaceFileWith. Both record messages in m_problems,
 * which they empty first. LocateFolder or SetFolder must succeed first, since PathOf builds every
 * path from m_folder.
 */
#include "NVXZenbar/ui/ConfigStore.h"

#include "NVXZenbar/ui/PasswordStore.h"

#include <windows.h>
#include <shlobj.h>

#include <cstddef>
#include <cstring>

static_assert(sizeof(NVXZenbaroutInfo) == 544, "NVXExpDir.cfg holds 544-byte directory records");

namespace {
// Fewest bytes counted for one list record. LoadLists uses it to check the stored list count
// against the bytes that remain, before any list is allocated.
const size_t kListRecordMinSize = DIR_LIST_TEXT_SIZE + 2 * sizeof(int32_t);
const int16_t kConvertedInterval = 10;

// A directory record whose path or catalog name runs past its field is not one we wrote.
bool DirectoryRecordIsSound(const NVXZenbaroutInfo& record)
{
    return IsTerminated(record.path, sizeof(record.path)) &&
           IsTerminated(record.catalogName, sizeof(record.catalogName));
}

bool UserTextsAreSound(const UserSettings& s)
{
    return IsTerminated(s.account, sizeof(s.account)) && IsTerminated(s.password, sizeof(s.password)) &&
           IsTerminated(s.inputFile, sizeof(s.inputFile)) && IsTerminated(s.outputFile, sizeof(s.outputFile));
}
}

CConfigStore::CConfigStore()
{
    // No file kind starts blocked; only Refuse sets a flag.
    for (bool& keep : m_keepAsIs)
        keep = false;
}

bool CConfigStore::LocateFolder()
{
    char base[MAX_PATH] = "";
    // CSIDL_FLAG_CREATE makes the local application-data folder exist before the subfolder name is
    // added.
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, base)))
        return false;
    return SetFolder(std::string(base) + "\\" + CONFIG_FOLDER_NAME);
}

bool CConfigStore::SetFolder(const std::string& folder)
{
    std::string path = folder;
    // Trailing separators are dropped, but the path never gets shorter than three characters, so a
    // root such as "C:\" keeps its separator.
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        int created = SHCreateDirectoryExA(nullptr, path.c_str(), nullptr);
        // A folder that another process created in the meantime counts as success.
        if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS && created != ERROR_FILE_EXISTS)
            return false;
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    // m_folder always ends in a backslash, so PathOf can append a bare file name.
    if (path.back() != '\\')
        path += '\\';
    m_folder = path;
    return true;
}

std::string CConfigStore::PathOf(const char* fileName) const
{
    return m_folder + fileName;
}

ServerAddress CConfigStore::ReadServer() const
{
    const std::string ini = PathOf(CONFIG_INI_FILE);
    char host[200] = "";
    // A missing ini file or key gives the default server name and port.
    GetPrivateProfileStringA("NVXZenbar", "ServerName", DEFAULT_SERVER_NAME, host, sizeof(host), ini.c_str());
    ServerAddress server;
    server.host = host;
    server.port = static_cast<int>(GetPrivateProfileIntA("NVXZenbar", "ServerPort", DEFAULT_SERVER_PORT, ini.c_str()));
    return server;
}

void CConfigStore::Refuse(FileKind kind, const char* fileName, const std::string& reason)
{
    const std::string path = PathOf(fileName);
    std::string message = "The configuration file " + path + " is damaged (" + reason + ") and was not loaded.";
    // The file kind is blocked only when no copy could be kept; with a copy, the next Store may
    // overwrite the damaged original.
    const std::string copy = KeepDamagedCopy(path);
    if (!copy.empty()) {
        message += " Its content was kept in " + copy + ".";
    } else {
        m_keepAsIs[kind] = true;
        message += " It will be left as it is until it is repaired or removed.";
    }
    m_problems.push_back(message);
}

bool CConfigStore::MayReplace(FileKind kind, const char* fileName)
{
    if (!m_keepAsIs[kind])
        return true;
    m_problems.push_back("The damaged configuration file " + PathOf(fileName) + " was not replaced.");
    return false;
}

void CConfigStore::Replace(FileKind kind, const char* fileName, const std::vector<unsigned char>& bytes)
{
    if (!MayReplace(kind, fileName))
        return;
    std::string error;
    if (!ReplaceFileWith(PathOf(fileName), bytes, error))
        m_problems.push_back(error + "; the file keeps its previous content.");
}

void CConfigStore::Load(UserSettings& settings, bool& sortStateRead, std::vector<NVXZenbaroutInfo>& directories,
                        std::vector<CNVXDirListInfo*>& lists, WindowLayout& window)
{
    // A loader that refuses its file leaves its output as it was, so the caller keeps what it
    // passed in.
    m_problems.clear();
    sortStateRead = false;
    LoadUser(settings, sortStateRead);
    LoadDirectories(settings, directories);
    LoadLists(lists);
    LoadWindow(window);
}

void CConfigStore::LoadUser(UserSettings& settings, bool& sortStateRead)
{
    std::vector<unsigned char> bytes;
    ReadFileResult read = ReadWholeFile(PathOf(CONFIG_USER_FILE), bytes);
    if (read == ReadFileResult::Missing)
        return;
    if (read == ReadFileResult::Failed) {
        Refuse(UserFile, CONFIG_USER_FILE, "it cannot be read");
        return;
    }
    // Starts from the caller's settings, so any field the file does not cover keeps its default.
    // Version and size are set to the current form, and the file's own bytes may overwrite them.
    UserSettings record = settings;
    record.version = USER_SETTINGS_VERSION;
    record.size = USER_SETTINGS_SIZE;
    // A file of exactly the old size is the older form. Its bytes go in at
    // USER_SETTINGS_OLD_OFFSET, and version 0 marks the record as converted; LoadDirectories
    // checks that mark.
    const bool oldForm = bytes.size() == static_cast<size_t>(USER_SETTINGS_OLD_SIZE);
    if (oldForm) {
        record.version = 0;
        std::memcpy(reinterpret_cast<char*>(&record) + USER_SETTINGS_OLD_OFFSET, bytes.data(), bytes.size());
    } else {
        // A shorter record replaces only its first bytes; the rest keeps the defaults.
        std::memcpy(&record, bytes.data(), bytes.size() < sizeof(record) ? bytes.size() : sizeof(record));
    }
    // The text fields are checked after the copy, because the file's bytes may have filled a field
    // without leaving a zero.
    if (!UserTextsAreSound(record)) {
        Refuse(UserFile, CONFIG_USER_FILE, "a text field has no end");
        return;
    }
    settings = record;
    // An empty file gives the defaults; the password and sort state are taken only from a
    // non-empty file, and an old-form file never gives sort state.
    if (!bytes.empty()) {
        RestorePassword(settings);
        sortStateRead = !oldForm;
    }
}

void CConfigStore::RestorePassword(UserSettings& settings)
{
    std::string password;
    // A protected password replaces whatever the settings file held, and its temporary copy is
    // wiped afterwards.
    switch (LoadProtectedPassword(PathOf(PASSWORD_STORE_FILE), password)) {
    case PasswordLoad::Loaded:
        std::memset(settings.password, 0, sizeof(settings.password));
        std::memcpy(settings.password, password.data(), password.size());
        SecureZeroMemory(&password[0], password.size());
        return;
    case PasswordLoad::Unreadable:
        // An unreadable password store is refused but loading goes on, and the settings' own
        // password field is used.
        Refuse(PasswordFile, PASSWORD_STORE_FILE, "the password cannot be unprotected for this user");
        break;
    case PasswordLoad::Missing:
        break;
    }
    // Without a protected password a filled field holds the older scrambled form.
    if (settings.password[0])
        ScrambleText(settings.password);
}

void CConfigStore::LoadDirectories(const UserSettings& settings, std::vector<NVXZenbaroutInfo>& directories)
{
    std::vector<unsigned char> bytes;
    ReadFileResult read = ReadWholeFile(PathOf(CONFIG_DIR_FILE), bytes);
    if (read == ReadFileResult::Missing)
        return;
    if (read == ReadFileResult::Failed) {
        Refuse(DirFile, CONFIG_DIR_FILE, "it cannot be read");
        return;
    }
    // Directory records have one fixed size, so any remainder means a record was cut and the whole
    // file is refused.
    if (bytes.size() % sizeof(NVXZenbaroutInfo) != 0) {
        Refuse(DirFile, CONFIG_DIR_FILE, "its last directory record is cut short");
        return;
    }
    std::vector<NVXZenbaroutInfo> records(bytes.size() / sizeof(NVXZenbaroutInfo));
    if (!records.empty())
        std::memcpy(records.data(), bytes.data(), bytes.size());
    // One unsound record refuses the whole file, and nothing is appended.
    for (size_t i = 0; i < records.size(); ++i) {
        if (!DirectoryRecordIsSound(records[i])) {
            Refuse(DirFile, CONFIG_DIR_FILE, "directory record " + std::to_string(i + 1) + " has a text without end");
            return;
        }
        // A record converted from the older form starts again from the default interval.
        if (settings.version == 0)
            records[i].interval = kConvertedInterval;
    }
    // Appends to the caller's table instead of replacing it.
    directories.insert(directories.end(), records.begin(), records.end());
}

void CConfigStore::LoadLists(std::vector<CNVXDirListInfo*>& lists)
{
    std::vector<unsigned char> bytes;
    ReadFileResult read = ReadWholeFile(PathOf(CONFIG_LIST_FILE), bytes);
    // An empty list file means no lists and is not refused.
    if (read == ReadFileResult::Missing || (read == ReadFileResult::Read && bytes.empty()))
        return;
    if (read == ReadFileResult::Failed) {
        Refuse(ListFile, CONFIG_LIST_FILE, "it cannot be read");
        return;
    }
    ConfigReader file(bytes);
    int32_t count = 0;
    if (!file.ReadInt32(count)) {
        Refuse(ListFile, CONFIG_LIST_FILE, "its list count is cut short");
        return;
    }
    // A negative count, or one that would need more than kListRecordMinSize bytes per list beyond
    // what remains, is refused before any list is created. E.g. with bytes enough for 3 lists
    // left, a count of 4 is refused.
    if (count < 0 || static_cast<size_t>(count) > file.Remaining() / kListRecordMinSize) {
        Refuse(ListFile, CONFIG_LIST_FILE, "it claims " + std::to_string(count) + " lists");
        return;
    }
    std::vector<CNVXDirListInfo*> loaded;
    std::string error;
    // Each list goes into loaded before it is read, so a list that fails to read is freed with the
    // rest; the loop stops at the first error.
    for (int32_t i = 0; i < count && error.empty(); ++i) {
        CNVXDirListInfo* list = new CNVXDirListInfo;
        loaded.push_back(list);
        if (!list->Read(file, error) && error.empty())
            error = "a list record cannot be read";
    }
    if (error.empty() && !file.AtEnd())
        error = "bytes follow its last list";
    if (!error.empty()) {
        // Lists that were already read are freed; lists receives them only when the whole file
        // parsed.
        FreeDirLists(loaded);
        Refuse(ListFile, CONFIG_LIST_FILE, error);
        return;
    }
    lists.insert(lists.end(), loaded.begin(), loaded.end());
}

void CConfigStore::LoadWindow(WindowLayout& window)
{
    std::vector<unsigned char> bytes;
    ReadFileResult read = ReadWholeFile(PathOf(CONFIG_WINDOW_FILE), bytes);
    if (read == ReadFileResult::Missing)
        return;
    if (read == ReadFileResult::Failed) {
        Refuse(WindowFile, CONFIG_WINDOW_FILE, "it cannot be read");
        return;
    }
    ConfigReader file(bytes);
    // Parsing into a separate layout leaves window unchanged on failure.
    WindowLayout stored;
    std::string error;
    if (!stored.Parse(file, error)) {
        Refuse(WindowFile, CONFIG_WINDOW_FILE, error);
        return;
    }
    window = stored;
}

void CConfigStore::Store(UserSettings& settings, const std::vector<NVXZenbaroutInfo>& directories,
                         const std::vector<CNVXDirListInfo*>& lists, const WindowLayout& window)
{
    m_problems.clear();

    // Directories are written as their raw records, so an empty table gives an empty file.
    std::vector<unsigned char> dirBytes(directories.size() * sizeof(NVXZenbaroutInfo));
    if (!dirBytes.empty())
        std::memcpy(dirBytes.data(), directories.data(), dirBytes.size());
    Replace(DirFile, CONFIG_DIR_FILE, dirBytes);

    ConfigWriter listFile;
    bool listsFit = true;
    // With no lists nothing is written, not even a count, and LoadLists reads an empty file back
    // as no lists.
    if (!lists.empty()) {
        listFile.WriteInt32(static_cast<int32_t>(lists.size()));
        for (const CNVXDirListInfo* list : lists) {
            if (!list->Write(listFile)) {
                listsFit = false;
                m_problems.push_back("The list \"" + std::string(list->name, strnlen(list->name, sizeof(list->name))) +
                                     "\" has a name or directory path too long to be stored; " + CONFIG_LIST_FILE +
                                     " keeps its previous content.");
                // The first list that does not fit stops the write, so the file is never written
                // with a count that disagrees with its records.
                break;
            }
        }
    }
    if (listsFit)
        Replace(ListFile, CONFIG_LIST_FILE, listFile.Bytes());

    // The caller's settings take the current version and size even when no file is written.
    settings.version = USER_SETTINGS_VERSION;
    settings.size = USER_SETTINGS_SIZE;
    // The password goes to its protected store first. The settings file is written only after that
    // succeeds, and with its password field zeroed, so the settings file holds no password.
    if (MayReplace(PasswordFile, PASSWORD_STORE_FILE)) {
        std::string error;
        std::string password(settings.password, strnlen(settings.password, sizeof(settings.password)));
        bool stored = StoreProtectedPassword(PathOf(PASSWORD_STORE_FILE), password, error);
        SecureZeroMemory(&password[0], password.size());
        if (stored) {
            UserSettings record = settings;
            std::memset(record.password, 0, sizeof(record.password));
            std::vector<unsigned char> userBytes(reinterpret_cast<const unsigned char*>(&record),
                                                 reinterpret_cast<const unsigned char*>(&record) + sizeof(record));
            Replace(UserFile, CONFIG_USER_FILE, userBytes);
        } else {
            m_problems.push_back(error + "; " + CONFIG_USER_FILE + " and the stored password keep their previous content.");
        }
    } else {
        // A blocked password store also keeps the settings file from being written.
        m_problems.push_back(std::string(CONFIG_USER_FILE) + " keeps its previous content.");
    }

    ConfigWriter windowFile;
    window.Serialize(windowFile);
    // The window file is written on every Store, apart from any other file's problems.
    Replace(WindowFile, CONFIG_WINDOW_FILE, windowFile.Bytes());
}
