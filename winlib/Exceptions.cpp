/*
 * Throws the window layer's argument exception, and reports an exception caught at a window or
 * thread edge.
 */
#include "winlib/Exceptions.h"

#include <windows.h>

#include <exception>
#include <string>

#include "winlib/DialogSeam.h"

void ThrowInvalidArgException() { throw CInvalidArgException(); }

namespace winlib {

void ReportCurrentException(const char* where) noexcept {
  try {
    std::string text;
    try {
      // Rethrows the exception being handled so that its type picks the text: a std::exception
      // gives its what().
      throw;
    } catch (const std::exception& e) {
      text = e.what();
    } catch (...) {
      text = "Unknown error.";
    }
    std::string debug = std::string(where ? where : "") + ": " + text + "\n";
    OutputDebugStringA(debug.c_str());
    AppMessageBox(text.c_str(), MB_OK | MB_ICONERROR);
  } catch (...) {
    // Reporting must never throw out of the edge it protects.
  }
}

}  // namespace winlib
