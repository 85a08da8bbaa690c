#include "Update/NVXUpdate/UpdateRun.h"

#include "Update/NVXUpdate/FolderEntry.h"
#include "Update/NVXUpdate/ModuleFiles.h"
#include "Update/NVXUpdate/ProgramFileSwap.h"
#include "Update/NVXUpdate/SwapRecord.h"
#include "Update/NVXUpdate/SwapRecovery.h"
#include "Update/NVXUpdate/SzddFile.h"
#include "Update/NVXUpdate/UpdateList.h"
#include "Update/NVXUpdate/UpdateSettings.h"
#include "Update/NVXUpdate/UpdateTexts.h"
#include "Update/NVXUpdate/resource.h"

#include <windows.h>
#include <climits>
#include <vector>

namespace
{

struct PlannedFile
{
    ListedFile file;
    long long size = 0;
    bool downloaded = false;  // the compressed copy exists in the program folder
    std::string newFile;      // the expansion beside the destination
};

// Files of a run that must not outlive a failure: the compressed copies and the expansions.
class CRunFiles
{
public:
    explicit CRunFiles(std::vector<PlannedFile>& files) : m_files(files) {}
    ~CRunFiles()
    {
        for (PlannedFile& planned : m_files)
        {
            if (planned.downloaded)
                DeleteFileA(planned.file.source.c_str());
            if (!planned.newFile.empty())
                DeleteFileA(planned.newFile.c_str());
        }
    }

private:
    std::vector<PlannedFile>& m_files;
};

// The swap record goes when the run ends, after the files it names; while one of them is left
// (its delete failed), the record stays, so that the next start removes it by the record's
// names whatever the next list holds.
class CRunRecord
{
public:
    CRunRecord(const std::string& programFolder, const std::vector<PlannedFile>& files)
        : m_folder(programFolder), m_files(files)
    {
    }
    ~CRunRecord()
    {
        for (const PlannedFile& planned : m_files)
            for (const std::string& temporary : TemporaryFilesOf(planned.file))
                if (ExamineEntry(m_folder, temporary) == FolderEntry::PlainFile)
                    return;
        RemoveSwapRecord(m_folder);
    }

private:
    std::string m_folder;
    const std::vector<PlannedFile>& m_files;
};

bool SameCompressedName(const std::vector<PlannedFile>& files, const ListedFile& file)
{
    for (const PlannedFile& planned : files)
        if (SameCompressedCopy(planned.file, file))
            return true;
    return false;
}

// Temporary files of this list's names that an earlier run could not delete belong to no
// record: they go before this run records its own. Files of other names are not this run's.
// An entry of these names, of the record or its copy, or a destination, that is no plain file
// of the folder stops the run before it begins: the run would write through it or move it.
// `failedPath` receives the destination of a file that stays, or the entry that is not plain.
bool ClearTemporaryFilesOf(const std::string& programFolder, const std::vector<PlannedFile>& files,
                           const RetryPause& pause, std::string& failedPath, bool& notPlain)
{
    notPlain = false;
    for (const std::string& own : {SwapNamesPath(programFolder), SwapRecordPath(programFolder)})
    {
        if (ExamineEntry(programFolder, own) == FolderEntry::NotPlain)
        {
            failedPath = own;
            notPlain = true;
            return false;
        }
    }
    for (const PlannedFile& planned : files)
    {
        if (ExamineEntry(programFolder, planned.file.destination) == FolderEntry::NotPlain)
        {
            failedPath = planned.file.destination;
            notPlain = true;
            return false;
        }
        for (const std::string& temporary : TemporaryFilesOf(planned.file))
        {
            FolderEntry entry = ExamineEntry(programFolder, temporary);
            if (entry == FolderEntry::NotPlain)
            {
                failedPath = temporary;
                notPlain = true;
                return false;
            }
            if (entry == FolderEntry::PlainFile && !DeleteWhenFree(temporary, pause))
            {
                failedPath = planned.file.destination;
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool RecoverInterruptedRun(CUpdateView& view, const std::string& programFolder, const RetryPause& pause)
{
    RecoveryReport report;
    RecoveryResult recovery = RecoverInterruptedSwap(programFolder, pause, report);
    switch (recovery)
    {
    case RecoveryResult::Failed:
        view.ShowError(report.failedPath +
                       UpdateText(report.failedNotPlain ? IDS_NOT_PLAIN_FILE : IDS_ERROR_EXPANDING_DEST));
        return false;
    case RecoveryResult::RecordFailed:
        view.ShowError(report.failedPath + UpdateText(report.failedNotPlain ? IDS_NOT_PLAIN_FILE : IDS_ERROR_READING));
        return false;
    default:
    {
        std::string message = RecoveryMessage(recovery, programFolder, report);
        if (!message.empty())
            view.ShowNotice(message);
        return true;
    }
    }
}

bool RunUpdate(CUpdateView& view, const std::string& programFolder, DWORD networkTimeoutMs)
{
    view.SetStatusText(UpdateText(IDS_OPEN_CONNECTION));
    const std::string destinationError = UpdateText(IDS_ERROR_EXPANDING_DEST);
    const std::string writeError = UpdateText(IDS_ERROR_WRITING);
    RetryPause pause = [&view](DWORD milliseconds) {
        return view.WaitPumping(nullptr, milliseconds) != CUpdateView::WaitResult::Cancelled;
    };

    std::string baseUrl = ReadUpdateBaseUrl(programFolder);
    if (!IsAllowedBaseUrl(baseUrl))
    {
        view.ShowError(baseUrl + UpdateText(IDS_ADDRESS_REFUSED));
        return false;
    }

    CUpdateConnection connection(view, networkTimeoutMs);
    if (!connection.Open(UpdateText(IDS_UPDATE_AGENT)))
        return false;

    // The list: an empty one is as much a failure as one that cannot be read.
    const std::string listName = UpdateText(IDS_LIST_NAME);
    const std::string readError = UpdateText(IDS_ERROR_READING);
    std::string listUrl = baseUrl + listName;
    view.SetStatusText(UpdateText(IDS_READING_LIST));
    view.PumpMessages();
    long long listLength = 0;
    HeadResult listHead = QueryContentLength(connection, listUrl, UPDATE_LIST_MAX_LENGTH, listLength);
    if (listHead == HeadResult::Cancelled)
        return false;
    if (listHead != HeadResult::Ok || listLength == 0)
    {
        view.ShowError(listName + readError);
        return false;
    }
    DownloadBuffer list;
    DownloadRequest listRequest;
    listRequest.url = listUrl;
    listRequest.expectedSize = listLength;
    listRequest.memory = &list;
    bool errorFlag = false;
    bool created = false;
    int byteCounter = 0;
    if (!DownloadUrl(connection, view, listRequest, errorFlag, byteCounter, created))
    {
        if (errorFlag)
            view.ShowError(listName + readError);
        return false;
    }
    std::vector<std::string> names = ParseUpdateList(list.bytes.data(), static_cast<size_t>(listLength));
    if (names.empty())
    {
        view.ShowError(listName + readError);
        return false;
    }
    view.SetStatusText(UpdateText(IDS_UPDATE_RUNNING));
    view.PumpMessages();

    // Size pass: every name is checked and every file's size asked for before anything is
    // downloaded. The module's own files (its settings above all, which hold the address
    // updates come from) are never replaced by a list.
    std::vector<PlannedFile> files;
    files.reserve(names.size());
    long long total = 0;
    for (const std::string& name : names)
    {
        PlannedFile planned;
        long long size = 0;
        if (!CheckListedName(programFolder, name, planned.file) || IsModuleOwnFile(planned.file) ||
            SameCompressedName(files, planned.file))
        {
            view.ShowError(name + readError);
            return false;
        }
        HeadResult head =
            QueryContentLength(connection, baseUrl + planned.file.compressedName, UPDATE_FILE_MAX_LENGTH, size);
        if (head == HeadResult::Cancelled)
            return false;
        if (head != HeadResult::Ok || total + size > INT_MAX)
        {
            view.ShowError(name + readError);
            return false;
        }
        planned.size = size;
        total += size;
        files.push_back(planned);
        view.PumpMessages();
        if (view.CancelRequested())
            return false;
    }
    view.SetProgressRange(static_cast<int>(total));
    view.PumpMessages();

    // The record of the run, before its first file is created in the program folder; its copy
    // first, so that the names outlive any damage to the record.
    std::string staleDestination;
    bool notPlain = false;
    if (!ClearTemporaryFilesOf(programFolder, files, pause, staleDestination, notPlain))
    {
        if (!view.CancelRequested())
            view.ShowError(staleDestination + (notPlain ? UpdateText(IDS_NOT_PLAIN_FILE) : destinationError));
        return false;
    }
    SwapRecord record;
    for (const PlannedFile& planned : files)
    {
        record.entries.push_back(
            {planned.file.name, GetFileAttributesA(planned.file.destination.c_str()) != INVALID_FILE_ATTRIBUTES});
    }
    std::string unwritten;
    if (!WriteSwapNames(programFolder, record))
        unwritten = SwapNamesPath(programFolder);
    else if (!WriteSwapRecord(programFolder, record))
        unwritten = SwapRecordPath(programFolder);
    if (!unwritten.empty())
    {
        RemoveSwapRecord(programFolder);
        view.ShowError(unwritten + writeError);
        return false;
    }
    CRunRecord runRecord(programFolder, files);
    CRunFiles runFiles(files);

    // Download pass.
    byteCounter = 0;
    for (PlannedFile& planned : files)
    {
        view.SetStatusText(planned.file.name + UpdateText(IDS_IS_TRANSFERRED));
        view.PumpMessages();
        DownloadRequest request;
        request.url = baseUrl + planned.file.compressedName;
        request.expectedSize = planned.size;
        request.targetPath = planned.file.source;
        request.requireSzdd = true;
        bool ok = DownloadUrl(connection, view, request, errorFlag, byteCounter, created);
        planned.downloaded = created;
        if (!ok)
        {
            if (errorFlag)
                view.ShowError(planned.file.name + readError);
            return false;
        }
    }

    // Expansion pass: every file is expanded beside its destination first, so that a damaged
    // compressed file stops the run before any program file is touched.
    for (PlannedFile& planned : files)
    {
        view.SetStatusText(planned.file.name + UpdateText(IDS_EXPANDING));
        view.PumpMessages();
        if (view.CancelRequested())
            return false;
        planned.newFile = NewFileOf(planned.file.destination);
        ExpandResult result = ExpandSzddFile(planned.file.source, planned.newFile);
        // A later start does not trust a record of the replacement beside a compressed copy:
        // the replacement begins only once none is left.
        planned.downloaded = !DeleteWhenFree(planned.file.source, pause);
        if (planned.downloaded && view.CancelRequested())
            return false;
        if (result == ExpandResult::SourceFailed)
        {
            view.ShowError(planned.file.source + UpdateText(IDS_ERROR_EXPANDING_SOURCE));
            return false;
        }
        if (result == ExpandResult::DestinationFailed)
        {
            view.ShowError(planned.file.destination + destinationError);
            return false;
        }
        if (planned.downloaded)
        {
            view.ShowError(planned.file.source + UpdateText(IDS_COPY_NOT_DELETED));
            return false;
        }
    }

    // Every expansion is complete: the program files are replaced, all or none. From here on
    // the record tells a later start to finish the swap, until a failure turns it back.
    record.phase = SwapPhase::Replacing;
    if (!WriteSwapPhase(programFolder, record))
    {
        view.ShowError(SwapRecordPath(programFolder) + writeError);
        return false;
    }
    CProgramFileSwap swap(programFolder, pause);
    for (PlannedFile& planned : files)
    {
        std::string notPlainPath;
        PlaceResult placed = swap.Replace(planned.file.destination, planned.newFile, notPlainPath);
        if (placed == PlaceResult::Placed)
            planned.newFile.clear();
        if (placed != PlaceResult::Placed || view.CancelRequested())
        {
            record.phase = SwapPhase::RollingBack;
            WriteSwapPhase(programFolder, record);
            swap.Rollback();
            if (placed == PlaceResult::NotPlain)
                view.ShowError(notPlainPath + UpdateText(IDS_NOT_PLAIN_FILE));
            else if (!view.CancelRequested())
                view.ShowError(planned.file.destination + destinationError);
            return false;
        }
    }
    swap.Commit();
    view.PumpMessages();
    return true;
}
