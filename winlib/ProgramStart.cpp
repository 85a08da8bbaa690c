/*
 * Routes program starts and document opens through an optional answerer held in a mutex-guarded
 * global. When one is set, every request goes to it and nothing is started or opened.
 */
#include "winlib/ProgramStart.h"

#include <shellapi.h>

#include <mutex>
#include <vector>

namespace winlib {
namespace {

std::mutex g_mutex;
ProgramStartAnswerer g_answerer;

ProgramStartAnswerer CurrentAnswerer() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A copy is returned, so the answerer runs outside the lock and may itself install another
  // answerer without deadlocking.
  return g_answerer;
}

}  // namespace

void SetProgramStartAnswerer(ProgramStartAnswerer answerer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answerer = std::move(answerer);
}

bool StartProgram(const std::string& application, const std::string& commandLine, int show) {
  ProgramStartAnswerer answerer = CurrentAnswerer();
  if (answerer) return answerer(ProgramStartRequest{application, commandLine, show});

  // CreateProcess may write into the command line, so it gets a copy of its own.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  // The vector copy has no terminator of its own.
  line.push_back(0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  // With this flag the new process uses wShowWindow for its first window.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = (WORD)show;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    return false;
  // Both handles are closed at once: the new process keeps running and the caller never waits on
  // it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool OpenDocument(HWND owner, const std::string& document, int show) {
  ProgramStartAnswerer answerer = CurrentAnswerer();
  if (answerer) {
    ProgramStartRequest request{document, std::string(), show};
    // The flag tells the answerer that `application` holds a document or address to open, not a
    // program file.
    request.document = true;
    return answerer(request);
  }
  HINSTANCE result = ShellExecuteA(owner, "open", document.c_str(), nullptr, nullptr, show);
  // ShellExecute returns a value above 32 on success; smaller values are error codes.
  return reinterpret_cast<UINT_PTR>(result) > 32;
}

ScopedProgramStartAnswerer::ScopedProgramStartAnswerer(ProgramStartAnswerer answerer) {
  SetProgramStartAnswerer(std::move(answerer));
}
// The answerer is cleared rather than the previous one restored, so nested scopes do not stack.
ScopedProgramStartAnswerer::~ScopedProgramStartAnswerer() { SetProgramStartAnswerer(nullptr); }

}  // namespace winlib
