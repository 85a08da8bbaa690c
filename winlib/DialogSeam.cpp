/*
 * Routes message boxes and the system's file and folder dialogs through answerers kept in globals,
 * and shows the real dialogs when none is set. The setters replace an answerer under one mutex;
 * each Show function copies its answerer under that mutex, then calls it or the real dialog with
 * no lock held.
 */
#include "winlib/DialogSeam.h"

#include <mutex>

#include "winlib/Module.h"

namespace winlib {
namespace {

std::mutex g_mutex;
MessageBoxAnswerer g_messageBox;
FileDialogAnswerer g_fileDialog;
FolderDialogAnswerer g_folderDialog;

// Returns a copy taken under the lock, so the answerer later runs unlocked: one that installs
// another answerer or shows a nested box does not block on this non-recursive mutex.
template <typename T>
T Copy(const T& value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return value;
}

}  // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_messageBox = std::move(answerer);
}
void SetFileDialogAnswerer(FileDialogAnswerer answerer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fileDialog = std::move(answerer);
}
void SetFolderDialogAnswerer(FolderDialogAnswerer answerer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_folderDialog = std::move(answerer);
}

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  MessageBoxAnswerer answerer = Copy(g_messageBox);
  if (answerer) {
    // A null text or caption reaches the answerer as an empty string.
    MessageBoxRequest request{owner, text ? text : "", caption ? caption : "", type};
    return answerer(request);
  }
  return MessageBoxA(owner, text ? text : "", caption ? caption : "", type);
}

int AppMessageBox(const char* text, UINT type) {
  HWND owner = GetActiveWindow();
  if (!owner) owner = MainWindow();
  return ShowMessageBox(owner, text, AppName(), type);
}

bool ShowFileDialog(OPENFILENAMEA& ofn, bool open) {
  FileDialogAnswerer answerer = Copy(g_fileDialog);
  if (answerer) return answerer(ofn, open);
  return (open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn)) != FALSE;
}

bool ShowFolderDialog(BROWSEINFOA& info, std::string& path) {
  FolderDialogAnswerer answerer = Copy(g_folderDialog);
  if (answerer) return answerer(info, path);
  PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
  if (!item) return false;
  char buffer[MAX_PATH] = {0};
  bool ok = SHGetPathFromIDListA(item, buffer) != FALSE;
  // The item list is freed whether or not it yields a path; path changes only on success.
  CoTaskMemFree(item);
  if (ok) path = buffer;
  return ok;
}

ScopedMessageBoxAnswerer::ScopedMessageBoxAnswerer(MessageBoxAnswerer answerer) {
  SetMessageBoxAnswerer(std::move(answerer));
}
// Leaves no answerer installed, not the one set before the scope began.
ScopedMessageBoxAnswerer::~ScopedMessageBoxAnswerer() { SetMessageBoxAnswerer(nullptr); }

}  // namespace winlib
