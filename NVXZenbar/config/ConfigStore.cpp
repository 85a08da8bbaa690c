#include "NVXZenbar/config/ConfigStore.h"

#include "NVXZenbar/config/PasswordStore.h"

#include "filelib/DamagedCopy.h"

#include <windows.h>
#include <shlobj.h>

#include <cstddef>
#include <cstring>

static_assert(sizeof(NVXZenbaroutInfo) == 544, "NVXExpDir.cfg holds 544-byte directory records");

namespace {
const int16_t kConvertedInterval = 10;

// A directory record whose path or catalog name runs past its field is not one we wrote.
bool DirectoryRecordIsSound(const NVXZenbaroutInfo& record)
{
    return IsTerminated(record.path, sizeof(record.path)) &&
           IsTerminated(record.catalogName, sizeof(record.catalogName));
}

// The account named by the user record on disk (either form); false when it has none.
bool ReadRecordAccount(const std::string& path, std::string& account)
{
    std::vector<unsigned char> bytes;
    if (ReadWholeFile(path, bytes) != ReadFileResult::Read)
        return false;
    const size_t at = bytes.size() == static_cast<size_t>(USER_SETTINGS_OLD_SIZE) ? 0 : offsetof(UserSettings, account);
    if (bytes.size() <= at)
        return false;
    size_t room = bytes.size() - at;
    if (room > sizeof(UserSettings::account))
        room = sizeof(UserSettings::account);
    const char* field = reinterpret_cast<const char*>(bytes.data() + at);
    const char* end = static_cast<const char*>(std::memchr(field, 0, room));
    if (!end && room == sizeof(UserSettings::account))
        return false;
    account.assign(field, end ? end : field + room);
    return true;
}

// "1 whole list", "3 whole lists".
std::string Counted(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool UserTextsAreSound(const UserSettings& s)
{
    return IsTerminated(s.account, sizeof(s.account)) && IsTerminated(s.password, sizeof(s.password)) &&
           IsTerminated(s.inputFile, sizeof(s.inputFile)) && IsTerminated(s.outputFile, sizeof(s.outputFile));
}
}

CConfigStore::CConfigStore()
{
    for (bool& keep : m_keepAsIs)
        keep = false;
}

bool CConfigStore::LocateFolder()
{
    char base[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, base)))
        return false;
    return SetFolder(std::string(base) + "\\" + CONFIG_FOLDER_NAME);
}

bool CConfigStore::SetFolder(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        int created = SHCreateDirectoryExA(nullptr, path.c_str(), nullptr);
        if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS && created != ERROR_FILE_EXISTS)
            return false;
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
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
    GetPrivateProfileStringA("NVXZenbar", "ServerName", DEFAULT_SERVER_NAME, host, sizeof(host), ini.c_str());
    ServerAddress server;
    server.host = host;
    server.port = static_cast<int>(GetPrivateProfileIntA("NVXZenbar", "ServerPort", DEFAULT_SERVER_PORT, ini.c_str()));
    return server;
}

void CConfigStore::Refuse(FileKind kind, const char* fileName, const std::string& reason)
{
    KeepAside(kind, fileName, "The configuration file " + PathOf(fileName) + " is damaged (" + reason +
                                  ") and was not loaded.");
}

void CConfigStore::ReadPartly(FileKind kind, const char* fileName, const std::string& reason,
                              const std::string& whatWasRead)
{
    KeepAside(kind, fileName, "The configuration file " + PathOf(fileName) + " is damaged (" + reason + "): " +
                                  whatWasRead + ", the rest was ignored.");
}

void CConfigStore::KeepAside(FileKind kind, const char* fileName, std::string message)
{
    const std::string path = PathOf(fileName);
    const std::string copy = filelib::KeepDamagedFileCopy(path);
    if (!copy.empty()) {
        message += " Its content was kept in " + copy + ".";
    } else {
        m_keepAsIs[kind] = true;
        message += " It will be left as it is until it is repaired or removed.";
    }
    m_problems.push_back(message);
}

