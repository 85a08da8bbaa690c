// The one seam through which the program shows message boxes and the system's file and
// folder dialogs. Tests install answerers here; without one the real dialogs are shown.
#pragma once
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <functional>
#include <string>

namespace winlib {

struct MessageBoxRequest {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;  // MB_ flags
};
// Returns the button the user pressed (IDOK, IDYES, IDNO...).
typedef std::function<int(const MessageBoxRequest&)> MessageBoxAnswerer;

// Returns TRUE as GetOpenFileName/GetSaveFileName do, after filling ofn.lpstrFile.
typedef std::function<bool(OPENFILENAMEA& ofn, bool open)> FileDialogAnswerer;

// Returns true with the chosen folder's full path in `path`.
typedef std::function<bool(const BROWSEINFOA& info, std::string& path)> FolderDialogAnswerer;

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
void SetFileDialogAnswerer(FileDialogAnswerer answerer);
void SetFolderDialogAnswerer(FolderDialogAnswerer answerer);

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);
// The application's message box: caption AppName(), owner the active window of the thread.
int AppMessageBox(const char* text, UINT type = MB_OK);
bool ShowFileDialog(OPENFILENAMEA& ofn, bool open);
// SHBrowseForFolder, then the chosen item's file-system path; false on cancel or when the
// chosen item is no folder of the file system.
bool ShowFolderDialog(BROWSEINFOA& info, std::string& path);

// Installs answerers for one scope and restores the real dialogs at its end.
class ScopedMessageBoxAnswerer {
 public:
  explicit ScopedMessageBoxAnswerer(MessageBoxAnswerer answerer);
  ~ScopedMessageBoxAnswerer();
};

}  // namespace winlib
