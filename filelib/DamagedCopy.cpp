#include "filelib/DamagedCopy.h"

#include <windows.h>

#include "filelib/PathCase.h"
#include "filelib/WholeFile.h"

namespace filelib {

namespace {

const int kMaxCopies = 100;

// The path with its last part in the spelling the folder holds: a folder that another program
// wrote keeps "emaster", and its copy belongs beside it as "emaster.damaged".
std::string InOwnSpelling(const std::string& path)
{
    if (path.find_first_of("*?") != std::string::npos)
        return path;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return path;
    FindClose(find);
    const size_t slash = path.find_last_of("\\/");
    const size_t folder = slash == std::string::npos ? (path.size() >= 2 && path[1] == ':' ? 2 : 0) : slash + 1;
    const std::string name = found.cFileName;
    // Only a spelling of the same name is taken over (never a short 8.3 alias).
    if (name.size() != path.size() - folder || !SameIgnoringCase(name.c_str(), path.c_str() + folder, name.size()))
        return path;
    return path.substr(0, folder) + name;
}

std::string CandidatePath(const std::string& base, int n)
{
    std::string copy = base + ".damaged";
    if (n > 1)
        copy += "-" + std::to_string(n);
    return copy;
}

}  // namespace

std::string DamagedFileCopyPath(const std::string& path)
{
    std::string original;
    if (ReadWholeFile(path.c_str(), original) != ReadResult::Read)
        return std::string();
    const std::string base = InOwnSpelling(path);
    for (int n = 1; n < kMaxCopies; ++n) {
        const std::string copy = CandidatePath(base, n);
        std::string earlier;
        const ReadResult read = ReadWholeFile(copy.c_str(), earlier);
        if (read == ReadResult::Missing || (read == ReadResult::Read && earlier == original))
            return copy;
    }
    return std::string();
}

std::string KeepDamagedFileCopy(const std::string& path)
{
    std::string original;
    if (ReadWholeFile(path.c_str(), original) != ReadResult::Read)
        return std::string();
    const std::string base = InOwnSpelling(path);
    for (int n = 1; n < kMaxCopies; ++n) {
        const std::string copy = CandidatePath(base, n);
        if (CopyFileA(path.c_str(), copy.c_str(), TRUE))
            return copy;
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
            return std::string();
        // The same damage seen again by a later save needs no second copy.
        std::string earlier;
        if (ReadWholeFile(copy.c_str(), earlier) == ReadResult::Read && earlier == original)
            return copy;
    }
    return std::string();
}

}  // namespace filelib
