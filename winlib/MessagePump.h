// Dispatching the calling thread's waiting window messages while it waits for something.
#pragma once
#include <windows.h>

namespace winlib {

// Removes and dispatches every waiting message (translate, then dispatch). A WM_QUIT is
// posted again for the outer loop; returns false then.
bool PumpWaitingMessages();
// The same, with each message offered to PreTranslateMessage first, as the modal loop does.
bool PumpWaitingMessagesTranslated();

// Waits until `handle` is signalled, dispatching messages meanwhile; false when the wait
// failed. The handle belongs to the caller (a duplicated thread handle, for one).
bool WaitForHandlePumping(HANDLE handle);

}  // namespace winlib
