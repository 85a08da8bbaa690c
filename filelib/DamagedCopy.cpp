#include "filelib/DamagedCopy.h"

#include <windows.h>

#include "filelib/PathCase.h"
#include "filelib/WholeFile.h"

namespace filelib {

namespace {

const int kMaxCopies = 100;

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
    const std::string base = PathInOwnSpelling(path);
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
    const std::string base = PathInOwnSpelling(path);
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
