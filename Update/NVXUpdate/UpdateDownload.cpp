/*
 * Talks to the update server through WinINet, with every WinINet call handed to the connection's
 * network worker and its results left in a shared slot that the calling thread reads once the call
 * reports Done. CUpdateConnection holds the internet handle and must be opened first. Each
 * CRequest makes a connect handle and a request handle from it, and its destructor queues their
 * close on the same worker, so the connection must outlive every request. QueryContentLength gets
 * a file's length with HEAD, falling back to a GET's headers. DownloadUrl then does a GET, insists
 * on exactly that length, and copies the content chunk by chunk into memory or a file, checking
 * the first 14 bytes for an SZDD header when asked.
 */
#include "Update/NVXUpdate/UpdateDownload.h"

#include "Update/NVXUpdate/SzddFile.h"
#include "Update/NVXUpdate/UpdateTexts.h"
#include "Update/NVXUpdate/resource.h"

#include <cstring>

namespace
{

// CRequest::Open adds INTERNET_FLAG_SECURE to these for https addresses.
const DWORD REQUEST_FLAGS = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_RELOAD |
                            INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_UI;

// The parts of an address that a request is made of.
struct UrlParts
{
    std::string host;
    INTERNET_PORT port = 0;
    std::string path;  // with the query, if any
    bool secure = false;
};

// Any scheme but http or https, an empty host, or a part too long for its buffer (255 or 2047
// characters) makes the call fail, and the address is refused.
bool CrackUrl(const std::string& url, UrlParts& parts)
{
    char host[256] = {};
    char path[2048] = {};
    char extra[2048] = {};
    URL_COMPONENTSA components = {};
    components.dwStructSize = sizeof(components);
    components.lpszHostName = host;
    components.dwHostNameLength = sizeof(host);
    components.lpszUrlPath = path;
    components.dwUrlPathLength = sizeof(path);
    components.lpszExtraInfo = extra;
    components.dwExtraInfoLength = sizeof(extra);
    // Flags 0: the parts are copied as written, without escaping or decoding.
    if (!InternetCrackUrlA(url.c_str(), 0, 0, &components) || !host[0])
        return false;
    if (components.nScheme != INTERNET_SCHEME_HTTP && components.nScheme != INTERNET_SCHEME_HTTPS)
        return false;
    parts.host = host;
    parts.port = components.nPort;
    parts.secure = components.nScheme == INTERNET_SCHEME_HTTPS;
    parts.path = std::string(path) + extra;
    // A backslash of a listed name goes out as the slash of a folder on the server, as
    // WinINet's own address handling sends it.
    for (char& c : parts.path)
        if (c == '\\')
            c = '/';
    return true;
}

// What one request's calls leave for the window's thread to read once they are done.
struct RequestSlot
{
    // Written by lambdas on the network thread and read by the calling thread after Run returns.
    // The slot is held by shared_ptr, so the close queued by ~CRequest still finds the handles
    // after the CRequest is gone.
    HINTERNET connect = nullptr;
    HINTERNET request = nullptr;
    // True only once HttpSendRequestA succeeded; the status and the length may still be missing
    // then.
    bool sent = false;
    // Stays 0 when the status query fails, and 0 never equals HTTP_STATUS_OK, so such a response
    // is refused.
    DWORD status = 0;
    bool hasLength = false;
    char lengthText[64] = {};
    char chunk[UPDATE_CHUNK_SIZE] = {};
    DWORD read = 0;
    bool readOk = false;
};

// A request to the update server; its handles are closed with the object, by a close that
// nobody waits for (CNetworkWorker::RunWhenFree): content nobody read (a response refused for
// its headers) does not hold up the run or the window.
class CRequest
{
public:
    // Keeps a reference to the connection's worker, so the connection must outlive the request.
    explicit CRequest(CUpdateConnection& connection)
        : m_worker(connection.Worker()), m_internet(connection.Handle()), m_slot(std::make_shared<RequestSlot>())
    {
    }
    ~CRequest()
    {
        // The slot is copied into the queued close so that it outlives this object. The request
        // handle is closed before the connect handle it was made from.
        std::shared_ptr<RequestSlot> slot = m_slot;
        m_worker.RunWhenFree([slot] {
            if (slot->request)
                InternetCloseHandle(slot->request);
            if (slot->connect)
                InternetCloseHandle(slot->connect);
        });
    }
    CRequest(const CRequest&) = delete;
    CRequest& operator=(const CRequest&) = delete;

