// The write step of an update run: the received bars of each queued symbol go into its price
// data file, merged with the stored bars or replacing them, directory by directory, with a
// directory's master rewritten when the run moves on to the next one. The symbol of the data
// editor (directory index -1) goes into the editor's file object instead, which is not saved.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NVXZenbar/net/ClientRequest.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/store/Periode.h"
#include "NVXZenbar/update/JahresChartArray.h"
#include "NVXZenbar/update/SymbolFileJobs.h"
#include "NVXZenbar/update/UpdateDirSymbolInfo.h"
#include "filelib/FolderListing.h"

class CBarSpool;
class CExportDataFile;
class CExportDirectory;
class IUpdateProgress;

// A queued symbol whose file was not updated, or (empty symbol) a directory that did not open.
struct BarWriteSkip
{
    int directoryIndex = -1;
    std::string symbol;
    std::string reason;
    // A master that could not be saved: the master files left old beside files the save could
    // not put back (CExportDirectory::MasterFilesLeftOld); empty when the master is as it was.
    std::vector<std::string> mastersLeftOld;
};

struct BarWriteStats
{
    int written = 0;          // symbols whose file now holds the merged or replaced bars
    int notReceived = 0;      // symbols whose section never arrived
    int missingEntry = 0;     // no longer in their directory (or the directory did not open)
    int failed = 0;           // file unreadable or not writable: left as it was
    int keptOnEmptyReplace = 0; // replacement with an empty answer: stored bars kept
    int refused = 0;          // bars that break the file's rules (received, or after the merge): left as it was
    std::vector<BarWriteSkip> skips;   // each symbol or directory left as it was, and why
    int leftAsIs = 0;         // entries a daily update leaves alone (DailyUpdateLeavesEntry)
    std::vector<BarWriteSkip> masterNotes;   // masters found damaged in part when opened (reason: LastError)
    std::vector<BarWriteSkip> unwrittenMasters;   // directories whose master could not be saved (reason: LastError)
};

class CSymbolBarWriter
{
public:
    CSymbolBarWriter(const std::vector<NVXZenbaroutInfo>& directories, const RunningFlag& running,
                     IUpdateProgress& progress, int replace, CExportDataFile* dataEditorFile);
    ~CSymbolBarWriter();

    // Writes the symbols of one queue in order, as long as the running flag is set; the
    // progress bar moves to the counter before each symbol. Saves the open directory at the
    // end. Every received symbol's spool space is released (marked written) on the way.
    void WriteQueue(const std::vector<UpdateDirSymbolInfo>& queue, std::vector<JAHRESCHARTARRAY>& charts,
                    CBarSpool& spool, int& progressCounter);

    // The same write step while the answer still arrives: BeginQueue before the answer,
    // WriteArrived for each whole section as it completes (the symbols before it whose
    // sections never came are noted on the way), EndQueue after it, which goes through the
    // rest of the queue as WriteQueue does (from the spool, if any). The charts and the
    // counter must outlive EndQueue. After a stop nothing more is handed out; what was is
    // finished and goes into the master.
    void BeginQueue(const std::vector<UpdateDirSymbolInfo>& queue, std::vector<JAHRESCHARTARRAY>& charts,
                    int& progressCounter);
    void WriteArrived(size_t index, PeriodeArray& bars);
    void EndQueue(CBarSpool* spool);

    const BarWriteStats& Stats() const { return m_Stats; }

private:
    void SwitchDirectory(int index);
    void SaveOpenDirectory();
    // Whether the received bars may go into the symbol's file (ReceivedBarsFault); a symbol
    // whose bars may not is skipped and named.
    bool ReceivedBarsFit(const UpdateDirSymbolInfo& queued, const PeriodeArray& bars);
    void WriteEditorSymbol(PeriodeArray& bars);
    // Hands the symbol's file work for its entry `index` (FindEntry; -1 for none) to the jobs
    // (its bars are taken); the result is applied to the directory in queue order by FinishJob.
    void WriteSymbol(const UpdateDirSymbolInfo& queued, size_t queueIndex, int index, PeriodeArray& bars);
    void FinishJob(std::unique_ptr<SymbolFileJob> job);
    // Applies every job handed out; before the master is saved and before a skip is noted.
    void FinishJobs();
    void Skip(const UpdateDirSymbolInfo& queued, const std::string& reason);
    void SkipInOrder(const UpdateDirSymbolInfo& queued, const std::string& reason);
    // The open directory's entry that a queued symbol's bars go into, or -1: one that no
    // earlier queued symbol took (m_Taken).
    int FindEntry(const ExportSymbolInfo& queued, int format) const;
    // The next symbol of the queue, its bars `arrived` or read back from the spool; false
    // (and nothing done) once the run is stopped. Moves on to the next symbol either way.
    bool WriteNext(CBarSpool* spool, PeriodeArray* arrived);

    const std::vector<NVXZenbaroutInfo>& m_Directories;
    const RunningFlag& m_Running;
    IUpdateProgress& m_Progress;
    int m_bReplace;
    CExportDataFile* m_pDataEditorFile;
    std::unique_ptr<CExportDirectory> m_pDirectory;
    int m_nCurrent;          // directory index open in m_pDirectory, -1 for none
    bool m_bDirectoryOpen;   // the open succeeded
    // The open directory's folder as listed when it was opened: the new files of a full update
    // need no lookup of their own.
    filelib::FolderListing m_Listing;
    std::vector<char> m_Taken;   // by entry of the open directory: given to a queued symbol
    BarWriteStats m_Stats;
    CSymbolFileJobs m_Jobs;
    const std::vector<UpdateDirSymbolInfo>* m_pQueue;   // the queue WriteQueue works on
    std::vector<JAHRESCHARTARRAY>* m_pCharts;           // its charts
    int* m_pProgressCounter;
    size_t m_nNext;         // the next symbol of the queue to write
    size_t m_nQueueEnd;     // the symbols of the queue that have a chart
    PeriodeArray m_Bars;    // read back from the spool
};

// The entry's first and last date from the first and last bar (0.0 without bars).
void SetEntryDatesFromBars(ExportSymbolInfo& entry, const PeriodeArray& bars);
