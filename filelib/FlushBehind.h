// The file layer's background flusher: a replaced file is flushed to the disk by a thread of
// its own shortly after the replace, so that a run that replaces thousands of files does not
// wait for the disk once per file. Internal to the file layer (FileReplace.cpp uses it).
#pragma once

#include <string>

namespace filelib {
namespace detail {

// Hands a replaced file to the flusher. Waits while many files are still waiting, so memory
// stays bounded; flushes at once when the flusher has already stopped (at the end of the
// process).
void FlushLater(const std::string& path);

// The file is about to be replaced again: a flush still waiting for it is dropped (its old
// contents go anyway), and one in progress is waited for, so that the flusher never holds the
// file open while the rename needs it.
void ForgetFlush(const std::string& path);

// Waits until every file handed so far is flushed.
void WaitForFlushes();

}  // namespace detail
}  // namespace filelib
