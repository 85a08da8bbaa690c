// The one seam through which the program starts other programs without waiting for them.
// Tests install an answerer here; without one the program is really started.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace winlib {

struct ProgramStartRequest {
  std::string application;  // full path of the program file
  std::string commandLine;  // the whole command line, program name included
  int show;                 // SW_ value of the program's first window
};
// Returns whether the program started.
typedef std::function<bool(const ProgramStartRequest&)> ProgramStartAnswerer;

void SetProgramStartAnswerer(ProgramStartAnswerer answerer);

// Starts the program file `application` with `commandLine` (CreateProcess, no handles
// inherited) and returns at once; true when the process was created.
bool StartProgram(const std::string& application, const std::string& commandLine, int show);

// Installs an answerer for one scope and starts programs for real again at its end.
class ScopedProgramStartAnswerer {
 public:
  explicit ScopedProgramStartAnswerer(ProgramStartAnswerer answerer);
  ~ScopedProgramStartAnswerer();
  ScopedProgramStartAnswerer(const ScopedProgramStartAnswerer&) = delete;
  ScopedProgramStartAnswerer& operator=(const ScopedProgramStartAnswerer&) = delete;
};

}  // namespace winlib
