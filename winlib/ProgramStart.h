// The one seam through which the program starts other programs, and has the shell open
// documents and web addresses, without waiting for them. Tests install an answerer here;
// without one the program is really started or the document really opened.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace winlib {

struct ProgramStartRequest {
  std::string application;  // full path of the program file, or the document or address
  std::string commandLine;  // the whole command line, program name included; empty for a document
  int show;                 // SW_ value of the program's first window
  bool document = false;    // opened by the shell with the program the user chose for it
};
// Returns whether the program started (the document was opened).
typedef std::function<bool(const ProgramStartRequest&)> ProgramStartAnswerer;

void SetProgramStartAnswerer(ProgramStartAnswerer answerer);

// Starts the program file `application` with `commandLine` (CreateProcess, no handles
// inherited) and returns at once; true when the process was created.
bool StartProgram(const std::string& application, const std::string& commandLine, int show);

// Has the shell open the document or web address (verb "open", no parameters, no working
// folder) with `owner` as the window of any question it asks; returns at once. True when the
// shell reports success.
bool OpenDocument(HWND owner, const std::string& document, int show);

// Installs an answerer for one scope and starts programs for real again at its end.
class ScopedProgramStartAnswerer {
 public:
  explicit ScopedProgramStartAnswerer(ProgramStartAnswerer answerer);
  ~ScopedProgramStartAnswerer();
  ScopedProgramStartAnswerer(const ScopedProgramStartAnswerer&) = delete;
  ScopedProgramStartAnswerer& operator=(const ScopedProgramStartAnswerer&) = delete;
};

}  // namespace winlib
