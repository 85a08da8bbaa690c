// updateserver.exe <files folder> <state name> <owner process id> <refused name> <size> head|nohead
// The update server of the tests as a program (UpdateServerProcess.h): serves every file below
// the folder under "/update/", answers the GET of the refused name with a generated body of
// <size> bytes, counts that body in the shared block, and runs until the owner process ends.
#include "updateserver/UpdateServer.h"
#include "updateserver/UpdateServerProcess.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// Every file below `folder`, by its name relative to `root`.
void ServeFolder(update::UpdateServer& server, const std::string& root, const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((root + folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ServeFolder(server, root, folder + name + "\\");
        else
            server.ServeFile(folder + name, ReadWholeFile(root + folder + name));
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7)
        return 2;
    std::string root = argv[1];
    if (!root.empty() && root.back() != '\\')
        root += '\\';
    const std::string stateName = argv[2];
    HANDLE owner = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(strtoul(argv[3], nullptr, 10)));
    const std::string refusedName = argv[4];
    const unsigned long long refusedSize = strtoull(argv[5], nullptr, 10);
    const bool head = std::string(argv[6]) == "head";

    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, stateName.c_str());
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, update::UpdateServerReadyName(stateName).c_str());
    if (!owner || !mapping || !ready)
        return 3;
    auto* state = static_cast<update::UPDATESERVERSTATE*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!state)
        return 3;

    update::UpdateServer server;
    ServeFolder(server, root, "");
    std::string refusedPath = "/update/" + refusedName;
    for (char& c : refusedPath)
        if (c == '\\')
            c = '/';
    if (head) {
        server.ServeSequence(refusedName, {update::Ok(ReadWholeFile(root + refusedName)),
                                           update::GeneratedBody(refusedSize)});
    } else {
        update::Response methodNotAllowed = update::Ok("");
        methodNotAllowed.status = 405;
        server.ServeHead(refusedName, methodNotAllowed);
        server.Serve(refusedName, update::GeneratedBody(refusedSize));
    }
    server.ObserveBody([&](const std::string& path, unsigned long long total) {
        if (path == refusedPath)
            InterlockedExchange64(&state->refusedBodyBytes, static_cast<LONG64>(total));
    });
    InterlockedExchange(&state->port, server.Port());
    SetEvent(ready);
    WaitForSingleObject(owner, INFINITE);
    // The transfers end with the process; the server's destructor would wait for them.
    ExitProcess(0);
}
