/*
 * Keeps the window layer's process-wide settings in file-local globals behind plain getters and
 * setters, with no locking.
 */
#include "winlib/Module.h"

#include <string>

namespace winlib {
namespace {
HINSTANCE g_resourceInstance = nullptr;
std::string g_appName = "Zelk";
HWND g_mainWindow = nullptr;
}  // namespace

HINSTANCE ResourceInstance() {
  // Until an instance is set, resources come from the executable.
  return g_resourceInstance ? g_resourceInstance : GetModuleHandleA(nullptr);
}

void SetResourceInstance(HINSTANCE instance) { g_resourceInstance = instance; }

const char* AppName() { return g_appName.c_str(); }

// A null name is stored as empty text, so AppName never returns null.
void SetAppName(const char* name) { g_appName = name ? name : ""; }

// A stored handle that no longer names a window reads as null.
HWND MainWindow() { return IsWindow(g_mainWindow) ? g_mainWindow : nullptr; }

void SetMainWindow(HWND window) { g_mainWindow = window; }

}  // namespace winlib
