/*
 * Shared fixtures for the update module's tests. Content generators use small linear congruential
 * steps, so a seed always yields the same bytes. The folder helpers write zelkupd.ini, a swap
 * record with its names copy, or an entry that is no plain file. ServeUpdate puts the list and
 * SZDD copies on a test server. RunModuleDialog runs CNVXUpdateDlg modally: a script sends the
 * countdown ticks, and a scoped answerer records each message box and answers it. Afterwards the
 * script reads the progress bar, and the outcome gathers the dialog's result and flags.
 */
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/NVXUpdateDlg.h"
#include "Update/NVXUpdate/UpdateList.h"
#include "Update/NVXUpdate/resource.h"
#include "updateserver/SzddCompress.h"
#include "winlib/DialogDriver.h"
#include "winlib/DialogSeam.h"
#include "winlib/MessagePump.h"

#include <commctrl.h>

#include <thread>

// Each step picks one of the seven words from bits 16 and up of the state. The last word is cut by
// resize, so the length is exactly `size`: for 9000 the text may end mid-word.
std::string TextContent(size_t size, int seed)
{
    static const char* const words[] = {"price ", "bar ", "MetaStock ", "\r\n", "symbol ", "close ", "volume "};
    std::string text;
    unsigned state = 12345u + static_cast<unsigned>(seed);
    while (text.size() < size)
    {
        state = state * 1103515245u + 12345u;
        text += words[(state >> 16) % 7];
    }
    text.resize(size);
    return text;
}

// Each byte is the top eight bits of a new state, so the bytes show no pattern for the compressor
// to shorten.
std::string NoiseContent(size_t size, int seed)
{
    std::string bytes(size, '\0');
    unsigned state = 777u + static_cast<unsigned>(seed);
    for (char& c : bytes)
    {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Run n has length 1 + n % 40 and cycles through space, zero byte and 'x'. Run 0 is one space, run
// 1 two zeros, run 2 three 'x', run 3 four spaces, and so on until `size`.
std::string RunsContent(size_t size)
{
    std::string bytes;
    int run = 0;
    while (bytes.size() < size)
    {
        bytes.append(static_cast<size_t>(1 + run % 40), run % 3 == 0 ? ' ' : (run % 3 == 1 ? '\0' : 'x'));
        ++run;
    }
    bytes.resize(size);
    return bytes;
}

void PointFolderAtServer(const std::string& folder, const std::string& baseUrl)
{
    // The name is appended directly, so `folder` must already end with its separator, as
    // TestFolder::Path() does in these tests.
    WriteFileBytes(folder + "zelkupd.ini", "[Update]\r\nBaseUrl=" + baseUrl + "\r\n");
}

bool WriteRunRecord(const std::string& folder, const SwapRecord& record)
{
    // The names copy is written first. If it fails, && skips the record, so no record is left
    // without its copy.
    return WriteSwapNames(folder, record) && WriteSwapRecord(folder, record);
}

bool PlaceEntryThatIsNoPlainFile(const std::string& path, bool asLink, const std::string& target,
                                 std::unique_ptr<UnixFileLink>& link)
{
    // In the folder case `target` and `link` are not used, and `link` stays empty.
    if (!asLink)
        return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
    link = std::make_unique<UnixFileLink>(target, path);
    return link->Made();
}

void ServeUpdate(update::UpdateServer& server, const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string list;
    for (const auto& file : files)
    {
        list += file.first + "\r\n";
        // The last letter of the name goes to CompressSzdd. For NVXZenbar.dll that is 'l', which
        // matches the direct CompressSzdd(library, 'l') calls in the program tests.
        server.ServeFile(CompressedName(file.first), update::CompressSzdd(file.second, file.first.back()));
    }
    // The list holds the names in the given order, each ended by CRLF. It is served once every
    // compressed copy is in place.
    server.ServeFile("fileszelk.txt", list);
}

ModuleRunResult RunModuleDialog(const std::string& folder, const ModuleRunOptions& options)
{
    ModuleRunResult outcome;
    CNVXUpdateDlg dialog(folder);
    if (options.networkTimeoutMs)
        dialog.SetNetworkTimeout(options.networkTimeoutMs);
    const DWORD answerPumpMs = options.answerPumpMs;
    winlib::ScopedMessageBoxAnswerer answerer([&](const winlib::MessageBoxRequest& request) {
        outcome.messages.push_back(request.text);
        outcome.captions.push_back(request.caption);
        // One box with an owner, or the dialog visible while any box comes up, clears the flag for
        // the whole run.
        if (request.owner != nullptr || (dialog.m_hWnd && IsWindowVisible(dialog.m_hWnd)))
            outcome.hiddenAtEveryMessage = false;
        if (options.atMessage)
            options.atMessage();
        // The box is held open for answerPumpMs while pending messages are dispatched in 20 ms
        // waits. This lets timers and posted work of the dialog run as they would behind a real
        // box.
        if (answerPumpMs)
        {
            DWORD start = GetTickCount();
            while (GetTickCount() - start < answerPumpMs)
            {
                winlib::PumpWaitingMessages();
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            }
        }
        // Every box is answered with IDOK, whatever buttons it would show.
        return IDOK;
    });
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        // Six ticks without dispatching in between: the window's own timer cannot add one.
        std::thread user;
        // The loop stops early once a tick ends the dialog, so fewer than six ticks may be sent.
        for (int tick = 0; tick < 6 && !dialog.IsModalEnded(); ++tick)
        {
            // The user thread starts just before the last tick. SendMessageA runs that tick's
            // handler on this thread, so the thread acts while the update runs, and it is joined
            // once the handler returns.
            if (tick == 5 && options.duringRun)
                user = std::thread(options.duringRun, d.Window());
            SendMessageA(d.Window(), WM_TIMER, IDT_UPDATE_COUNTDOWN, 0);
            // The last tick's status is not kept, so countdownTexts holds at most five lines.
            if (tick < 5)
                outcome.countdownTexts.push_back(d.Text(IDC_UPDATE_STATUS));
        }
        if (user.joinable())
            user.join();
        // The bar is read after the ticks, and so shows the range and position the run left
        // behind.
        HWND progress = d.Item(IDC_UPDATE_PROGRESS);
        PBRANGE range = {};
        SendMessageA(progress, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        outcome.progressLow = range.iLow;
        outcome.progressHigh = range.iHigh;
        outcome.progressPos = static_cast<int>(SendMessageA(progress, PBM_GETPOS, 0, 0));
    });
    outcome.result = run.result;
    outcome.updateDone = dialog.UpdateDone();
    outcome.error = run.error;
    return outcome;
}
