// The window layer's own exception and the report of exceptions that reach the edge of a
// window procedure or a thread entry, where they must stop.
#pragma once
#include <stdexcept>

// Raised for an index or argument outside what a container or call accepts.
class CInvalidArgException : public std::invalid_argument {
 public:
  CInvalidArgException() : std::invalid_argument("Invalid argument.") {}
};

[[noreturn]] void ThrowInvalidArgException();

namespace winlib {

// Call only inside a catch block: names the caught exception in an error message box
// (through the message-box seam) and in the debugger output. `where` names the edge.
void ReportCurrentException(const char* where) noexcept;

}  // namespace winlib
