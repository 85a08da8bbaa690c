#include "Update/NVXUpdate/SzddFile.h"

#include <lzexpand.h>
#include <cstring>

namespace
{

const unsigned char SZDD_MAGIC[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};

bool ReadHeader(HANDLE file, DWORD* expandedSize)
{
    unsigned char header[SZDD_HEADER_SIZE] = {};
    DWORD read = 0;
    if (!ReadFile(file, header, sizeof(header), &read, nullptr))
        return false;
    if (!IsSzddHeader(header, read, expandedSize))
        return false;
    return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0;
}

}  // namespace

bool IsSzddHeader(const unsigned char* bytes, size_t length, DWORD* expandedSize)
{
    if (!bytes || length < SZDD_HEADER_SIZE || memcmp(bytes, SZDD_MAGIC, sizeof(SZDD_MAGIC)) != 0 || bytes[8] != 'A')
        return false;
    if (expandedSize)
        *expandedSize = bytes[10] | (bytes[11] << 8) | (bytes[12] << 16) | (static_cast<DWORD>(bytes[13]) << 24);
    return true;
}

ExpandResult ExpandSzddFile(const std::string& source, const std::string& destination)
{
    // The files are opened here rather than with LZOpenFile, whose OFSTRUCT holds paths of at
    // most 127 characters; LZInit takes over a handle of any path. Other readers may go on
    // reading the source, as they may with LZOpenFile's OF_READ.
    HANDLE sourceFile =
        CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (sourceFile == INVALID_HANDLE_VALUE)
        return ExpandResult::SourceFailed;
    DWORD expandedSize = 0;
    if (!ReadHeader(sourceFile, &expandedSize))
    {
        CloseHandle(sourceFile);
        return ExpandResult::SourceFailed;
    }

    HANDLE destinationFile =
        CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (destinationFile == INVALID_HANDLE_VALUE)
    {
        CloseHandle(sourceFile);
        return ExpandResult::DestinationFailed;
    }

    INT compressed = LZInit(static_cast<HFILE>(reinterpret_cast<INT_PTR>(sourceFile)));
    if (compressed < 0)
    {
        CloseHandle(sourceFile);
        CloseHandle(destinationFile);
        return ExpandResult::SourceFailed;
    }
    LONG copied = LZCopy(compressed, static_cast<HFILE>(reinterpret_cast<INT_PTR>(destinationFile)));
    // LZClose closes the source handle that LZInit took over.
    LZClose(compressed);

    bool complete = copied >= 0 && static_cast<DWORD>(copied) == expandedSize && FlushFileBuffers(destinationFile);
    CloseHandle(destinationFile);
    return complete ? ExpandResult::Ok : ExpandResult::DestinationFailed;
}
