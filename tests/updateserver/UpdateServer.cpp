/*
 * Runs a loopback HTTP server for tests. An accept thread starts one thread per connection, and
 * each of those reads the request head, takes an answer from the per-path scripts under m_mutex,
 * writes the headers and then sends the body the way the Response asks: all at once, generated,
 * cut off by a stall, or one byte at a time. Scripts, request logs, served positions and per-path
 * body counts all live behind m_mutex. The events m_release, m_stalled and m_quiet let tests end
 * stalls, wait for one to begin, and wait until no answer is in progress. Each Answer call is
 * paired with an AnswerSent call, so the in-progress count returns to zero.
 */
#include "updateserver/UpdateServer.h"

#include <ws2tcpip.h>

#include <cstring>
#include <stdexcept>

namespace update {
namespace {

// Scripts and counts are keyed by this prefix plus the test's name, so "zelk.ex_" is stored as
// "/update/zelk.ex_".
const char* const FOLDER = "/update/";

// WinINet sends a backslash of a name as a slash; scripts may use either.
std::string WithSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    // Unknown codes still get a reason phrase, so the status line keeps its three parts.
    default: return "Status";
    }
}

// The bytes that went out before the client closed (a request whose content it does not read).
size_t SendAll(SOCKET socket, const char* bytes, size_t count)
{
    // Stops at the first send that returns 0 or an error and returns the count so far, so callers
    // compare it with what they asked for.
    size_t sent = 0;
    while (sent < count) {
        int chunk = send(socket, bytes + sent, static_cast<int>(count - sent), 0);
        if (chunk <= 0)
            break;
        sent += static_cast<size_t>(chunk);
    }
    return sent;
}

}  // namespace

Response Ok(const std::string& body)
{
    Response response;
    response.body = body;
    return response;
}

Response NotFound()
{
    Response response;
    response.status = 404;
    response.body = "<html><body>not found</body></html>";
    return response;
}

Response WithLengthText(const std::string& body, const std::string& lengthText)
{
    Response response;
    response.body = body;
    response.length = Response::Text;
    response.lengthText = lengthText;
    return response;
}

Response WithoutLength(const std::string& body)
{
    Response response;
    response.body = body;
    response.length = Response::Missing;
    return response;
}

Response StallBeforeHeaders()
{
    Response response;
    response.delivery = Response::StallBeforeHeaders;
    return response;
}

Response StallAfter(const std::string& body, size_t bytes)
{
    Response response = Ok(body);
    response.delivery = Response::StallAfterBytes;
    response.stallAfter = bytes;
    return response;
}

Response Dripping(const std::string& body, unsigned intervalMs)
{
    Response response = Ok(body);
    response.delivery = Response::Drip;
    response.dripIntervalMs = intervalMs;
    return response;
}

Response GeneratedBody(unsigned long long size)
{
    Response response;
    response.generatedSize = size;
    return response;
}

// Port 0 lets the system pick a free port, which getsockname reads back. m_release and m_stalled
// are manual-reset and start unsignalled. m_quiet is manual-reset and starts signalled because no
// answer is in progress yet.
UpdateServer::UpdateServer()
    : m_listener(INVALID_SOCKET), m_port(0), m_stopping(false), m_release(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_stalled(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_activeStalls(0),
      m_quiet(CreateEventA(nullptr, TRUE, TRUE, nullptr)), m_sending(0)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw std::runtime_error("WSAStartup failed");
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (m_listener == INVALID_SOCKET || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 16) != 0)
        throw std::runtime_error("update server: cannot listen on 127.0.0.1");
    int size = sizeof(address);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

UpdateServer::~UpdateServer()
{
    // The order matters. m_stopping and m_release end running stalls, drips and generated bodies.
    // Closing the listener makes accept fail so the accept thread returns, and only after that
    // join is m_connections final.
    m_stopping = true;
    SetEvent(m_release);
    closesocket(m_listener);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The threads are swapped out under the lock but joined after it is released, since
        // handlers take m_mutex in Answer and CountBody and would deadlock against a join made
        // under the lock.
        connections.swap(m_connections);
    }
    for (std::thread& connection : connections)
        if (connection.joinable())
            connection.join();
    CloseHandle(m_release);
    CloseHandle(m_stalled);
    CloseHandle(m_quiet);
    WSACleanup();
}

