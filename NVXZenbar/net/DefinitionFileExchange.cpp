#include "NVXZenbar/net/SearchRequest.h"

#include "filelib/FileReplace.h"

#include <windows.h>
#include <climits>
#include <string>

namespace {

// Owns an open file handle.
class FileHandle
{
public:
    explicit FileHandle(HANDLE handle) : m_Handle(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsOpen() const { return m_Handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_Handle; }
    void Close()
    {
        if (IsOpen())
            CloseHandle(m_Handle);
        m_Handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_Handle;
};

}  // namespace

int CSearchRequest::ExchangeFile(const char* inputFile, const char* outputFile)
{
    FileHandle input(CreateFileA(inputFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!input.IsOpen())
        return 0;
    LARGE_INTEGER inputSize;
    if (!GetFileSizeEx(input.Get(), &inputSize) || inputSize.QuadPart > INT32_MAX)
        return 0;   // the length field is a signed 32-bit long
    // The answer goes through the file layer's atomic writer and replaces the output only once
    // it has arrived whole, so a failed or killed exchange leaves the previous output as it was.
    filelib::CFileReplacement output;
    if (!output.Begin(outputFile))
        return 0;

    // The input is sent unchanged: its length, then its content in blocks of 4092 bytes.
    const int32_t length = static_cast<int32_t>(inputSize.QuadPart);
    Out().writeLong(length);
    writeBlock();
    char chunk[CDataStream::kMaxPayload];
    for (int32_t sent = 0; sent < length;)
    {
        DWORD want = DWORD(length - sent < int32_t(sizeof chunk) ? length - sent : int32_t(sizeof chunk));
        DWORD got = 0;
        if (!ReadFile(input.Get(), chunk, want, &got, nullptr) || got != want)
            throw new CIOException("ExchangeFile read input");
        Out().writeBlob(chunk, int(got));
        writeBlock();
        sent += int32_t(got);
    }
    input.Close();

    // The answer: its length M, then blocks of content until M bytes have arrived. An answer
    // without its length, or one that ends before M bytes, is a failure.
    if (!readBlock())
        throw new CIOException("ExchangeFile Size");
    const int32_t answerLength = In().readLong();
    if (answerLength < 0)
        throw new CIOException("ExchangeFile Size");
    int32_t received = 0;
    while (received < answerLength)
    {
        if (!IsRunning())
            return 0;
        if (!readBlock())
            throw new CIOException("ExchangeFile Data");
        // Each block contributes the bytes it carries, up to what is still missing.
        int32_t carried = In().GetSize();
        int32_t take = answerLength - received < carried ? answerLength - received : carried;
        In().readBlob(chunk, take);
        if (!output.Write(chunk, size_t(take)))
            return 0;
        received += take;
    }
    if (!output.Commit())
        return 0;
    // A single file the user asked for: to the disk now rather than with a later batch.
    filelib::FlushReplacedFiles();
    return 1;
}
