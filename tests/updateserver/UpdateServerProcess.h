// The update server of the tests in a process of its own (the program updateserver.exe), for a
// test whose server must not share the process of the module: whatever the module does to the
// connections of its own process, the server's end is not among them. The program serves the
// files of a folder, and can answer one of them with a refusal known from its headers: a GET
// that announces a large generated body. It tells its port and the body bytes it sent for that
// name through a shared block, and ends when it is killed or when the process that started it
// ends.
//
//   UpdateServerProcess server(programPath, folderOfFiles, {"NVXZenbar.dl_", size, true});
//   settings point at server.BaseUrl(); server.RefusedBodyBytesSent() at any time
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace update {

// The block the program shares with the test.
struct UPDATESERVERSTATE {
    volatile LONG port;                 // 0 until the server listens
    LONG reserved;
    volatile LONG64 refusedBodyBytes;   // body bytes sent for the refused name, over all its answers
};
static_assert(sizeof(UPDATESERVERSTATE) == 16, "the block is shared as it is");

struct RefusedFile {
    std::string name;                   // below "/update/"
    unsigned long long announcedSize;   // the generated body of its GET
    bool head;                          // HEAD gets the file's own headers; else 405
};

class UpdateServerProcess {
public:
    // `filesFolder` holds the files to serve, by their names below "/update/" (subfolders for
    // names with a folder). The file of `refused.name` is the one HEAD describes.
    UpdateServerProcess(const std::string& programPath, const std::string& filesFolder, const RefusedFile& refused);
    // Kills the program.
    ~UpdateServerProcess();
    UpdateServerProcess(const UpdateServerProcess&) = delete;
    UpdateServerProcess& operator=(const UpdateServerProcess&) = delete;

    // Whether the program runs and listens.
    bool Started() const { return m_started; }
    std::string BaseUrl() const;
    unsigned long long RefusedBodyBytesSent() const;
    // Ends the program, and with it every transfer it was making; the count stays readable.
    void Kill();

private:
    HANDLE m_mapping;
    UPDATESERVERSTATE* m_state;
    PROCESS_INFORMATION m_process;
    bool m_started;
};

// The names of the block and of the event the program sets once it listens.
std::string UpdateServerStateName(DWORD ownerProcessId, unsigned serial);
std::string UpdateServerReadyName(const std::string& stateName);

}  // namespace update
