// The main dialog's directory commands: a new export directory defined in the directory editor
// (with the instruments of the catalog it is linked to), and an existing one edited.
#include "NVXZenbar/ui/NVXZenbarDlg.h"

#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/net/KatalogRequest.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/resource.h"
#include "NVXZenbar/ui/DirChooseDlg.h"
#include "NVXZenbar/ui/DirectoryFolder.h"
#include "NVXZenbar/config/FolderPath.h"
#include "NVXZenbar/symbols/NewSymbolEntry.h"
#include "NVXZenbar/update/CatalogSync.h"
#include "winlib/DialogSeam.h"
#include "winlib/Exceptions.h"
#include "winlib/Format.h"

#include <commctrl.h>

#include <cstring>

namespace {

const size_t kMessageLines = 20;

template <size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

void ShowProblem(const std::string& text)
{
    winlib::AppMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// ---- a new directory ---------------------------------------------------------------------------

void CNVXZenbarDlg::OnAddDirectory()
{
    if (!LogonGate())
        return;
    CDirChooseDlg editor(this, &m_Directories);
    if (RunChildDialog(editor) != IDOK)
        return;
    NVXZenbaroutInfo record = editor.MakeRecord();
    int existing = editor.m_nExistingDirectory;
    if (existing < 0)
        existing = FindDirectoryByFullPath(m_Directories, record.path);
    if (existing >= 0)
    {
        ShowDirectory(existing);
        winlib::AppMessageBox(winlib::FormatString("The directory %s is already in the table of directories; it is "
                                                   "selected.",
                                                   m_Directories[existing].path)
                                  .c_str(),
                              MB_OK | MB_ICONINFORMATION);
        return;
    }

    CExportDirectory prepared;
    prepared.Init(FORMAT_ASCII_COMMA);
    const int detected = prepared.DetectFormat(record.path);
    if (detected == FORMAT_NONE)
    {
        // The editor refuses such a folder; it may have been damaged since.
        ShowProblem(winlib::FormatString("The directory %s cannot be added: %s", record.path,
                                         prepared.LastError().c_str()));
        return;
    }
    if (detected == FORMAT_NOT_FOUND && !prepared.Create(record.path, record.startDate, record.format))
    {
        ShowProblem(winlib::FormatString("The directory %s cannot be created: %s", record.path,
                                         prepared.LastError().c_str()));
        prepared.m_modified = 0;
        return;
    }
    // A master written for the catalog below carries the new directory's values.
    prepared.m_startDate = record.startDate;
    prepared.m_interval = record.interval;

    m_Directories.push_back(record);
    const int index = (int)m_Directories.size() - 1;
    StoreConfig();

    std::vector<std::string> refused;
    if (record.catalogId != 0 && LoadCatalogInto(prepared, record, refused))
        m_Directories[index].symbolCount = prepared.GetSymbolCount();

    StoreConfig();
    RefillDirList();
    // The new directory's own row, wherever the sort puts it; none when the filter hides it.
    SelectDirectoryRow(index);
    if (!m_Directories.empty())
        EnableCommand(IDC_MAIN_UPDATE_LIST, TRUE);
    if (!refused.empty())
    {
        std::string text = std::string("These instruments of the catalog were not added to ") + record.path + ":";
        for (size_t i = 0; i < refused.size() && i < kMessageLines; ++i)
            text += "\n" + refused[i];
        if (refused.size() > kMessageLines)
            text += winlib::FormatString("\n... and %ld more.", (long)(refused.size() - kMessageLines));
        ShowProblem(text);
    }
}

bool CNVXZenbarDlg::SelectDirectoryRow(int index)
{
    m_DirList.SetItemState(-1, 0, LVIS_FOCUSED);
    if (!m_DirList.SelectDir(index))
        return false;
    for (int row = 0; row < m_DirList.GetItemCount(); ++row)
        if ((int)m_DirList.GetItemData(row) == index)
        {
            m_DirList.EnsureVisible(row, FALSE);
            break;
        }
    return true;
}

void CNVXZenbarDlg::ShowDirectory(int index)
{
    if (SelectDirectoryRow(index))
        return;
    // The format filter hides it: all formats are shown again.
    m_Settings.formatFilter = -1;
    FillFormatCombo();
    RefillDirList();
    SelectDirectoryRow(index);
}

bool CNVXZenbarDlg::LoadCatalogInto(CExportDirectory& directory, const NVXZenbaroutInfo& record,
                                    std::vector<std::string>& refused)
{
    CatalogListResult list;
    CWinSocket socket;
    CKatalogRequest request;
    RunningFlag running{1};
    try
    {
        request.Open(&socket, &running);
        request.writeHeader(Command::KatalogContent, g_SessionId);
        SendCatalogContentRequest(request, record.catalogId);
        ReadCatalogList(request, list);
        request.Close();
    }
    catch (CIOException* e)
    {
        // The directory stays as created, without the catalog's instruments.
        FreeIOException(e);
        request.Close();
        return false;
    }
    if (!list.complete || list.records.empty())
        return false;

    int added = 0;
    for (const CatalogInstrument& instrument : list.records)
    {
        NewSymbol symbol;
        symbol.id = instrument.id;
        symbol.symbol = FieldText(instrument.symbol);
        symbol.name = FieldText(instrument.name);
        symbol.firstDate = record.startDate;
        symbol.lastDate = record.startDate;
        symbol.interval = record.interval;
        std::string why;
        NewSymbolResult result = AddNewSymbol(directory, symbol, why);
        if (result == NEW_SYMBOL_ADDED)
            ++added;
        else if (result == NEW_SYMBOL_REFUSED)
            refused.push_back(symbol.symbol + ": " + why);
    }
    // Without a single instrument the folder's master stays as it was.
    if (added == 0)
        return true;
    if (!directory.Save())
    {
        ShowProblem(winlib::FormatString("The symbol list of %s cannot be written: %s", record.path,
                                         directory.LastError().c_str()));
        // Nothing is tried again behind the user's back when the object goes.
        directory.m_modified = 0;
    }
    return true;
}

// ---- an existing directory ---------------------------------------------------------------------

void CNVXZenbarDlg::OnDirListDblClk(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (m_Directories.empty())
        return;
    int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    if (row < 0 || row >= m_DirList.GetItemCount())
        return;
    size_t index = (size_t)m_DirList.GetItemData(row);
    if (!LogonGate())
        return;
    EditDirectory(index);
}

void CNVXZenbarDlg::OnEditDirectory()
{
    if (!LogonGate())
        return;
    int row = m_DirList.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    EditDirectory((size_t)m_DirList.GetItemData(row));
}

void CNVXZenbarDlg::EditDirectory(size_t index)
{
    if (index >= m_Directories.size())
        ThrowInvalidArgException();
    CDirChooseDlg editor(this, &m_Directories);
    editor.SetFromRecord(m_Directories[index]);
    if (RunChildDialog(editor) != IDOK)
        return;
    NVXZenbaroutInfo edited = m_Directories[index];
    editor.ApplyEditTo(edited);
    // The shown directory takes the new values only when it is the one edited. Its master keeps
    // the start date: the edit is taken into the table and the configuration only once the master
    // holds it, so that both keep showing what is on disk when it cannot be written.
    if ((int)index == m_nSelectedDir && SameFolderPath(m_ShownDir.m_directory, edited.path))
    {
        const double startDate = m_ShownDir.m_startDate;
        const int16_t interval = m_ShownDir.m_interval;
        m_ShownDir.m_startDate = edited.startDate;
        m_ShownDir.m_interval = edited.interval;
        if (!m_ShownDir.Save())
        {
            m_ShownDir.m_startDate = startDate;
            m_ShownDir.m_interval = interval;
            ShowProblem(winlib::FormatString("The changes to %s were not kept: its symbol list cannot be written: %s",
                                             edited.path, m_ShownDir.LastError().c_str()));
            return;
        }
    }
    m_Directories[index] = edited;
    StoreConfig();
    RecountDirectories();
}
