// Dispatching the calling thread's waiting window messages while it waits for something.
#pragma once
#include <windows.h>

#include <functional>

namespace winlib {

// Removes and dispatches every waiting message (translate, then dispatch). A WM_QUIT is
// posted again for the outer loop; returns false then.
bool PumpWaitingMessages();
// The same, with each message offered to PreTranslateMessage first, as the modal loop does.
bool PumpWaitingMessagesTranslated();

// Waits until `handle` is signalled, or until done() reports true (checked before the wait and
// after every batch of messages), dispatching messages meanwhile, so that the windows of the
// waiting thread go on answering what other threads send them. Without a handle only done()
// ends the wait, checked at least every 20 ms. A WM_QUIT is kept for the outer loop until the
// wait is over. False when the wait failed, or when there is neither a handle nor done(). The
// handle belongs to the caller (a duplicated thread handle, for one).
bool WaitForHandlePumping(HANDLE handle, const std::function<bool()>& done = nullptr);

}  // namespace winlib
