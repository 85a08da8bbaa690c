// The configuration folder and its files: NVXZenbar.ini (read only), NVXExpUsr.cfg,
// NVXExpDir.cfg, NVXLstDir.cfg, NVXExpWnd.cfg and the protected password store.
// No window code: the main dialog applies what is loaded to its controls and window.
//
// Every save writes each file anew beside the old one and replaces the old one only when the
// new one is whole. A file found damaged on load (absurd counts, texts without their NUL) is
// refused: its part of the state keeps its defaults, a copy "<file>.damaged" is kept, and
// Problems() holds a message for the user. A file only damaged at its end (NVXExpDir.cfg with a
// fragment after its last whole record, NVXLstDir.cfg ending inside a list or with bytes after
// its last list) is read as far as its whole records go, kept aside the same way and reported
// once; its records are never lost because of a tail.
//
// What a load or save left undone of the user's work is told apart from what it only names:
// directory or list records that a damaged NVXExpDir.cfg or NVXLstDir.cfg lost, and each file
// but the window layout that a save could not write, are LeftUndone(); damage to the window
// layout and bytes after the last list that NVXLstDir.cfg counts lose nothing the user defined.
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/config/NVXDirListInfo.h"
#include "NVXZenbar/config/UserSettings.h"
#include "NVXZenbar/config/WindowLayout.h"

#include <string>
#include <vector>

const char* const CONFIG_FOLDER_NAME = "Korvane Vantrel";
const char* const CONFIG_INI_FILE = "NVXZenbar.ini";
const char* const CONFIG_USER_FILE = "NVXExpUsr.cfg";
const char* const CONFIG_DIR_FILE = "NVXExpDir.cfg";
const char* const CONFIG_LIST_FILE = "NVXLstDir.cfg";
const char* const CONFIG_WINDOW_FILE = "NVXExpWnd.cfg";

// Shown when the shell cannot name the local application-data folder; the program then ends.
const char* const CONFIG_LOAD_ERROR_TEXT = "Error Loading Export Config";
const char* const CONFIG_STORE_ERROR_TEXT = "Error Store Export Config";

// Host used when NVXZenbar.ini names none.
const char* const DEFAULT_SERVER_NAME = "quotes.korvane-vantrel.example";
const int DEFAULT_SERVER_PORT = 443;

struct ServerAddress
{
    std::string host;   // at most 199 characters
    int port;
};

class CConfigStore
{
public:
    CConfigStore();

    // Finds (and creates when missing) "<local application data>\Korvane Vantrel". False when the
    // shell cannot name the local application-data folder: then nothing may be read or written.
    bool LocateFolder();
    // Uses the given folder instead (created when missing); false when it cannot be created.
    bool SetFolder(const std::string& folder);
    const std::string& Folder() const { return m_folder; }
    std::string PathOf(const char* fileName) const;

    // "ServerName" and "ServerPort" of section "NVXZenbar" in NVXZenbar.ini.
    ServerAddress ReadServer() const;

    // Reads the four configuration files and the password. `settings` holds its defaults
    // (InitUserSettings) and the arrays are empty; each file that is missing or refused leaves
    // its part as it was. `sortStateRead` tells whether the record's list sort state came from
    // the file (then it is handed to the two list controls). Records of a converted user file
    // (version 0) get the interval of 10 minutes.
    void Load(UserSettings& settings, bool& sortStateRead, std::vector<NVXZenbaroutInfo>& directories,
              std::vector<CNVXDirListInfo*>& lists, WindowLayout& window);

    // Writes the files anew. The caller has put the list sort state and the shown directory
    // into `settings`; version and size are set here. The record is written with an empty
    // password field and the password goes to the protected store, which is written only when
    // the account or the password differs from what it holds. When that store cannot be written,
    // NVXExpUsr.cfg is left as it was too, so no password is lost; the two are written in an
    // order that leaves the old or the new account-password pair whatever step a kill ends.
    void Store(UserSettings& settings, const std::vector<NVXZenbaroutInfo>& directories,
               const std::vector<CNVXDirListInfo*>& lists, const WindowLayout& window);

    // Messages of the last Load or Store: refused files and files that could not be written.
    const std::vector<std::string>& Problems() const { return m_problems; }
    // Of those, what was left undone, one short text each: directory or list records the load
    // lost ("a directory record of NVXExpDir.cfg was not loaded") and files the save could not
    // write ("NVXLstDir.cfg could not be written"), the window layout apart.
    const std::vector<std::string>& LeftUndone() const { return m_leftUndone; }

private:
    enum FileKind { UserFile, DirFile, ListFile, WindowFile, PasswordFile, FileKindCount };

    void Refuse(FileKind kind, const char* fileName, const std::string& reason);
    void LostRecords(const std::string& what);
    void NotWritten(FileKind kind, const char* fileName);
    void ReadPartly(FileKind kind, const char* fileName, const std::string& reason, const std::string& whatWasRead);
    void KeepAside(FileKind kind, const char* fileName, std::string message);
    bool MayReplace(FileKind kind, const char* fileName);
    void Replace(FileKind kind, const char* fileName, const std::vector<unsigned char>& bytes);

    void LoadUser(UserSettings& settings, bool& sortStateRead);
    void RestorePassword(UserSettings& settings);
    void StoreUserAndPassword(const UserSettings& settings);
    void LoadDirectories(const UserSettings& settings, std::vector<NVXZenbaroutInfo>& directories);
    void LoadLists(std::vector<CNVXDirListInfo*>& lists);
    void LoadWindow(WindowLayout& window);

    std::string m_folder;                 // ends with a backslash
    bool m_keepAsIs[FileKindCount];       // refused and no copy could be kept: never replaced
    std::vector<std::string> m_problems;
    std::vector<std::string> m_leftUndone;
};
