// A small SZDD compressor for the tests: the 14-byte header and the LZSS data that the Windows
// LZ expansion functions read (a 4096-byte window filled with spaces, writing from offset
// 4080; a flag byte for every eight items, bit set = literal byte, bit clear = two bytes of
// window position and length 3 to 18).
#pragma once

#include <string>

namespace update {

// `lastChar`: the last character of the expanded file's name, which the compressed name
// replaces by "_".
std::string CompressSzdd(const std::string& data, char lastChar = 0);

}  // namespace update