std::string UpdateServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + FOLDER;
}

void UpdateServer::Serve(const std::string& name, const Response& response)
{
    ServeSequence(name, {response});
}

void UpdateServer::ServeSequence(const std::string& name, const std::vector<Response>& responses)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces any earlier sequence for the path and restarts it from its first answer.
    m_scripts[WithSlashes(FOLDER + name)] = responses;
    m_served[WithSlashes(FOLDER + name)] = 0;
}

void UpdateServer::ServeHead(const std::string& name, const Response& response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // HEAD answers are kept apart and do not advance the GET sequence.
    m_headScripts[WithSlashes(FOLDER + name)] = response;
}

bool UpdateServer::WaitUntilNothingIsSent(unsigned timeoutMs) const
{
    // m_quiet is signalled whenever no answer is in progress, including before the first request.
    return WaitForSingleObject(m_quiet, timeoutMs) == WAIT_OBJECT_0;
}

std::vector<std::string> UpdateServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<std::string> UpdateServer::RequestLines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requestLines;
}

unsigned long long UpdateServer::BodyBytesSent(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_bodyBytes.find(WithSlashes(FOLDER + name));
    return found == m_bodyBytes.end() ? 0 : found->second;
}

bool UpdateServer::WaitUntilStalled(unsigned timeoutMs) const
{
    // Only m_quiet is ever reset, so once any stall or drip has begun this returns true at once.
    return WaitForSingleObject(m_stalled, timeoutMs) == WAIT_OBJECT_0;
}

void UpdateServer::Stall(unsigned limitMs)
{
    // Blocks this connection's thread until m_release is set or limitMs passes. m_release stays
    // set, so stalls begun during shutdown return at once.
    ++m_activeStalls;
    SetEvent(m_stalled);
    WaitForSingleObject(m_release, limitMs);
    --m_activeStalls;
}

void UpdateServer::AnswerSent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Signals m_quiet when the last answer in progress has been written.
    if (--m_sending == 0)
        SetEvent(m_quiet);
}

void UpdateServer::CountBody(const std::string& path, size_t bytes)
{
    unsigned long long total = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        total = m_bodyBytes[path] += bytes;
    }
    // The total is taken under the lock, but the observer runs after the lock is released, so it
    // can call the locked accessors without deadlock.
    if (m_bodyObserver)
        m_bodyObserver(path, total);
}

int UpdateServer::RequestCount(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const std::string& request : m_requests)
        if (request == WithSlashes(FOLDER + name))
            ++count;
    return count;
}

void UpdateServer::AcceptLoop()
{
    while (!m_stopping) {
        SOCKET client = accept(m_listener, nullptr, nullptr);
        // accept fails once the destructor closes the listener, which ends the loop.
        if (client == INVALID_SOCKET)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The lock guards m_connections against the destructor's swap; each thread is kept so it
        // can be joined.
        m_connections.emplace_back([this, client] { HandleConnection(client); });
    }
}

Response UpdateServer::Answer(const std::string& method, std::string path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    path = WithSlashes(path);
    // Every answered request is logged, including malformed ones with an empty path.
    m_requests.push_back(path);
    m_requestLines.push_back(method + " " + path);
    // The first answer in progress resets m_quiet, so every call here must be followed by
    // AnswerSent.
    if (++m_sending == 1)
        ResetEvent(m_quiet);
    auto head = m_headScripts.find(path);
    if (method == "HEAD" && head != m_headScripts.end())
        return head->second;
    auto script = m_scripts.find(path);
    if (script == m_scripts.end() || script->second.empty())
        return NotFound();
    size_t& served = m_served[path];
    // Past the end, the last answer repeats: for a sequence of two, successive calls get indices
    // 0, 1, 1, 1.
    size_t index = served < script->second.size() ? served : script->second.size() - 1;
    ++served;
    return script->second[index];
}

