// The window layout of NVXExpWnd.cfg: the main dialog's placement and splitter, the column
// widths of the directory list, and the symbol search page's placement and splitter.
#pragma once

#include "NVXZenbar/config/ConfigFileIo.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

static_assert(sizeof(WINDOWPLACEMENT) == 44, "the placement image of NVXExpWnd.cfg is 44 bytes");

struct WindowLayout
{
    WindowLayout();

    bool hasPlacement;                 // false: the template layout is kept (no file, or under 44 bytes)
    WINDOWPLACEMENT placement;         // the main dialog
    int32_t splitter;                  // client x; below 1 = the template layout
    bool hasColumns;                   // false: the column count could not be read
    std::vector<int32_t> columnWidths; // the directory list's columns, in column order
    WINDOWPLACEMENT searchPlacement;   // length 0 = none stored
    int32_t searchSplitter;            // 0 or less = the page's template layout

    // Takes the image as far as it reaches; false with `error` when its column count does not
    // fit the file (the layout then stays as constructed).
    bool Parse(ConfigReader& file, std::string& error);
    void Serialize(ConfigWriter& file) const;
};
