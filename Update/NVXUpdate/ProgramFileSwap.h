// Puts newly expanded files in place of the program files they replace. Each previous file is
// kept under a temporary name beside it until the whole set is in place, and put back when a
// later file fails, so that a failed update leaves neither a mix of old and new program files
// nor a cut one.
#pragma once

#include <windows.h>
#include <functional>
#include <string>
#include <vector>

// A destination that is still open elsewhere (the client closing) is tried this often, with
// this pause after every failed attempt.
const int DESTINATION_ATTEMPTS = 20;
const DWORD DESTINATION_RETRY_PAUSE_MS = 500;

// A new file name beside `destination` (created empty by the system), or empty on failure.
std::string NewFileBeside(const std::string& destination, const char* prefix);

class CProgramFileSwap
{
public:
    // `pause` waits between the attempts on a busy destination.
    explicit CProgramFileSwap(std::function<void(DWORD)> pause);
    // Without Commit, every file replaced so far is put back.
    ~CProgramFileSwap();
    CProgramFileSwap(const CProgramFileSwap&) = delete;
    CProgramFileSwap& operator=(const CProgramFileSwap&) = delete;

    // Takes the destination once no other program holds it open (at most DESTINATION_ATTEMPTS
    // attempts), moves it aside and moves `newFile` into its place. False when the destination
    // stays busy or a move fails; the destination is then as it was.
    bool Replace(const std::string& destination, const std::string& newFile);
    // Every file is in place: the previous files are deleted.
    void Commit();
    // Puts every previous file back, the last replaced first, and removes files that are new.
    void Rollback();

private:
    struct Replaced
    {
        std::string destination;
        std::string previous;  // empty when the destination did not exist
    };

    // One attempt to take the destination; `previous` receives where it was moved.
    bool TryMoveAside(const std::string& destination, std::string& previous);

    std::function<void(DWORD)> m_pause;
    std::vector<Replaced> m_replaced;
    bool m_bCommitted;
};
