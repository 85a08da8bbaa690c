// Files of the SZDD format, the compressed format of the Windows LZ expansion functions:
// a 14-byte header ("SZDD", 88 F0 27 33, mode 'A', the replaced last character of the name,
// the expanded size as a little-endian 32-bit number) followed by the LZSS data.
#pragma once

#include <windows.h>
#include <cstddef>
#include <string>

const size_t SZDD_HEADER_SIZE = 14;

// Whether the bytes start with an SZDD header; its expanded size goes into `expandedSize`.
bool IsSzddHeader(const unsigned char* bytes, size_t length, DWORD* expandedSize);

enum class ExpandResult
{
    Ok,
    SourceFailed,       // the compressed file does not open or is no SZDD file
    DestinationFailed,  // the new file does not open, a write fails or the data is cut short
};

// Expands the compressed file `source` into the file `destination` (created anew or
// overwritten) with the LZ expansion functions. The whole expanded size of the header must
// arrive; the destination is flushed to disk before success is reported.
ExpandResult ExpandSzddFile(const std::string& source, const std::string& destination);
