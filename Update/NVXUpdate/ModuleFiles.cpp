#include "Update/NVXUpdate/ModuleFiles.h"

#include "Update/NVXUpdate/UpdateSettings.h"

#include <windows.h>

const char* const SWAP_RECORD_NAME = "zelkupd.swp";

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

bool SameFile(const std::string& a, const std::string& b)
{
    return _stricmp(a.c_str(), b.c_str()) == 0 || _stricmp(LongPath(a).c_str(), LongPath(b).c_str()) == 0;
}

}  // namespace

std::string NewFileOf(const std::string& destination)
{
    return destination + NEW_FILE_SUFFIX;
}

std::string PreviousFileOf(const std::string& destination)
{
    return destination + PREVIOUS_FILE_SUFFIX;
}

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

bool IsModuleOwnFile(const ListedFile& file)
{
    if (EndsWith(file.destination, NEW_FILE_SUFFIX) || EndsWith(file.destination, PREVIOUS_FILE_SUFFIX))
        return true;
    // The destination is the program folder followed by the listed name.
    std::string folder = file.destination.substr(0, file.destination.size() - file.name.size());
    return SameFile(file.destination, folder + UPDATE_INI_NAME) || SameFile(file.destination, folder + SWAP_RECORD_NAME);
}