void CConfigStore::LostRecords(const std::string& what)
{
    m_leftUndone.push_back(what);
}

void CConfigStore::NotWritten(FileKind kind, const char* fileName)
{
    // The window layout is no work of the user's that a run could leave undone.
    if (kind != WindowFile)
        m_leftUndone.push_back(std::string(fileName) + " could not be written");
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
    if (!MayReplace(kind, fileName)) {
        NotWritten(kind, fileName);
        return;
    }
    std::string error;
    if (!ReplaceFileWith(PathOf(fileName), bytes, error)) {
        m_problems.push_back(error + "; the file keeps its previous content.");
        NotWritten(kind, fileName);
    }
}

void CConfigStore::Load(UserSettings& settings, bool& sortStateRead, std::vector<NVXZenbaroutInfo>& directories,
                        std::vector<CNVXDirListInfo*>& lists, WindowLayout& window)
{
    m_problems.clear();
    m_leftUndone.clear();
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
    UserSettings record = settings;
    record.version = USER_SETTINGS_VERSION;
    record.size = USER_SETTINGS_SIZE;
    const bool oldForm = bytes.size() == static_cast<size_t>(USER_SETTINGS_OLD_SIZE);
    if (oldForm) {
        record.version = 0;
        std::memcpy(reinterpret_cast<char*>(&record) + USER_SETTINGS_OLD_OFFSET, bytes.data(), bytes.size());
    } else {
        // A shorter record replaces only its first bytes; the rest keeps the defaults.
        std::memcpy(&record, bytes.data(), bytes.size() < sizeof(record) ? bytes.size() : sizeof(record));
    }
    if (!UserTextsAreSound(record)) {
        Refuse(UserFile, CONFIG_USER_FILE, "a text field has no end");
        return;
    }
    settings = record;
    if (!bytes.empty()) {
        RestorePassword(settings);
        sortStateRead = !oldForm;
    }
}

