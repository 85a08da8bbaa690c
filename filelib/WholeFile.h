// Reading a file whole into memory: the one reader of the store's masters and price files,
// the configuration files and the stored password.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace filelib {

enum class ReadResult {
    Read,       // the contents are in memory
    Missing,    // nothing has that name (or its folder is missing)
    NotOpened,  // something has that name but cannot be opened (another program may hold it)
    Failed,     // it opened, but is larger than allowed or could not be read
};

// Largest file the readers take by default: a 32-bit signed length.
constexpr uint64_t kMaxWholeFileSize = 0x7FFFFFFF;

// Reads the whole file. On anything but Read the contents are empty and *error (when given)
// names the file and the reason. A file that shrinks while it is read is cut to what arrived.
ReadResult ReadWholeFile(const char* path, std::string& contents, std::string* error = nullptr,
                         uint64_t maxSize = kMaxWholeFileSize);
ReadResult ReadWholeFile(const char* path, std::vector<unsigned char>& contents, std::string* error = nullptr,
                         uint64_t maxSize = kMaxWholeFileSize);

}  // namespace filelib
