// The worker threads of one dialog: each is started suspended, kept in the dialog's slot,
// named and resumed; the dialog later waits until every thread it started has ended,
// dispatching window messages meanwhile (its workers still change its controls through
// messages while they finish).
#pragma once

#include "winlib/WorkerThread.h"

#include <windows.h>

#include <atomic>
#include <vector>

class CDialogWorkers
{
public:
    CDialogWorkers() = default;
    ~CDialogWorkers();
    CDialogWorkers(const CDialogWorkers&) = delete;
    CDialogWorkers& operator=(const CDialogWorkers&) = delete;

    // Starts proc(param) with normal priority and the default stack; the slot holds the thread
    // before it runs. False, with the slot left null, when the thread could not be started.
    bool Start(WorkerThreadProc proc, void* param, const char* name,
               std::atomic<CWinThread*>& slot);

    // Waits until every thread started so far has ended. The wait is on the threads
    // themselves, not on their slots, so that nothing a worker does after it cleared its slot
    // can outlive the dialog.
    void WaitForAll();

private:
    // Own copies of the threads' handles, taken before each thread ran (a thread object
    // deletes itself when its thread ends); the slot alone where no copy could be made.
    struct Started
    {
        HANDLE handle;
        std::atomic<CWinThread*>* slot;
    };
    std::vector<Started> m_Started;
};