void UpdateServer::HandleConnection(SOCKET client)
{
    std::string request;
    char buffer[2048];
    // Reads until the blank line ending the head, or until at least 65536 bytes arrive without
    // one; anything after the head is left unread.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        int got = recv(client, buffer, sizeof(buffer), 0);
        // A connection that closes or fails before the head ends gets no answer and never touches
        // the logs or m_sending.
        if (got <= 0) {
            closesocket(client);
            return;
        }
        request.append(buffer, static_cast<size_t>(got));
    }
    // "GET <path> HTTP/1.1" or "HEAD <path> HTTP/1.1"
    size_t first = request.find(' ');
    // A request line without two spaces yields an empty path, which matches no script because all
    // scripts start with "/update/", so it gets 404.
    size_t second = first == std::string::npos ? std::string::npos : request.find(' ', first + 1);
    std::string method = first == std::string::npos ? std::string() : request.substr(0, first);
    std::string path = second == std::string::npos ? std::string() : request.substr(first + 1, second - first - 1);

    // The observer runs on the connection thread, before the answer is chosen and without the
    // lock.
    if (m_requestObserver)
        m_requestObserver(method + " " + WithSlashes(path));
    Response response = Answer(method, path);
    if (response.delivery == Response::StallBeforeHeaders) {
        // Nothing is written at all: after the stall the connection closes without a status line.
        Stall(response.stallLimitMs);
        AnswerSent();
        closesocket(client);
        return;
    }
    // A nonzero generatedSize overrides body for both the Content-Length and the bytes sent.
    unsigned long long bodySize = response.generatedSize ? response.generatedSize : response.body.size();
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    if (response.length == Response::BodySize)
        head += "Content-Length: " + std::to_string(bodySize) + "\r\n";
    else if (response.length == Response::Text)
        head += "Content-Length: " + response.lengthText + "\r\n";
    head += "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";
    // The body goes out only if the whole head did, and never for HEAD, although Content-Length
    // still reports the body size.
    if (SendAll(client, head.data(), head.size()) == head.size() && method != "HEAD")
        SendBody(client, WithSlashes(path), response);
    AnswerSent();
    // AnswerSent comes before the drain, so WaitUntilNothingIsSent does not wait for the client to
    // close.
    shutdown(client, SD_SEND);
    // Lets the client read to the end before the connection goes.
    while (recv(client, buffer, sizeof(buffer), 0) > 0) {
    }
    closesocket(client);
}

void UpdateServer::SendBody(SOCKET client, const std::string& path, const Response& response)
{
    if (response.generatedSize) {
        // Generated bodies go out in 64 KiB chunks of 'g', so 150000 bytes are sent as 65536,
        // 65536 and 18928. Sending stops early on shutdown or a short send, after counting what
        // did go out.
        const std::string chunk(65536, 'g');
        unsigned long long left = response.generatedSize;
        while (left > 0 && !m_stopping) {
            size_t count = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
            size_t sent = SendAll(client, chunk.data(), count);
            CountBody(path, sent);
            if (sent < count)
                return;
            left -= count;
        }
        return;
    }
    const std::string& body = response.body;
    switch (response.delivery) {
    case Response::StallAfterBytes: {
        // Sends at most stallAfter bytes, then holds the connection until release or stallLimitMs.
        // The rest of the body is never sent, and the caller closes afterwards.
        size_t count = response.stallAfter < body.size() ? response.stallAfter : body.size();
        CountBody(path, SendAll(client, body.data(), count));
        Stall(response.stallLimitMs);
        return;
    }
    case Response::Drip:
        // Counts as a stall, so WaitUntilStalled returns once dripping begins. Each byte is
        // counted as it goes, and setting m_release ends the drip early.
        ++m_activeStalls;
        SetEvent(m_stalled);
        for (size_t i = 0; i < body.size(); ++i) {
            if (SendAll(client, body.data() + i, 1) != 1)
                break;
            CountBody(path, 1);
            if (WaitForSingleObject(m_release, response.dripIntervalMs) == WAIT_OBJECT_0)
                break;
        }
        --m_activeStalls;
        return;
    default:
        CountBody(path, SendAll(client, body.data(), body.size()));
        return;
    }
}

}  // namespace update
