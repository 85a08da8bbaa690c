/*
 * Reads and writes the layout image in a fixed order: main placement, splitter, column count and
 * widths, search placement, and search splitter. Parse reads into locals and copies them into the
 * members only at the end. A refused column count therefore leaves the freshly constructed
 * defaults.
 */
#include "NVXZenbar/config/WindowLayout.h"

#include <cstring>

WindowLayout::WindowLayout()
    : hasPlacement(false), splitter(0), hasColumns(false), searchSplitter(0)
{
    std::memset(&placement, 0, sizeof(placement));
    std::memset(&searchPlacement, 0, sizeof(searchPlacement));
}

bool WindowLayout::Parse(ConfigReader& file, std::string& error)
{
    *this = WindowLayout();
    WINDOWPLACEMENT stored;
    // A file shorter than one placement is not an error: the template layout stays and Parse
    // succeeds.
    if (!file.Read(&stored, sizeof(stored)))
        return true;
    int32_t storedSplitter = 0;
    file.ReadSome(&storedSplitter, sizeof(storedSplitter));
    int32_t count = 0;
    std::vector<int32_t> widths;
    bool columns = file.ReadInt32(count);
    WINDOWPLACEMENT search;
    std::memset(&search, 0, sizeof(search));
    int32_t storedSearchSplitter = 0;
    if (columns) {
        // Each width takes 4 bytes, so with 12 bytes left any count above 3 is refused.
        if (count < 0 || static_cast<size_t>(count) > file.Remaining() / sizeof(int32_t)) {
            error = "it claims " + std::to_string(count) + " list columns";
            return false;
        }
        widths.resize(static_cast<size_t>(count));
        file.Read(widths.data(), widths.size() * sizeof(int32_t));
        // A missing or short search placement is reset to zero, which marks none as stored.
        if (file.Read(&search, sizeof(search)))
            file.ReadSome(&storedSearchSplitter, sizeof(storedSearchSplitter));
        else
            std::memset(&search, 0, sizeof(search));
    }
    hasPlacement = true;
    placement = stored;
    splitter = storedSplitter;
    hasColumns = columns;
    columnWidths.swap(widths);
    searchPlacement = search;
    searchSplitter = storedSearchSplitter;
    return true;
}

void WindowLayout::Serialize(ConfigWriter& file) const
{
    file.Write(&placement, sizeof(placement));
    file.WriteInt32(splitter);
    file.WriteInt32(static_cast<int32_t>(columnWidths.size()));
    if (!columnWidths.empty())
        file.Write(columnWidths.data(), columnWidths.size() * sizeof(int32_t));
    file.Write(&searchPlacement, sizeof(searchPlacement));
    file.WriteInt32(searchSplitter);
}
