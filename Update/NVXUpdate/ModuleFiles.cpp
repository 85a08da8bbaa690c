#include "Update/NVXUpdate/ModuleFiles.h"

#include "Update/NVXUpdate/UpdateSettings.h"

#include <windows.h>

const char* const SWAP_RECORD_NAME = "zelkupd.swp";
const char* const SWAP_NAMES_NAME = "zelkupd.swn";

namespace
{

const char* const NEW_FILE_SUFFIX = ".updnew";
const char* const PREVIOUS_FILE_SUFFIX = ".updold";

bool EndsWith(const std::string& text, const char* suffix)
{
    size_t length = strlen(suffix);
    return text.size() >= length && _stricmp(text.c_str() + text.size() - length, suffix) == 0;
}

// The long form of an existing path, or the path itself.
std::string LongPath(const std::string& path)
{
    char full[MAX_PATH * 2] = {};
    DWORD length = GetLongPathNameA(path.c_str(), full, sizeof(full));
    return length > 0 && length < sizeof(full) ? std::string(full, length) : path;
}

// Whether two paths name the same file, also where one of them is a short (8.3) spelling.
bool IsSameFile(const std::string& a, const std::string& b)
{
    return _stricmp(a.c_str(), b.c_str()) == 0 || _stricmp(LongPath(a).c_str(), LongPath(b).c_str()) == 0;
}

// Whether a path is named as a new or a previous file, and the destination it stands beside.
bool IsNewFileName(const std::string& path)
{
    return EndsWith(path, NEW_FILE_SUFFIX);
}

bool IsPreviousFileName(const std::string& path)
{
    return EndsWith(path, PREVIOUS_FILE_SUFFIX);
}

std::string DestinationOf(const std::string& newOrPreviousFile)
{
    // Both suffixes have the same length.
    return newOrPreviousFile.substr(0, newOrPreviousFile.size() - strlen(NEW_FILE_SUFFIX));
}

// Whether `path`, below the program folder, is the new or previous file of a name that a list
// may give.
bool IsTemporaryFileOfListableName(const std::string& programFolder, const std::string& path)
{
    if (!IsNewFileName(path) && !IsPreviousFileName(path))
        return false;
    ListedFile file;
    return CheckListedName(programFolder, DestinationOf(path).substr(programFolder.size()), file) &&
           !IsModuleOwnFile(file);
}

void FindTemporaryFilesBelow(const std::string& programFolder, const std::string& folder,
                             std::vector<std::string>& found)
{
    // A listed name is shorter than MAX_PATH, and so is every folder it can lie in.
    if (folder.size() + 1 >= MAX_PATH)
        return;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        std::string name = entry.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                FindTemporaryFilesBelow(programFolder, path + "\\", found);
        }
        else if (IsTemporaryFileOfListableName(programFolder, path))
            found.push_back(path);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

}  // namespace

std::vector<std::string> FindModuleTemporaryFiles(const std::string& programFolder)
{
    std::vector<std::string> found;
    FindTemporaryFilesBelow(programFolder, programFolder, found);
    return found;
}

std::vector<std::string> TemporaryFilesOf(const ListedFile& file)
{
    return {file.source, NewFileOf(file.destination), PreviousFileOf(file.destination)};
}

std::string NewFileOf(const std::string& destination)
{
    return destination + NEW_FILE_SUFFIX;
}

std::string PreviousFileOf(const std::string& destination)
{
    return destination + PREVIOUS_FILE_SUFFIX;
}

bool IsModuleOwnFile(const ListedFile& file)
{
    if (IsNewFileName(file.destination) || IsPreviousFileName(file.destination))
        return true;
    // The destination is the program folder followed by the listed name.
    std::string folder = file.destination.substr(0, file.destination.size() - file.name.size());
    return IsSameFile(file.destination, folder + UPDATE_INI_NAME) ||
           IsSameFile(file.destination, folder + SWAP_RECORD_NAME) ||
           IsSameFile(file.destination, folder + SWAP_NAMES_NAME);
}
