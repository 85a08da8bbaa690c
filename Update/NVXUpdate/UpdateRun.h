// One update run: the list of new files from the update server, the size of every listed file,
// the download of each compressed file into the program folder and its expansion in place of
// the listed file. Every failure stops the run with the program files as they were.
#pragma once

#include "Update/NVXUpdate/UpdateView.h"

#include <string>

// Runs the update for the program folder (ending with a backslash). True when every listed
// file is in place (also for an empty list); false after any failure, which the view has
// reported unless it was one of the quiet ones (no internet handle, a length of 0, a request
// that did not open for its download).
bool RunUpdate(CUpdateView& view, const std::string& programFolder);
