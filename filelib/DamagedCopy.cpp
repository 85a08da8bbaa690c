#include "filelib/DamagedCopy.h"

#include <windows.h>

#include "filelib/WholeFile.h"

namespace filelib {

std::string KeepDamagedFileCopy(const std::string& path)
{
    std::string original;
    if (ReadWholeFile(path.c_str(), original) != ReadResult::Read)
        return std::string();
    for (int n = 1; n < 100; ++n) {
        std::string copy = path + ".damaged";
        if (n > 1)
            copy += "-" + std::to_string(n);
        if (CopyFileA(path.c_str(), copy.c_str(), TRUE))
            return copy;
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
            return std::string();
        // The same damage seen again by a later load needs no second copy.
        std::string earlier;
        if (ReadWholeFile(copy.c_str(), earlier) == ReadResult::Read && earlier == original)
            return copy;
    }
    return std::string();
}

}  // namespace filelib
