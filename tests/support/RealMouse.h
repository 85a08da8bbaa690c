// The mouse as the user moves it: input sent through the system's input queue (SendInput),
// so that the window under the pointer, or the one that captured it, receives the messages.
#pragma once

#include <windows.h>

namespace realmouse {

inline void MoveTo(POINT screen)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(screen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(screen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

inline void Button(bool down)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
}

// The middle of a rectangle given in a window's client coordinates, on the screen.
inline POINT ScreenPoint(HWND window, const RECT& client)
{
    POINT at = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(window, &at);
    return at;
}

}  // namespace realmouse