void CConfigStore::RestorePassword(UserSettings& settings)
{
    PasswordStoreContent stored;
    std::string password;
    switch (LoadPasswordStore(PathOf(PASSWORD_STORE_FILE), stored)) {
    case PasswordLoad::Loaded:
        if (stored.Find(std::string(settings.account), password)) {
            std::memset(settings.password, 0, sizeof(settings.password));
            std::memcpy(settings.password, password.data(), password.size());
            SecureZeroMemory(&password[0], password.size());
            stored.Wipe();
            return;
        }
        // The store holds no password for this record's account: the record is the older one
        // of a save that was cut short, and its own field holds what belongs to it.
        stored.Wipe();
        break;
    case PasswordLoad::Unreadable:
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
    const std::string noneLoaded = std::string("the directory records of ") + CONFIG_DIR_FILE + " were not loaded";
    if (read == ReadFileResult::Failed) {
        Refuse(DirFile, CONFIG_DIR_FILE, "it cannot be read");
        LostRecords(noneLoaded);
        return;
    }
    // A fragment after the last whole record is no directory: the whole records are taken.
    std::vector<NVXZenbaroutInfo> records(bytes.size() / sizeof(NVXZenbaroutInfo));
    const size_t fragment = bytes.size() % sizeof(NVXZenbaroutInfo);
    if (!records.empty())
        std::memcpy(records.data(), bytes.data(), records.size() * sizeof(NVXZenbaroutInfo));
    for (size_t i = 0; i < records.size(); ++i) {
        if (!DirectoryRecordIsSound(records[i])) {
            Refuse(DirFile, CONFIG_DIR_FILE, "directory record " + std::to_string(i + 1) + " has a text without end");
            LostRecords(noneLoaded);
            return;
        }
        // A record converted from the older form starts again from the default interval.
        if (settings.version == 0)
            records[i].interval = kConvertedInterval;
    }
    directories.insert(directories.end(), records.begin(), records.end());
    if (fragment) {
        ReadPartly(DirFile, CONFIG_DIR_FILE,
                   "its last " + Counted(fragment, "byte is", "bytes are") + " no whole directory record",
                   Counted(records.size(), "whole directory record", "whole directory records") + " loaded");
        // The file has no count: a fragment is what is left of a record that was cut.
        LostRecords(std::string("a directory record of ") + CONFIG_DIR_FILE + " was not loaded");
    }
}

void CConfigStore::LoadLists(std::vector<CNVXDirListInfo*>& lists)
{
    std::vector<unsigned char> bytes;
    ReadFileResult read = ReadWholeFile(PathOf(CONFIG_LIST_FILE), bytes);
    if (read == ReadFileResult::Missing || (read == ReadFileResult::Read && bytes.empty()))
        return;
    // A file that is not empty was written with at least one list.
    const std::string noneLoaded = std::string("the lists of ") + CONFIG_LIST_FILE + " were not loaded";
    if (read == ReadFileResult::Failed) {
        Refuse(ListFile, CONFIG_LIST_FILE, "it cannot be read");
        LostRecords(noneLoaded);
        return;
    }
    ConfigReader file(bytes);
    int32_t count = 0;
    if (!file.ReadInt32(count)) {
        Refuse(ListFile, CONFIG_LIST_FILE, "its list count is cut short");
        LostRecords(noneLoaded);
        return;
    }
    if (count < 0) {
        Refuse(ListFile, CONFIG_LIST_FILE, "it claims " + std::to_string(count) + " lists");
        LostRecords(noneLoaded);
        return;
    }
    // The lists are read while they are whole: a file that ends inside a list keeps the lists
    // before it, and bytes after the last list the count promises are ignored. A list whose
    // texts have no end is no list of ours: then the file is refused.
    std::vector<CNVXDirListInfo*> loaded;
    std::string error;
    bool cut = false;
    for (int32_t i = 0; i < count; ++i) {
        CNVXDirListInfo* list = new CNVXDirListInfo;
        if (!list->Read(file, error, &cut)) {
            delete list;
            if (error.empty())
                error = "a list record cannot be read";
            break;
        }
        loaded.push_back(list);
    }
    if (!error.empty() && !cut) {
        FreeDirLists(loaded);
        Refuse(ListFile, CONFIG_LIST_FILE, error);
        LostRecords(noneLoaded);
        return;
    }
    lists.insert(lists.end(), loaded.begin(), loaded.end());
    const std::string whole = Counted(loaded.size(), "whole list", "whole lists") + " loaded";
    if (cut) {
        ReadPartly(ListFile, CONFIG_LIST_FILE,
                   "it ends inside list " + std::to_string(loaded.size() + 1) + " of the " + std::to_string(count) +
                       " it claims",
                   whole);
        // The count may be the damaged part: how many lists were lost is not known.
        LostRecords(loaded.empty() ? noneLoaded
                                   : std::string("the lists of ") + CONFIG_LIST_FILE + " after its first " +
                                         (loaded.size() == 1 ? std::string("one") : std::to_string(loaded.size())) +
                                         " were not loaded");
    } else if (!file.AtEnd()) {
        // Bytes after the lists the count promises lose no list.
        ReadPartly(ListFile, CONFIG_LIST_FILE,
                   Counted(file.Remaining(), "byte follows", "bytes follow") + " its last list", whole);
    }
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
    WindowLayout stored;
    std::string error;
    if (!stored.Parse(file, error)) {
        Refuse(WindowFile, CONFIG_WINDOW_FILE, error);
        return;
    }
    window = stored;
}

void CConfigStore::StoreUserAndPassword(const UserSettings& settings)
{
    // Either both are written or neither: a store for a record that stays as it was would pair
    // that record's account with another password.
    if (!MayReplace(PasswordFile, PASSWORD_STORE_FILE) || !MayReplace(UserFile, CONFIG_USER_FILE)) {
        m_problems.push_back(std::string(CONFIG_USER_FILE) + " and the stored password keep their previous content.");
        NotWritten(UserFile, CONFIG_USER_FILE);
        return;
    }
    const std::string account(settings.account, strnlen(settings.account, sizeof(settings.account)));
    std::vector<StoredPassword> next(1);
    next[0].account = account;
    next[0].password.assign(settings.password, strnlen(settings.password, sizeof(settings.password)));

    // The store is written only when it does not hold this pair alone already: its protected
    // bytes differ with every write.
    PasswordStoreContent stored;
    const PasswordLoad storeState = LoadPasswordStore(PathOf(PASSWORD_STORE_FILE), stored);
    std::string storedPassword;
    const bool current = storeState == PasswordLoad::Loaded && stored.entries.size() == 1 &&
                         stored.Find(account, storedPassword) && storedPassword == next[0].password;
    bool bridged = false;
    std::string error;
    bool written = true;
    if (!current) {
        // While the record on disk still names another account, that account keeps its
        // password in the store beside the new pair.
        std::vector<StoredPassword> bridge = next;
        std::string diskAccount;
        StoredPassword old;
        if (ReadRecordAccount(PathOf(CONFIG_USER_FILE), diskAccount) && diskAccount != account &&
            stored.Find(diskAccount, old.password)) {
            old.account = diskAccount;
            bridge.push_back(old);
            bridged = true;
        }
        written = WritePasswordStore(PathOf(PASSWORD_STORE_FILE), bridge, error);
        for (StoredPassword& entry : bridge)
            SecureZeroMemory(&entry.password[0], entry.password.size());
        SecureZeroMemory(&old.password[0], old.password.size());
    }
    if (!storedPassword.empty())
        SecureZeroMemory(&storedPassword[0], storedPassword.size());
    stored.Wipe();

    if (written) {
        UserSettings record = settings;
        std::memset(record.password, 0, sizeof(record.password));
        if (!ReplaceFileWith(PathOf(CONFIG_USER_FILE), &record, sizeof(record), error)) {
            // The record names the old account, which still finds its own password.
            m_problems.push_back(error + "; the file keeps its previous content.");
            NotWritten(UserFile, CONFIG_USER_FILE);
        } else if (bridged) {
            // The old account's password leaves the store; should this write fail, it stays
            // protected there until the next save.
            std::string ignored;
            WritePasswordStore(PathOf(PASSWORD_STORE_FILE), next, ignored);
        }
    } else {
        m_problems.push_back(error + "; " + CONFIG_USER_FILE + " and the stored password keep their previous content.");
        NotWritten(UserFile, CONFIG_USER_FILE);
    }
    SecureZeroMemory(&next[0].password[0], next[0].password.size());
}

void CConfigStore::Store(UserSettings& settings, const std::vector<NVXZenbaroutInfo>& directories,
                         const std::vector<CNVXDirListInfo*>& lists, const WindowLayout& window)
{
    m_problems.clear();
    m_leftUndone.clear();

    std::vector<unsigned char> dirBytes(directories.size() * sizeof(NVXZenbaroutInfo));
    if (!dirBytes.empty())
        std::memcpy(dirBytes.data(), directories.data(), dirBytes.size());
    Replace(DirFile, CONFIG_DIR_FILE, dirBytes);

    ConfigWriter listFile;
    bool listsFit = true;
    if (!lists.empty()) {
        listFile.WriteInt32(static_cast<int32_t>(lists.size()));
        for (const CNVXDirListInfo* list : lists) {
            if (!list->Write(listFile)) {
                listsFit = false;
                m_problems.push_back("The list \"" + std::string(list->name, strnlen(list->name, sizeof(list->name))) +
                                     "\" has a name or directory path too long to be stored; " + CONFIG_LIST_FILE +
                                     " keeps its previous content.");
                NotWritten(ListFile, CONFIG_LIST_FILE);
                break;
            }
        }
    }
    if (listsFit)
        Replace(ListFile, CONFIG_LIST_FILE, listFile.Bytes());

    settings.version = USER_SETTINGS_VERSION;
    settings.size = USER_SETTINGS_SIZE;
    StoreUserAndPassword(settings);

    ConfigWriter windowFile;
    window.Serialize(windowFile);
    Replace(WindowFile, CONFIG_WINDOW_FILE, windowFile.Bytes());
}
