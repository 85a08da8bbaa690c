// Puts newly expanded files in place of the program files they replace. Each previous file is
// kept beside it (PreviousFileOf) until the whole set is in place, and put back when a later
// file fails, so that a failed update leaves neither a mix of old and new program files nor a
// cut one. The run's swap record (SwapRecord.h) lets the next start finish or undo a swap
// that was killed halfway.
#pragma once

#include <windows.h>
#include <functional>
#include <string>
#include <vector>

// A destination that is still open elsewhere (the client closing) is tried this often, with
// this pause after every failed attempt.
const int DESTINATION_ATTEMPTS = 20;
const DWORD DESTINATION_RETRY_PAUSE_MS = 500;

// Waits between the attempts on a busy destination; false when the user cancelled and the
// attempts are to stop.
typedef std::function<bool(DWORD)> RetryPause;

// Tries `step` until it succeeds, as often and with the same pauses as a busy destination.
bool RetryWhileBusy(const RetryPause& pause, const std::function<bool()>& step);
// Deletes the file, tried as often as a busy destination; true when it is gone.
bool DeleteWhenFree(const std::string& path, const RetryPause& pause);

enum class PlaceResult
{
    Placed,
    Failed,    // the destination stayed busy, or a move failed
    NotPlain,  // an entry on the way is no plain file of the program folder (FolderEntry.h)
};

// Takes the destination once no other program holds it open (at most DESTINATION_ATTEMPTS
// attempts), moves it to its previous file and moves `newFile` into its place. `existed`
// tells whether there was a destination to move. The destination, its previous file and the
// new file must each be a plain file of `programFolder` or absent (the new file must be
// there); otherwise nothing is tried and `notPlainPath` names the entry. Unless Placed, the
// destination is as it was.
PlaceResult PutFileInPlace(const std::string& programFolder, const std::string& destination,
                           const std::string& newFile, const RetryPause& pause, bool& existed,
                           std::string& notPlainPath);

class CProgramFileSwap
{
public:
    CProgramFileSwap(std::string programFolder, RetryPause pause);
    // Without Commit, every file replaced so far is put back.
    ~CProgramFileSwap();
    CProgramFileSwap(const CProgramFileSwap&) = delete;
    CProgramFileSwap& operator=(const CProgramFileSwap&) = delete;

    // PutFileInPlace, remembered for Commit and Rollback.
    PlaceResult Replace(const std::string& destination, const std::string& newFile, std::string& notPlainPath);
    // Every file is in place: the previous files are deleted.
    void Commit();
    // Puts every previous file back, the last replaced first, and removes files that are new.
    void Rollback();

private:
    struct Replaced
    {
        std::string destination;
        bool existed;  // false when the destination is a new file
    };

    std::string m_programFolder;
    RetryPause m_pause;
    std::vector<Replaced> m_replaced;
    bool m_bCommitted;
};