    // Sends the request and waits for the response's headers.
    CallResult Open(const char* verb, const std::string& url)
    {
        UrlParts parts;
        // An address that does not parse returns Done with `sent` false, which the callers see as
        // not opened: HeadResult::NotOpened, or false from DownloadUrl.
        if (!CrackUrl(url, parts))
            return CallResult::Done;
        std::shared_ptr<RequestSlot> slot = m_slot;
        HINTERNET internet = m_internet;
        std::string method = verb;
        // The lambda takes copies of the parts and the verb, so nothing it uses lives in this
        // frame, which may be gone when the wait ends early.
        return m_worker.Run([slot, internet, parts, method] {
            slot->connect = InternetConnectA(internet, parts.host.c_str(), parts.port, nullptr, nullptr,
                                             INTERNET_SERVICE_HTTP, 0, 0);
            if (!slot->connect)
                return;
            slot->request = HttpOpenRequestA(slot->connect, method.c_str(), parts.path.c_str(), nullptr, nullptr,
                                             nullptr, REQUEST_FLAGS | (parts.secure ? INTERNET_FLAG_SECURE : 0), 0);
            if (!slot->request)
                return;
            if (!HttpSendRequestA(slot->request, nullptr, 0, nullptr, 0))
                return;
            slot->sent = true;
            DWORD status = 0;
            DWORD size = sizeof(status);
            if (HttpQueryInfoA(slot->request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
                slot->status = status;
            // 63 leaves room for the terminator; a Content-Length text longer than that fails the
            // query, and the response counts as having no length.
            DWORD textSize = sizeof(slot->lengthText) - 1;
            slot->hasLength =
                HttpQueryInfoA(slot->request, HTTP_QUERY_CONTENT_LENGTH, slot->lengthText, &textSize, nullptr) != FALSE;
            // On failure the size may hold the needed size instead, so the index is clamped to 63
            // to stay inside the buffer.
            slot->lengthText[textSize < sizeof(slot->lengthText) ? textSize : sizeof(slot->lengthText) - 1] = 0;
        });
    }

    bool Opened() const { return m_slot->sent; }
    DWORD Status() const { return m_slot->status; }
    bool StatusIsOk() const { return m_slot->status == HTTP_STATUS_OK; }
    bool HasLength() const { return m_slot->hasLength; }
    // -1 when missing or invalid.
    long long ContentLength(long long limit) const
    {
        return m_slot->hasLength ? ParseContentLength(m_slot->lengthText, limit) : -1;
    }

    // Reads up to `wanted` bytes (at most one chunk) as soon as any have arrived, so that a
    // slow server still counts as making progress. `read` is 0 at the end of the content.
    CallResult Read(DWORD wanted, bool& ok, DWORD& read)
    {
        std::shared_ptr<RequestSlot> slot = m_slot;
        // InternetQueryDataAvailable waits until some content has arrived, and then at most
        // min(available, wanted) bytes are read. With 300 bytes arrived and 1024 wanted, 300 come
        // back. Available 0 leaves `read` at 0, the end of the content.
        CallResult result = m_worker.Run([slot, wanted] {
            DWORD available = 0;
            slot->read = 0;
            slot->readOk = InternetQueryDataAvailable(slot->request, &available, 0, 0) != FALSE;
            if (slot->readOk && available > 0)
                slot->readOk = InternetReadFile(slot->request, slot->chunk, available < wanted ? available : wanted,
                                                &slot->read) != FALSE;
        });
        // These hold a finished call's values only when the result is Done, so the caller must
        // check the CallResult first.
        ok = m_slot->readOk;
        read = m_slot->read;
        return result;
    }
    const char* Chunk() const { return m_slot->chunk; }

private:
    CNetworkWorker& m_worker;
    HINTERNET m_internet;
    std::shared_ptr<RequestSlot> m_slot;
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
        // Sharing 0 keeps other handles off the file while it is written; CREATE_ALWAYS empties an
        // existing file.
        m_hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return m_hFile != INVALID_HANDLE_VALUE;
    }
    bool Write(const char* bytes, DWORD count)
    {
        DWORD written = 0;
        // A short write counts as a failure.
        return WriteFile(m_hFile, bytes, count, &written, nullptr) && written == count;
    }
    void Close()
    {
        // A second Close does nothing, so DownloadUrl's explicit Close and the destructor both
        // work.
        if (m_hFile != INVALID_HANDLE_VALUE)
            CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_hFile;
};

}  // namespace

struct CUpdateConnection::Slot
{
    // Behind a shared_ptr so that the close queued by the destructor can still reach the handle
    // after the connection object is gone.
    HINTERNET internet = nullptr;
};

CUpdateConnection::CUpdateConnection(CUpdateView& view, DWORD timeoutMs)
    : m_worker(view, timeoutMs), m_slot(std::make_shared<Slot>())
{
}

CUpdateConnection::~CUpdateConnection()
{
    std::shared_ptr<Slot> slot = m_slot;
    m_worker.RunWhenFree([slot] {
        if (slot->internet)
            InternetCloseHandle(slot->internet);
    });
}

bool CUpdateConnection::Open(const std::string& agent)
{
    std::shared_ptr<Slot> slot = m_slot;
    DWORD timeout = m_worker.TimeoutMs();
    CallResult result = m_worker.Run([slot, agent, timeout] {
        slot->internet = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (!slot->internet)
            return;
        // The same time-out goes to connect, send and receive; the results of InternetSetOptionA
        // are ignored, so a failing option still leaves an open connection.
        DWORD value = timeout;
        InternetSetOptionA(slot->internet, INTERNET_OPTION_CONNECT_TIMEOUT, &value, sizeof(value));
        InternetSetOptionA(slot->internet, INTERNET_OPTION_SEND_TIMEOUT, &value, sizeof(value));
        InternetSetOptionA(slot->internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof(value));
    });
    // A timed-out or cancelled Open reports false even if a handle arrives in the slot later.
    return result == CallResult::Done && m_slot->internet != nullptr;
}

HINTERNET CUpdateConnection::Handle() const
{
    return m_slot->internet;
}

long long ParseContentLength(const char* text, long long limit)
{
    // At most 18 digits, so value * 10 + digit can never overflow a long long, because 18 nines
    // stay below 10^18. Leading zeros pass: "0042" gives 42.
    if (!text || !*text || strlen(text) > 18)
        return -1;
    long long value = 0;
    for (const char* p = text; *p; ++p)
    {
        if (*p < '0' || *p > '9')
            return -1;
        value = value * 10 + (*p - '0');
    }
    // With limit 1048576, "1048576" gives 1048576 and "1048577" gives -1.
    return value <= limit ? value : -1;
}

namespace
{

HeadResult AskForLength(CUpdateConnection& connection, const char* verb, const std::string& url, long long limit,
                        long long& length, bool& noUsableLength)
{
    CRequest request(connection);
    switch (request.Open(verb, url))
    {
    case CallResult::Cancelled:
        return HeadResult::Cancelled;
    case CallResult::TimedOut:
        return HeadResult::TimedOut;
    case CallResult::Done:
        break;
    }
    if (!request.Opened())
        return HeadResult::NotOpened;
    // True for 405 or 501, or for a 200 without a Content-Length header. A 200 whose header holds
    // no valid number ("12a", or a number over the limit) is Refused with this false, so no GET
    // follows.
    noUsableLength = request.Status() == HTTP_STATUS_BAD_METHOD || request.Status() == HTTP_STATUS_NOT_SUPPORTED ||
                     (request.StatusIsOk() && !request.HasLength());
    if (!request.StatusIsOk())
        return HeadResult::Refused;
    length = request.ContentLength(limit);
    return length >= 0 ? HeadResult::Ok : HeadResult::Refused;
}

}  // namespace

HeadResult QueryContentLength(CUpdateConnection& connection, const std::string& url, long long limit,
                              long long& length)
{
    bool noUsableLength = false;
    HeadResult head = AskForLength(connection, "HEAD", url, limit, length, noUsableLength);
    // Ok, NotOpened, TimedOut and Cancelled, and refusals for another status or a bad length, come
    // back from the HEAD unchanged.
    if (head != HeadResult::Refused || !noUsableLength)
        return head;
    // A server that knows no HEAD, or answers it without a length: the headers of a GET tell
    // the length, and its request is closed before any content is read.
    return AskForLength(connection, "GET", url, limit, length, noUsableLength);
}

bool DownloadUrl(CUpdateConnection& connection, CUpdateView& view, const DownloadRequest& request, bool& errorFlag,
                 int& byteCounter, bool& targetCreated)
{
    // Both outputs are cleared first, so every early return leaves them false unless it sets them.
    errorFlag = false;
    targetCreated = false;
    CRequest response(connection);
    switch (response.Open("GET", request.url))
    {
    case CallResult::Cancelled:
        return false;
    case CallResult::TimedOut:
        errorFlag = true;
        return false;
    case CallResult::Done:
        break;
    }
    if (!response.Opened())
        return false;
    // Checked only after the request opened, so a zero size still costs one GET; this return
    // leaves errorFlag clear.
    if (request.expectedSize <= 0)
        return false;
    // The content must be the one whose size the size pass found, and a success.
    if (!response.StatusIsOk() || response.ContentLength(request.expectedSize) != request.expectedSize)
    {
        // ContentLength takes expectedSize as its limit, so a larger length gives -1 and a smaller
        // one a different number; both are refused.
        errorFlag = true;
        return false;
    }

    bool toMemory = request.memory != nullptr;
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
        // Never asks for more than is still missing. For expectedSize 2500 the asks are 1024, 1024
        // and 452 when each read returns all it asked for, so the memory copy never goes past
        // expectedSize bytes.
        DWORD wanted = missing < UPDATE_CHUNK_SIZE ? static_cast<DWORD>(missing) : UPDATE_CHUNK_SIZE;
        bool ok = false;
        DWORD read = 0;
        CallResult call = response.Read(wanted, ok, read);
        if (call == CallResult::Cancelled)
        {
            result = false;
            break;
        }
        // A read of 0 bytes means the server ended the content before expectedSize bytes arrived.
        if (call == CallResult::TimedOut || !ok || read == 0)
        {
            errorFlag = true;
            result = false;
            break;
        }
        const char* bytes = response.Chunk();
        // The first 14 bytes may come over several reads: after 10 bytes, the next read adds 4 at
        // head+10, and later reads add none.
        if (received < static_cast<long long>(SZDD_HEADER_SIZE))
        {
            size_t count = SZDD_HEADER_SIZE - static_cast<size_t>(received);
            memcpy(head + received, bytes, read < count ? read : count);
        }
        if (toMemory)
            memcpy(&request.memory->bytes[static_cast<size_t>(received)], bytes, read);
        received += read;
        // Counted before the write, so a failed write's bytes are already in the counter.
        byteCounter += static_cast<int>(read);
        if (!toMemory && !file.Write(bytes, read))
        {
            view.ShowError(request.targetPath + UpdateText(IDS_ERROR_WRITING));
            errorFlag = false;
            result = false;
            break;
        }
        view.SetProgressPos(byteCounter);
        view.PumpMessages();
        // Set after each chunk, while every break sets it false, so it ends true only when all
        // expectedSize bytes arrived.
        result = true;
    }
    // The handle is released here, on success and failure alike; a partly written file is not
    // removed, and targetCreated tells the caller that it exists.
    file.Close();

    // The received count is the length given to the check, so content shorter than 14 bytes is
    // never taken as SZDD.
    if (result && request.requireSzdd && !IsSzddHeader(reinterpret_cast<const unsigned char*>(head),
                                                       static_cast<size_t>(received), nullptr))
    {
        errorFlag = true;
        result = false;
    }
    return result;
}
