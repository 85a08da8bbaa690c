#include "Update/NVXUpdate/UpdateRun.h"

#include "Update/NVXUpdate/ProgramFileSwap.h"
#include "Update/NVXUpdate/SzddFile.h"
#include "Update/NVXUpdate/UpdateDownload.h"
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

bool SameCompressedName(const std::vector<PlannedFile>& files, const ListedFile& file)
{
    for (const PlannedFile& planned : files)
        if (_stricmp(planned.file.source.c_str(), file.source.c_str()) == 0)
            return true;
    return false;
}

}  // namespace

bool RunUpdate(CUpdateView& view, const std::string& programFolder)
{
    view.SetStatusText(UpdateText(IDS_OPEN_CONNECTION));
    std::string baseUrl = ReadUpdateBaseUrl(programFolder);
    if (!IsAllowedBaseUrl(baseUrl))
    {
        view.ShowError(baseUrl + UpdateText(IDS_ADDRESS_REFUSED));
        return false;
    }

    CUpdateConnection connection;
    if (!connection.Open(UpdateText(IDS_UPDATE_AGENT)))
        return false;
    HINTERNET internet = connection.Handle();

    // The list.
    const std::string listName = UpdateText(IDS_LIST_NAME);
    const std::string readError = UpdateText(IDS_ERROR_READING);
    std::string listUrl = baseUrl + listName;
    view.SetStatusText(UpdateText(IDS_READING_LIST));
    view.PumpMessages();
    long long listLength = 0;
    if (QueryContentLength(internet, listUrl, UPDATE_LIST_MAX_LENGTH, listLength) != HeadResult::Ok)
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
    if (!DownloadUrl(internet, view, listRequest, errorFlag, byteCounter, created))
    {
        if (errorFlag)
            view.ShowError(listName + readError);
        return false;
    }
    std::vector<std::string> names = ParseUpdateList(list.bytes.data(), static_cast<size_t>(listLength));
    view.SetStatusText(UpdateText(IDS_UPDATE_RUNNING));
    view.PumpMessages();

    // Size pass: every name is checked and every file's size asked for before anything is
    // downloaded.
    std::vector<PlannedFile> files;
    files.reserve(names.size());
    CRunFiles runFiles(files);
    long long total = 0;
    for (const std::string& name : names)
    {
        PlannedFile planned;
        long long size = 0;
        if (!CheckListedName(programFolder, name, planned.file) || SameCompressedName(files, planned.file) ||
            QueryContentLength(internet, baseUrl + planned.file.compressedName, UPDATE_FILE_MAX_LENGTH, size) !=
                HeadResult::Ok ||
            total + size > INT_MAX)
        {
            view.ShowError(name + readError);
            return false;
        }
        planned.size = size;
        total += size;
        files.push_back(planned);
        view.PumpMessages();
    }
    view.SetProgressRange(static_cast<int>(total));
    view.PumpMessages();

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
        bool ok = DownloadUrl(internet, view, request, errorFlag, byteCounter, created);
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
    const std::string destinationError = UpdateText(IDS_ERROR_EXPANDING_DEST);
    for (PlannedFile& planned : files)
    {
        view.SetStatusText(planned.file.name + UpdateText(IDS_EXPANDING));
        view.PumpMessages();
        planned.newFile = NewFileBeside(planned.file.destination, "zun");
        ExpandResult result = planned.newFile.empty()
                                  ? ExpandResult::DestinationFailed
                                  : ExpandSzddFile(planned.file.source, planned.newFile);
        DeleteFileA(planned.file.source.c_str());
        planned.downloaded = false;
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
    }

    // Every expansion is complete: the program files are replaced, all or none.
    CProgramFileSwap swap([&view](DWORD milliseconds) { view.Pause(milliseconds); });
    for (PlannedFile& planned : files)
    {
        if (!swap.Replace(planned.file.destination, planned.newFile))
        {
            swap.Rollback();
            view.ShowError(planned.file.destination + destinationError);
            return false;
        }
        planned.newFile.clear();
    }
    swap.Commit();
    view.PumpMessages();
    return true;
}
