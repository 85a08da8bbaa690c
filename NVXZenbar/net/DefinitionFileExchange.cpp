#include "NVXZenbar/net/SearchRequest.h"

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

// The answer is written into a new file beside the output and replaces the output only once it
// has arrived whole, so a failed exchange leaves the previous output as it was.
class PendingOutput
{
public:
    explicit PendingOutput(const char* outputFile) : m_Output(outputFile), m_File(INVALID_HANDLE_VALUE)
    {
        std::string folder = m_Output;
        size_t slash = folder.find_last_of("\\/");
        folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
        if (folder.empty() || folder.back() == ':')
            folder += "\\";
        char temp[MAX_PATH];
        if (!GetTempFileNameA(folder.c_str(), "zdf", 0, temp))
            return;
        m_Temp = temp;
        m_File = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    }

    ~PendingOutput()
    {
        if (m_File != INVALID_HANDLE_VALUE)
            CloseHandle(m_File);
        if (!m_Temp.empty())
            DeleteFileA(m_Temp.c_str());
    }

    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    bool IsOpen() const { return m_File != INVALID_HANDLE_VALUE; }

    bool Write(const void* data, DWORD size)
    {
        DWORD written = 0;
        return WriteFile(m_File, data, size, &written, nullptr) && written == size;
    }

    // Puts the complete answer in the output's place.
    bool Commit()
    {
        if (!CloseHandle(m_File))
        {
            m_File = INVALID_HANDLE_VALUE;
            return false;
        }
        m_File = INVALID_HANDLE_VALUE;
        if (!MoveFileExA(m_Temp.c_str(), m_Output.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return false;
        m_Temp.clear();
        return true;
    }

private:
    std::string m_Output;
    std::string m_Temp;
    HANDLE m_File;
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
    PendingOutput output(outputFile);
    if (!output.IsOpen())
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
        if (!output.Write(chunk, DWORD(take)))
            return 0;
        received += take;
    }
    return output.Commit() ? 1 : 0;
}
