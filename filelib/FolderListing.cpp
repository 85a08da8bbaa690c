#include "filelib/FolderListing.h"

#include <windows.h>

#include "filelib/PathCase.h"

namespace filelib {

namespace {

// A name whose every other spelling differs in the letter case of A..Z alone.
bool ComparedWhole(const std::string& name)
{
    if (name.empty() || name.back() == '.' || name.back() == ' ')
        return false;   // Windows drops trailing dots and blanks
    for (const char c : name)
        if (c < 0x20 || c > 0x7E || c == '~')
            return false;
    return true;
}

}  // namespace

bool FolderListing::List(const std::string& folder)
{
    m_Folder.clear();
    m_Names.clear();
    m_Taken.clear();
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        return false;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    do {
        // Folders too: a folder under the name is no missing file.
        m_Names.insert(PathInOneCase(found.cFileName));
    } while (FindNextFileA(find, &found));
    const DWORD code = GetLastError();
    FindClose(find);
    if (code != ERROR_NO_MORE_FILES) {
        m_Names.clear();
        return false;
    }
    m_Folder = PathInOneCase(folder);
    return true;
}

bool FolderListing::TakeMissing(const std::string& path)
{
    if (m_Folder.empty() || path.size() <= m_Folder.size())
        return false;
    const std::string lower = PathInOneCase(path);
    if (lower.compare(0, m_Folder.size(), m_Folder) != 0)
        return false;
    const std::string name = lower.substr(m_Folder.size());
    if (name.find('\\') != std::string::npos || !ComparedWhole(name) || m_Names.count(name))
        return false;
    return m_Taken.insert(name).second;
}

}  // namespace filelib
