// The module's requests to the update server over WinINet. Every request bypasses the local
// cache in both directions and follows no redirection, so that program files come only from
// the configured address; a response counts only with the status 200 and a Content-Length
// that is a decimal number within the limit of its kind. Every WinINet call runs on the run's
// network thread (NetworkWorker.h): connecting, sending and receiving each fail when they make
// no progress within the run's time-out, and the user's Cancel ends a transfer at once. The
// handles of a request are closed without anyone waiting for the close, so that content nobody
// reads (a response refused for its headers) holds up neither the window nor the rest of the
// run; the transfer ends with the close, or at the latest with the module.
#pragma once

#include "Update/NVXUpdate/NetworkWorker.h"
#include "Update/NVXUpdate/UpdateView.h"

#include <windows.h>
#include <wininet.h>
#include <memory>
#include <string>

// Limits of a response's Content-Length: the list of names, and one compressed program file.
const long long UPDATE_LIST_MAX_LENGTH = 1024 * 1024;
const long long UPDATE_FILE_MAX_LENGTH = 256LL * 1024 * 1024;

// Bytes of one read from the server.
const DWORD UPDATE_CHUNK_SIZE = 1024;

// A connection, a request or a read that has not come back after this long fails.
const DWORD UPDATE_NETWORK_TIMEOUT_MS = 30000;

// The internet handle of one run and the thread its calls run on; the handle is closed with
// the object, once that thread is free, without waiting for the close.
class CUpdateConnection
{
public:
    CUpdateConnection(CUpdateView& view, DWORD timeoutMs);
    ~CUpdateConnection();
    CUpdateConnection(const CUpdateConnection&) = delete;
    CUpdateConnection& operator=(const CUpdateConnection&) = delete;

    // The system's proxy settings apply; WinINet's own connect, send and receive time-outs are
    // set to the run's time-out as well. False when WinINet gives no handle.
    bool Open(const std::string& agent);
    HINTERNET Handle() const;
    CNetworkWorker& Worker() { return m_worker; }

private:
    struct Slot;
    CNetworkWorker m_worker;
    std::shared_ptr<Slot> m_slot;
};

// The Content-Length text as a number: 0 up to `limit`, digits only; -1 for anything else
// (missing, negative, signed, too large, not a number).
long long ParseContentLength(const char* text, long long limit);

enum class HeadResult
{
    Ok,          // status 200 with a valid Content-Length in `length`
    NotOpened,   // the request did not open
    Refused,     // another status, or no valid Content-Length
    TimedOut,    // the server did not answer in time
    Cancelled,   // the user stopped the update
};

// Asks for the headers only (HEAD), so that no content is transferred, and reads the status
// and the Content-Length. A server that refuses HEAD (405, 501) or answers it without a
// Content-Length is asked with a GET instead, closed after its headers with no content read;
// the same limit applies.
HeadResult QueryContentLength(CUpdateConnection& connection, const std::string& url, long long limit,
                              long long& length);

// The memory target of a download: `expectedSize` bytes and a 0 after them.
struct DownloadBuffer
{
    std::string bytes;
};

// One download of a run (list into memory, or a compressed file into `targetPath`).
struct DownloadRequest
{
    std::string url;
    long long expectedSize = 0;
    DownloadBuffer* memory = nullptr;   // memory target, or
    std::string targetPath;             // file target (created anew)
    bool requireSzdd = false;           // the content must be a file of the SZDD format
};

// Downloads `expectedSize` bytes in chunks of at most 1024 bytes, moving the progress bar by the
// running byte counter; the window goes on answering during every call. Returns true on success.
// On failure `errorFlag` tells whether the caller reports it as a read error: set for a refused
// response (status, a length that differs from `expectedSize`, content that is no SZDD file),
// for content that ends early or fails to read, and for a server that stops answering; clear
// when the request did not open, the expected size is 0, the user cancelled, or the target file
// could not be written (the download has shown its own message then). `targetCreated` tells
// whether the target file was created.
bool DownloadUrl(CUpdateConnection& connection, CUpdateView& view, const DownloadRequest& request, bool& errorFlag,
                 int& byteCounter, bool& targetCreated);
