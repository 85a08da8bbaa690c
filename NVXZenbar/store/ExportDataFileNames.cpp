#include "NVXZenbar/store/ExportDataFileNames.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <unordered_map>

#include "filelib/PathCase.h"

namespace {

// The store's own form of a data-file name in any letter case ("F12.dat" gives "f12.DAT"),
// empty for a name of another form.
std::string OwnForm(const std::string& name)
{
    const std::string lower = filelib::PathInOneCase(name);
    if (lower.size() < 6 || lower[0] != 'f')
        return std::string();
    const size_t dot = lower.size() - 4;
    if (lower.compare(dot, 4, ".dat") != 0 && lower.compare(dot, 4, ".mwd") != 0)
        return std::string();
    for (size_t i = 1; i < dot; ++i)
        if (lower[i] < '0' || lower[i] > '9')
            return std::string();
    std::string own = lower;
    for (size_t i = dot + 1; i < own.size(); ++i)
        own[i] = char(own[i] - 'a' + 'A');
    return own;
}

// Per folder (in one letter case): the held name of each data file whose name differs from
// the store's own form, by its own form in one letter case.
typedef std::unordered_map<std::string, std::string> HeldNames;

std::mutex g_Mutex;

std::map<std::string, HeldNames>& Folders()
{
    // Never destroyed: a save made by a static destructor may still ask.
    static std::map<std::string, HeldNames>* folders = new std::map<std::string, HeldNames>;
    return *folders;
}

// Folder and name of a path.
void Split(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void ListDataFileNames(const char* folder)
{
    const std::string base = folder ? folder : "";
    HeldNames held;
    HeldNames own;   // names found in the store's own form
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((base + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            const std::string name = found.cFileName;
            const std::string form = OwnForm(name);
            if (form.empty())
                continue;
            (form == name ? own : held)[filelib::PathInOneCase(form)] = name;
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    // Where both spellings are there (a folder shared with a system that tells letter cases
    // apart), the store's own name is found as it is.
    for (const auto& name : own)
        held.erase(name.first);
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (held.empty())
        Folders().erase(filelib::PathInOneCase(base));
    else
        Folders()[filelib::PathInOneCase(base)].swap(held);
}

bool HeldDataFilePath(const std::string& path, std::string& held)
{
    std::string folder, name;
    Split(path, folder, name);
    std::lock_guard<std::mutex> lock(g_Mutex);
    const auto names = Folders().find(filelib::PathInOneCase(folder));
    if (names == Folders().end())
        return false;
    const auto found = names->second.find(filelib::PathInOneCase(name));
    if (found == names->second.end())
        return false;
    held = folder + found->second;
    return true;
}

void ForgetDataFilePath(const std::string& path)
{
    std::string folder, name;
    Split(path, folder, name);
    std::lock_guard<std::mutex> lock(g_Mutex);
    const auto names = Folders().find(filelib::PathInOneCase(folder));
    if (names != Folders().end())
        names->second.erase(filelib::PathInOneCase(name));
}
