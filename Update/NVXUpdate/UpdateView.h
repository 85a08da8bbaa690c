// What an update run shows and asks of the window that runs it. The run itself never touches
// a window; the module's dialog implements this.
#pragma once

#include <windows.h>
#include <string>

class CUpdateView
{
public:
    enum class WaitResult
    {
        Signalled,  // the event was set
        TimedOut,   // the time passed first
        Cancelled,  // the user asked to stop the update
    };

    virtual ~CUpdateView() {}

    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgressRange(int total) = 0;
    virtual void SetProgressPos(int position) = 0;
    // Dispatches the messages that are waiting, so that the window stays responsive.
    virtual void PumpMessages() = 0;
    // Waits until `event` is set or `milliseconds` have passed (without an event, only the
    // time), dispatching messages meanwhile; ends at once when the user cancels.
    virtual WaitResult WaitPumping(HANDLE event, DWORD milliseconds) = 0;
    // Whether the user asked to stop the update.
    virtual bool CancelRequested() const = 0;
    // Hides the window for the rest of the program and shows the message of a failure.
    virtual void ShowError(const std::string& text) = 0;
    // Shows a message about something that was put right; the window stays.
    virtual void ShowNotice(const std::string& text) = 0;
};
