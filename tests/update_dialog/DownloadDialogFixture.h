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
#include "winlib/DialogDriver.h"

// What the scripted worker saw and did.
struct WorkerProbe
{
    std::atomic<int> runs{0};
    std::atomic<bool> finish{true};   // let the worker go to its end step
    std::atomic<bool> ended{false};   // the worker has detached
    int startDay = -1, endDay = -1, normal = -1, normalRealtime = -1, replace = -1, running = -1;
    bool inputsDisabled = false;
    bool cancelDisabledWhileStopping = false;
    std::string threadName;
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

    std::string m_Root;
    std::vector<std::string> m_Questions;
    std::function<int()> m_Answer;
    WorkerProbe m_Probe;
};

// Waits in the worker until `done` holds (no message loop on the worker).
bool WaitInWorker(const std::function<bool()>& done, DWORD timeoutMs = 10000);
