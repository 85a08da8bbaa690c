#include "Update/NVXUpdate/UpdateDownload.h"

#include "Update/NVXUpdate/SzddFile.h"
#include "Update/NVXUpdate/UpdateTexts.h"
#include "Update/NVXUpdate/resource.h"

#include <cstring>

namespace
{

const DWORD REQUEST_FLAGS = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                            INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_UI;

// A request handle, closed with the object.
class CRequest
{
public:
    CRequest(HINTERNET internet, const std::string& url)
        : m_hRequest(InternetOpenUrlA(internet, url.c_str(), nullptr, 0, REQUEST_FLAGS, 0))
    {
    }
    ~CRequest()
    {
        if (m_hRequest)
            InternetCloseHandle(m_hRequest);
    }
    CRequest(const CRequest&) = delete;
    CRequest& operator=(const CRequest&) = delete;

    HINTERNET Handle() const { return m_hRequest; }

    bool StatusIsOk() const
    {
        DWORD status = 0;
        DWORD size = sizeof(status);
        return HttpQueryInfoA(m_hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                              nullptr) &&
               status == HTTP_STATUS_OK;
    }

    // -1 when missing or invalid.
    long long ContentLength(long long limit) const
    {
        char text[64] = {};
        DWORD size = sizeof(text) - 1;
        if (!HttpQueryInfoA(m_hRequest, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr))
            return -1;
        text[size < sizeof(text) ? size : sizeof(text) - 1] = 0;
        return ParseContentLength(text, limit);
    }

private:
    HINTERNET m_hRequest;
};

// A target file, closed with the object.
class CTargetFile
{
public:
    CTargetFile() : m_hFile(INVALID_HANDLE_VALUE) {}
    ~CTargetFile() { Close(); }
    CTargetFile(const CTargetFile&) = delete;
    CTargetFile& operator=(const CTargetFile&) = delete;

    bool Create(const std::string& path)
    {
        m_hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return m_hFile != INVALID_HANDLE_VALUE;
    }
    bool Write(const char* bytes, DWORD count)
    {
        DWORD written = 0;
        return WriteFile(m_hFile, bytes, count, &written, nullptr) && written == count;
    }
    void Close()
    {
        if (m_hFile != INVALID_HANDLE_VALUE)
            CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_hFile;
};

}  // namespace

CUpdateConnection::CUpdateConnection() : m_hInternet(nullptr) {}

CUpdateConnection::~CUpdateConnection()
{
    if (m_hInternet)
        InternetCloseHandle(m_hInternet);
}

bool CUpdateConnection::Open(const std::string& agent)
{
    m_hInternet = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    return m_hInternet != nullptr;
}

long long ParseContentLength(const char* text, long long limit)
{
    if (!text || !*text || strlen(text) > 18)
        return -1;
    long long value = 0;
    for (const char* p = text; *p; ++p)
    {
        if (*p < '0' || *p > '9')
            return -1;
        value = value * 10 + (*p - '0');
    }
    return value <= limit ? value : -1;
}

HeadResult QueryContentLength(HINTERNET internet, const std::string& url, long long limit, long long& length)
{
    CRequest request(internet, url);
    if (!request.Handle())
        return HeadResult::NotOpened;
    if (!request.StatusIsOk())
        return HeadResult::Refused;
    length = request.ContentLength(limit);
    return length >= 0 ? HeadResult::Ok : HeadResult::Refused;
}

bool DownloadUrl(HINTERNET internet, CUpdateView& view, const DownloadRequest& request, bool& errorFlag,
                 int& byteCounter, bool& targetCreated)
{
    errorFlag = false;
    targetCreated = false;
    CRequest response(internet, request.url);
    if (!response.Handle())
        return false;
    if (request.expectedSize <= 0)
        return false;
    // The content must be the one whose size the size pass found, and a success.
    if (!response.StatusIsOk() || response.ContentLength(request.expectedSize) != request.expectedSize)
    {
        errorFlag = true;
        return false;
    }

    bool toMemory = request.memory != nullptr;
    char chunk[UPDATE_CHUNK_SIZE];
    if (toMemory)
        request.memory->bytes.assign(static_cast<size_t>(request.expectedSize) + 1, '\0');
    view.SetProgressPos(byteCounter);

    CTargetFile file;
    if (!toMemory)
    {
        if (!file.Create(request.targetPath))
        {
            view.ShowError(request.targetPath + UpdateText(IDS_ERROR_WRITING));
            return false;
        }
        targetCreated = true;
    }

    char head[SZDD_HEADER_SIZE] = {};
    long long received = 0;
    bool result = false;
    while (received < request.expectedSize)
    {
        long long missing = request.expectedSize - received;
        DWORD wanted = missing < UPDATE_CHUNK_SIZE ? static_cast<DWORD>(missing) : UPDATE_CHUNK_SIZE;
        char* into = toMemory ? &request.memory->bytes[static_cast<size_t>(received)] : chunk;
        DWORD read = 0;
        if (!InternetReadFile(response.Handle(), into, wanted, &read) || read == 0)
        {
            errorFlag = true;
            result = false;
            break;
        }
        if (received < static_cast<long long>(SZDD_HEADER_SIZE))
        {
            size_t count = SZDD_HEADER_SIZE - static_cast<size_t>(received);
            memcpy(head + received, into, read < count ? read : count);
        }
        received += read;
        byteCounter += static_cast<int>(read);
        if (!toMemory && !file.Write(chunk, read))
        {
            view.ShowError(request.targetPath + UpdateText(IDS_ERROR_WRITING));
            errorFlag = false;
            result = false;
            break;
        }
        view.SetProgressPos(byteCounter);
        view.PumpMessages();
        result = true;
    }
    file.Close();

    if (result && request.requireSzdd && !IsSzddHeader(reinterpret_cast<const unsigned char*>(head),
                                                       static_cast<size_t>(received), nullptr))
    {
        errorFlag = true;
        result = false;
    }
    return result;
}
