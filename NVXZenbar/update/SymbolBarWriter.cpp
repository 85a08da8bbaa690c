#include "NVXZenbar/update/SymbolBarWriter.h"

#include <cstring>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/update/BarSpool.h"
#include "NVXZenbar/update/UpdateProgress.h"

void SetEntryDatesFromBars(ExportSymbolInfo& entry, const PeriodeArray& bars)
{
    if (bars.empty())
    {
        entry.firstDate = 0.0;
        entry.lastDate = 0.0;
        return;
    }
    entry.firstDate = DayNumberToOleDate(bars.front().day, bars.front().time).GetValue();
    entry.lastDate = DayNumberToOleDate(bars.back().day, bars.back().time).GetValue();
}

CSymbolBarWriter::CSymbolBarWriter(const std::vector<NVXZenbaroutInfo>& directories,
                                   const RunningFlag& running, IUpdateProgress& progress,
                                   int replace, CExportDataFile* dataEditorFile)
    : m_Directories(directories), m_Running(running), m_Progress(progress), m_bReplace(replace),
      m_pDataEditorFile(dataEditorFile), m_nCurrent(-1), m_bDirectoryOpen(false)
{
}

CSymbolBarWriter::~CSymbolBarWriter() {}

void CSymbolBarWriter::SaveOpenDirectory()
{
    if (m_pDirectory && m_bDirectoryOpen)
        m_pDirectory->Save();
}

void CSymbolBarWriter::SwitchDirectory(int index)
{
    SaveOpenDirectory();
    m_pDirectory.reset(new CExportDirectory());
    m_pDirectory->Init(FORMAT_ASCII_COMMA);
    m_nCurrent = index;
    m_bDirectoryOpen = false;
    if (index < 0 || index >= static_cast<int>(m_Directories.size()))
        return;
    const NVXZenbaroutInfo& info = m_Directories[index];
    m_bDirectoryOpen = m_pDirectory->Open(info.path, info.format, info.interval) != 0;
    if (!m_bDirectoryOpen)
    {
        BarWriteSkip skip;
        skip.directoryIndex = index;
        const std::string& why = m_pDirectory->LastError();
        skip.reason = "its master cannot be read" + (why.empty() ? std::string() : " (" + why + ")");
        m_Stats.skips.push_back(skip);
    }
}

void CSymbolBarWriter::Skip(const UpdateDirSymbolInfo& queued, const std::string& reason)
{
    // The symbols of a directory that did not open are covered by the directory's entry.
    if (queued.directoryIndex >= 0 && !m_bDirectoryOpen)
        return;
    BarWriteSkip skip;
    skip.directoryIndex = queued.directoryIndex;
    skip.symbol.assign(queued.symbol.symbol, strnlen(queued.symbol.symbol, sizeof(queued.symbol.symbol)));
    skip.reason = reason;
    m_Stats.skips.push_back(skip);
}

int CSymbolBarWriter::FindEntry(const ExportSymbolInfo& queued) const
{
    const std::vector<ExportSymbolInfo>& symbols = m_pDirectory->m_symbols;
    // By server id; an id of 0 names no instrument, so it would match any other symbol
    // without an id.
    if (queued.id != 0)
    {
        for (size_t i = 0; i < symbols.size(); ++i)
            if (symbols[i].id == queued.id && !IsKeptAsIs(symbols[i]))
                return static_cast<int>(i);
    }
    int found = m_pDirectory->FindSymbol(queued.symbol);
    if (found >= 0 && queued.id != 0 && symbols[found].id != 0 && symbols[found].id != queued.id)
        return -1;   // the same text now names another instrument
    return found;
}

void CSymbolBarWriter::WriteEditorSymbol(PeriodeArray& bars)
{
    CExportDataFile* file = m_pDataEditorFile;
    if (!file)
        return;
    if (m_bReplace)
    {
        if (bars.empty())
        {
            ++m_Stats.keptOnEmptyReplace;
            return;
        }
        for (PERIODE& b : bars)
            b.changed = 1;
        file->m_bars = bars;
    }
    else
    {
        file->MergeBars(&bars);
    }
    SetEntryDatesFromBars(file->m_symbolInfo, file->m_bars);
    ++m_Stats.written;
}

void CSymbolBarWriter::WriteSymbol(const UpdateDirSymbolInfo& queued, PeriodeArray& bars)
{
    if (!m_bDirectoryOpen)
    {
        ++m_Stats.missingEntry;
        return;
    }
    int index = FindEntry(queued.symbol);
    if (index < 0)
    {
        ++m_Stats.missingEntry;
        Skip(queued, "it is no longer listed in its directory");
        return;
    }
    const int format = m_Directories[queued.directoryIndex].format;
    ExportSymbolInfo& entry = m_pDirectory->m_symbols[index];
    if (DailyUpdateLeavesEntry(entry, format))
    {
        // Its file holds records that received daily bars must not be merged into.
        ++m_Stats.leftAsIs;
        return;
    }

    CExportDataFile file;
    file.LoadBars(m_pDirectory->m_directory, &entry, format);
    if (file.LoadStatus() == DATAFILE_UNREADABLE)
    {
        // A file that cannot be read is left alone rather than overwritten.
        ++m_Stats.failed;
        Skip(queued, "its data file cannot be read (" + file.LastError() + ")");
        return;
    }
    bool force = false;
    if (m_bReplace && !bars.empty())
    {
        for (PERIODE& b : bars)
            b.changed = 1;
        file.m_bars = bars;
        force = true;
    }
    else
    {
        // Also a replacement that brought no bars: the stored history stays.
        if (m_bReplace)
            ++m_Stats.keptOnEmptyReplace;
        file.MergeBars(&bars);
    }
    if (!file.SaveBars(force ? 1 : 0))
    {
        // The file keeps its previous bars, so the entry keeps its previous dates.
        ++m_Stats.failed;
        Skip(queued, "its data file cannot be written (" + file.LastError() + ")");
        return;
    }
    SetEntryDatesFromBars(entry, file.m_bars);
    ++m_Stats.written;
}

void CSymbolBarWriter::WriteQueue(const std::vector<UpdateDirSymbolInfo>& queue,
                                  std::vector<JAHRESCHARTARRAY>& charts, CBarSpool& spool,
                                  int& progressCounter)
{
    PeriodeArray bars;
    for (size_t i = 0; i < queue.size() && i < charts.size(); ++i)
    {
        if (!m_Running.load())
            break;
        m_Progress.SetProgressPos(progressCounter);
        ++progressCounter;

        const UpdateDirSymbolInfo& queued = queue[i];
        if (queued.directoryIndex != m_nCurrent && queued.directoryIndex != -1)
            SwitchDirectory(queued.directoryIndex);

        JAHRESCHARTARRAY& chart = charts[i];
        if (!chart.received)
        {
            ++m_Stats.notReceived;
            Skip(queued, "no history arrived for it");
            continue;
        }
        if (!spool.Read(chart.spoolOffset, static_cast<size_t>(chart.barCount), bars))
        {
            ++m_Stats.failed;
            Skip(queued, "its received bars could not be read back");
            chart.written = 1;
            continue;
        }
        if (queued.directoryIndex == -1)
            WriteEditorSymbol(bars);
        else
            WriteSymbol(queued, bars);
        chart.written = 1;
        bars.clear();
    }
    SaveOpenDirectory();
}
