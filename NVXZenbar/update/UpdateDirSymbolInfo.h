// One symbol queued for a history request: the directory it belongs to and a copy of its
// entry as it was when queued. Both update queues of the download dialog hold these.
#pragma once

#include <cstdint>
#include <cstring>

#include "NVXZenbar/store/ExportSymbolInfo.h"

struct UpdateDirSymbolInfo
{
    // Index into the dialog's directory table, or -1 for the symbol of the data editor.
    int32_t directoryIndex;
    ExportSymbolInfo symbol;

    // All zero, the entry's field count included (a new entry's constructor sets that to 7).
    UpdateDirSymbolInfo() : directoryIndex(0) { std::memset(static_cast<void*>(&symbol), 0, sizeof symbol); }
    UpdateDirSymbolInfo(int32_t index, const ExportSymbolInfo& entry)
        : directoryIndex(index), symbol(entry) {}
};

// What the download dialog updates; selects its title text only.
enum UpdateMode
{
    UPDATE_MODE_LIST = 0,
    UPDATE_MODE_MARKED = 1,
    UPDATE_MODE_ALL = 2,
    UPDATE_MODE_DATA_EDITOR = 3,
};
