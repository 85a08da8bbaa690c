#include "filelib/DamagedCopy.h"

#include <windows.h>

#include "filelib/FileReplace.h"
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
        std::string earlier;
        ReadResult read = ReadWholeFile(copy.c_str(), earlier);
        // Written whole before it takes its name, as every other write: a kill inside the copy
        // leaves no part of a copy that a later save would have to pass over for good.
        if (read == ReadResult::Missing) {
            if (ReplaceFileContents(copy.c_str(), original.data(), original.size(), nullptr, ReplaceTarget::SeenMissing))
                return copy;
            // The name may have been taken meanwhile; by the same bytes, it serves as well.
            read = ReadWholeFile(copy.c_str(), earlier);
            if (read == ReadResult::Missing)
                return std::string();
        }
        // The same damage seen again by a later save needs no second copy.
        if (read == ReadResult::Read && earlier == original)
            return copy;
    }
    return std::string();
}

}  // namespace filelib
