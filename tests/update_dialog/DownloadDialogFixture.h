// Test fixture of the download dialog: export directories in a temporary folder, a scripted
// worker in place of the update run, and answers to the stop question.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NVXZenbar/update/DownloadProgressDlg.h"
#include "support/MessageWatch.h"
#include "winlib/DialogDriver.h"

// A flag that a thread can wait for: the test opens and closes it by assignment.
class WaitableFlag
{
public:
    explicit WaitableFlag(bool open) : m_Event(CreateEventA(nullptr, TRUE, open, nullptr)) {}
    ~WaitableFlag() { CloseHandle(m_Event); }
    WaitableFlag(const WaitableFlag&) = delete;
    WaitableFlag& operator=(const WaitableFlag&) = delete;

    WaitableFlag& operator=(bool open)
    {
        open ? SetEvent(m_Event) : ResetEvent(m_Event);
        return *this;
    }
    bool load() const { return WaitForSingleObject(m_Event, 0) == WAIT_OBJECT_0; }
    HANDLE Handle() const { return m_Event; }

private:
    HANDLE m_Event;
};

// What the scripted worker saw and did.
struct WorkerProbe
{
    std::atomic<int> runs{0};
    WaitableFlag finish{true};         // let the worker go to its end step
    WaitableFlag ended{false};         // the worker has detached (and posted its close command)
    HANDLE cancelDisabled = nullptr;   // set when the dialog has disabled Cancel (the stop)
    std::atomic<HWND> cancelButton{nullptr};
    int startDay = -1, endDay = -1, normal = -1, normalRealtime = -1, replace = -1, running = -1;
    bool inputsDisabled = false;
    bool cancelDisabledWhileStopping = false;
    std::string threadName;
    std::vector<std::string> failedRequests;   // the run ends with these requests failed
};

class DownloadDialogTest : public ::testing::Test
{
public:
    // The probe of the running test, for the scripted worker.
    static WorkerProbe* s_Probe;

protected:
    void SetUp() override;
    void TearDown() override;

    // A new export directory (ASCII, format 5) with `symbols` entries; its table record.
    NVXZenbaroutInfo MakeDirectory(const char* name, int symbols, int catalogId);
    // A table record of a folder that holds no export directory.
    NVXZenbaroutInfo MissingDirectory();

    // Answers of the stop question; each call may do something first (pump, let the worker end).
    void AnswerStopQuestion(std::function<int()> answer);
    // The message boxes are answered by m_Answer (from the start), or shown for real.
    void AnswerMessageBoxes();
    void ShowRealMessageBoxes();

    std::string m_Root;
    std::vector<std::string> m_Questions;
    std::function<int()> m_Answer;
    WorkerProbe m_Probe;
    // Sees, on the dialog's thread, the Cancel button of the worker's dialog disabled.
    MessageWatch m_CancelDisabled{[this](const CWPRETSTRUCT& m) {
        return m.message == WM_ENABLE && !m.wParam && m.hwnd == m_Probe.cancelButton.load();
    }};
};
