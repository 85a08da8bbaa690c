// Process-wide settings of the window layer: where dialog templates and bitmaps are
// loaded from, the application name used as message-box caption, and the main window.
#pragma once
#include <windows.h>

namespace winlib {

// The module whose resources hold the dialog templates, bitmaps and strings;
// the executable itself unless set otherwise.
HINSTANCE ResourceInstance();
void SetResourceInstance(HINSTANCE instance);

// Caption of the application's message boxes.
const char* AppName();
void SetAppName(const char* name);

// Owner of dialogs that are run without a parent window.
HWND MainWindow();
void SetMainWindow(HWND window);

}  // namespace winlib
