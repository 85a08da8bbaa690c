// A scriptable HTTP update server of our own for the tests. It listens on 127.0.0.1 at an
// ephemeral port, reads each GET request and answers it from a script: a status, a body and
// a Content-Length that is the body's size, a text of the test's choice (such as "-1") or
// missing. A path can be given a sequence of answers (the size pass and the download see
// different ones); the last answer of a sequence repeats. Paths without a script get "404 Not
// Found". Backslashes of paths count as slashes, as WinINet sends them. Every answer
// ends with "Connection: close" and the connection closes after it.
//
//   update::UpdateServer server;
//   server.ServeFile("fileszelk.txt", "zelk.exe\r\n");
//   server.ServeFile("zelk.ex_", CompressSzdd(bytes, 'e'));
//   settings point at server.BaseUrl()   // "http://127.0.0.1:<port>/update/"
#pragma once

#include <winsock2.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace update {

struct Response {
    int status = 200;
    std::string body;
    // How the Content-Length header is written.
    enum Length { BodySize, Text, Missing } length = BodySize;
    std::string lengthText;  // for Text
};

Response Ok(const std::string& body);
Response NotFound();
Response WithLengthText(const std::string& body, const std::string& lengthText);
Response WithoutLength(const std::string& body);

class UpdateServer {
public:
    UpdateServer();
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>/update/"
    std::string BaseUrl() const;

    // Scripts below the folder "/update/".
    void Serve(const std::string& name, const Response& response);
    void ServeSequence(const std::string& name, const std::vector<Response>& responses);
    void ServeFile(const std::string& name, const std::string& body) { Serve(name, Ok(body)); }

    // Requests that reached the server, as paths ("/update/fileszelk.txt"), in order.
    std::vector<std::string> Requests() const;
    int RequestCount(const std::string& name) const;

private:
    void AcceptLoop();
    void HandleConnection(SOCKET client);
    Response Answer(std::string path);

    SOCKET m_listener;
    int m_port;
    std::atomic<bool> m_stopping;
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::map<std::string, std::vector<Response>> m_scripts;
    std::map<std::string, size_t> m_served;
    std::vector<std::string> m_requests;
};

}  // namespace update
