// A fresh folder under the system's temporary folder for one test, removed with everything in
// it afterwards, and whole-file helpers for fixtures.
#pragma once

#include <map>
#include <string>

class TestFolder
{
public:
    // Whether the folder is made at once, or left for the code under test to make.
    enum Creation { Create, LeaveAbsent };

    // The folder is "<temp><prefix><process id>_<n>\"; a leftover of that name is removed first.
    explicit TestFolder(const char* prefix, Creation creation = Create);
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // The folder, ending with a backslash.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + name; }
    // A subfolder, created, ending with a backslash.
    std::string Sub(const std::string& name) const;

private:
    std::string m_path;
};

// Removes a folder (ending with a backslash) with everything in it, read-only files too.
void RemoveTree(const std::string& folder);

// The whole file; empty when it does not exist.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);

// Every name below a folder (ending with a backslash), subfolders too, in the spelling the
// folder holds: a file's relative name gives its bytes, a subfolder's ("name\") "<folder>".
typedef std::map<std::string, std::string> FolderSnapshot;
FolderSnapshot SnapshotFolder(const std::string& folder);

// The last-write time (FILETIME as one number) of every file below a folder, by the relative
// names SnapshotFolder gives.
typedef std::map<std::string, unsigned long long> FolderWriteTimes;
FolderWriteTimes WriteTimesOfFolder(const std::string& folder);
// Gives every file below a folder the last-write time of 1 January 2001, so that any write
// afterwards, however soon, changes it. False when the time of a file could not be set.
bool AgeFilesOfFolder(const std::string& folder);

// Windows path of a file of the build tree, given its Unix path.
std::string WindowsPathOf(const char* unixPath);
