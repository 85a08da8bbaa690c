// A process for the kill tests of the master set: it opens a MetaStock directory, gives every
// entry the last date of its data file's last bar (as an update does after writing the bars),
// saves, and stops at the n-th replacement of a master file, or ("copy") inside the copy of a
// damaged master that the save keeps aside, once its bytes are written: it sets the event and
// waits to be killed.
//
//   master_save_child <folder> <nth master replaced | copy> <event> <parent id>
//
// It ends by itself when the parent process (the test) is gone.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "filelib/FileReplace.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"

namespace {

int g_StopAt = 0;
bool g_StopInCopy = false;
int g_Renamed = 0;
HANDLE g_Event = nullptr;
HANDLE g_Parent = nullptr;

bool IsDamagedCopy(const char* path)
{
    const char* const suffix = ".damaged";
    const size_t n = std::strlen(path), m = std::strlen(suffix);
    return n >= m && _stricmp(path + n - m, suffix) == 0;
}

void StopHere(filelib::ReplaceStep step, const char* path)
{
    const bool stop = g_StopInCopy ? step == filelib::ReplaceStep::Wrote && IsDamagedCopy(path)
                                   : step == filelib::ReplaceStep::Renamed && ++g_Renamed == g_StopAt;
    if (stop) {
        SetEvent(g_Event);
        WaitForSingleObject(g_Parent, INFINITE);
        ExitProcess(4);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 1;
    g_StopInCopy = std::strcmp(argv[2], "copy") == 0;
    g_StopAt = std::atoi(argv[2]);
    g_Event = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
    g_Parent = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10)));
    if (!g_Event || !g_Parent)
        return 2;
    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    if (!dir.Open(argv[1], FORMAT_METASTOCK, 10))
        return 3;
    for (ExportSymbolInfo& entry : dir.m_symbols) {
        CExportDataFile file;
        if (!file.LoadBars(dir.m_directory, &entry, FORMAT_METASTOCK) || file.m_bars.empty())
            return 3;
        entry.lastDate = DayNumberToOleDate(file.m_bars.back().day, 0).GetValue();
    }
    filelib::SetReplaceStepHook(StopHere);
    dir.Save();
    return 5;  // the save did not reach the step
}
