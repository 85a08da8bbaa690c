// The main dialog's symbol commands: the instruments chosen in the symbol search added to the
// shown directory, symbols removed from it, a symbol opened in the symbol data editor, an
// instrument found over all directories, and symbols dropped on another directory to be copied
// or moved there.
#include "NVXZenbar/ui/NVXZenbarDlg.h"

#include "NVXZenbar/net/InstrumentRecord.h"
#include "NVXZenbar/net/SymbolLookup.h"
#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/ui/CopyMoveSymbolsDlg.h"
#include "NVXZenbar/ui/FindInstrumentDlg.h"
#include "NVXZenbar/symbols/NewSymbolEntry.h"
#include "NVXZenbar/ui/ResourceText.h"
#include "NVXZenbar/ui/SymbolDataDlg.h"
#include "winlib/DialogSeam.h"
#include "winlib/Exceptions.h"
#include "winlib/Format.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Most lines a message lists; the rest is counted.
const size_t kMessageLines = 20;

template <size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size() && i < kMessageLines; ++i)
        text += "\n" + lines[i];
    if (lines.size() > kMessageLines)
        text += winlib::FormatString("\n... and %ld more.", (long)(lines.size() - kMessageLines));
    return text;
}

}  // namespace

// ---- adding the instruments chosen in the symbol search ---------------------------------------

void CNVXZenbarDlg::AddInstruments(const std::vector<WATCH>& chosen)
{
    if (m_nSelectedDir < 0 || m_nSelectedDir >= (int)m_Directories.size() || m_ShownDir.m_directory[0] == 0)
        return;
    std::vector<std::string> refused;
    for (const WATCH& record : chosen)
    {
        WATCH instrument;
        CopyWatchWithChange(&instrument, &record);
        NewSymbol symbol;
        symbol.id = instrument.sym.id;
        symbol.symbol = FieldText(instrument.sym.symbol);
        symbol.name = FieldText(instrument.sym.name);
        symbol.firstDate = m_ShownDir.m_startDate;
        symbol.lastDate = 0.0;
        symbol.interval = m_ShownDir.m_interval;
        std::string why;
        if (AddNewSymbol(m_ShownDir, symbol, why) == NEW_SYMBOL_REFUSED)
            refused.push_back(symbol.symbol + ": " + why);
    }
    if (m_ShownDir.m_modified)
        SaveShownDirectory();
    // Counted first, so that the configuration keeps the new count.
    RecountDirectories();
    StoreConfig();
    RefreshSymbolList();
    if (!refused.empty())
        winlib::AppMessageBox(("These instruments were not added to " + std::string(m_ShownDir.m_directory) + ":" +
                               Lines(refused)).c_str(),
                              MB_OK | MB_ICONEXCLAMATION);
}

// ---- removing symbols --------------------------------------------------------------------------

void CNVXZenbarDlg::OnRemoveSymbols()
{
    if (m_SymbolList.GetSelectedCount() == 0)
        return;

    // The selected rows' own entries: several entries may share a server id (0 for every
    // symbol the server has not named), so only the index says which one the user meant.
    std::vector<int> indexes;
    for (int row = m_SymbolList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_SymbolList.GetNextItem(row, LVNI_SELECTED))
    {
        int index = m_SymbolList.GetSymbolIndex(row);
        if (index >= 0 && index < m_ShownDir.GetSymbolCount())
            indexes.push_back(index);
    }
    if (indexes.empty())
        return;

    std::string question =
        indexes.size() == 1
            ? winlib::FormatString("Are you sure you want to remove '%s'?",
                                   FieldText(m_ShownDir.GetSymbol(indexes[0])->name).c_str())
            : winlib::FormatString("Are you sure you want to remove %ld symbols?", (long)indexes.size());
    if (winlib::AppMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
    {
        std::sort(indexes.begin(), indexes.end());
        std::vector<ExportSymbolInfo> removed;
        // From the last, so that the indexes still to come keep their entries.
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        {
            removed.push_back(*m_ShownDir.GetSymbol(*it));
            m_ShownDir.m_symbols.erase(m_ShownDir.m_symbols.begin() + *it);
        }
        m_ShownDir.m_modified = 1;
        // The list must not show rows of entries that are gone while a message box below lets
        // it draw itself.
        m_SymbolList.SetDirectory(&m_ShownDir);
        // The data files go only once the master no longer lists their symbols.
        if (SaveShownDirectory())
        {
            // A file that an entry still listed names stays (the daily and the weekly entry
            // of one ASCII symbol name one file).
            const std::vector<int> holders = m_ShownDir.EntriesNamingDataFilesOf(removed);
            std::vector<std::string> stillNamed, undeleted;
            for (size_t k = 0; k < removed.size(); ++k)
            {
                CExportDataFile file;
                if (!file.MakeFileName(m_ShownDir.m_directory, &removed[k], m_ShownDir.m_format))
                    continue;
                if (holders[k] >= 0)
                    stillNamed.push_back(std::string(file.m_fileName) + ": " +
                                         EntryDescription(*m_ShownDir.GetSymbol(holders[k])) + " still names it");
                else if (::GetFileAttributesA(file.m_fileName) != INVALID_FILE_ATTRIBUTES && !file.DeleteDataFile())
                    undeleted.push_back(file.m_fileName);
            }
            std::string text;
            if (!stillNamed.empty())
                text = "The symbols were removed, but these data files were kept, as an entry that stays in the "
                       "directory still names each of them:" + Lines(stillNamed);
            if (!undeleted.empty())
                text += text.empty() ? "The symbols were removed, but these data files could not be deleted:" + Lines(undeleted)
                                     : "\n\nThese data files could not be deleted:" + Lines(undeleted);
            if (!text.empty())
                winlib::AppMessageBox(text.c_str(), MB_OK | (undeleted.empty() ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
        }
        else
        {
            // The master on disk still lists them: show what it holds.
            m_ShownDir.Reload();
        }
        RecountDirectories();
    }
    StoreConfig();
    RefreshSymbolList();
}

// ---- the symbol data editor --------------------------------------------------------------------

void CNVXZenbarDlg::OnSymbolListDblClk(NMHDR* header, LRESULT* result)
{
    *result = 0;
    int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    if (row < 0 || row >= m_SymbolList.GetItemCount() || m_SymbolList.GetSymbolIndex(row) < 0)
        return;
    OpenSymbolOfRow(row);
}

void CNVXZenbarDlg::OnOpenSymbol()
{
    if (m_SymbolList.GetSelectedCount() != 1)
        return;
    OpenSymbolOfRow(m_SymbolList.GetNextItem(-1, LVNI_SELECTED));
}

void CNVXZenbarDlg::OpenSymbolOfRow(int row)
{
    // The editor's download reaches the data server.
    if (!LogonGate())
        return;
    int index = m_SymbolList.GetSymbolIndex(row);
    if (index < 0 || index >= m_ShownDir.GetSymbolCount())
        return;
    // The editor loads the bars, and on OK saves them and the entry's new dates in the master.
    CSymbolDataDlg editor(this, m_ShownDir, index, &m_Settings);
    if (RunChildDialog(editor) != IDOK)
        return;
    m_SymbolList.SetDirectory(&m_ShownDir);
    m_SymbolList.Invalidate();
}

// ---- find instrument ---------------------------------------------------------------------------

void CNVXZenbarDlg::OnFindInstrument()
{
    CFindInstrumentInDirectoriesDlg dialog(this, m_Directories);
    if (RunChildDialog(dialog) != IDOK || dialog.m_nChosen < 0 || dialog.m_nChosen >= (int)m_Directories.size())
        return;
    const int chosen = dialog.m_nChosen;
    // The search covers every directory; one the format filter hides is shown by showing all.
    if (!m_DirList.ContainsDir(chosen))
    {
        m_Settings.formatFilter = -1;
        FillFormatCombo();
        RefillDirList();
    }
    if (!m_DirList.SelectDir(chosen))
        return;
    for (int row = 0; row < m_DirList.GetItemCount(); ++row)
        if ((int)m_DirList.GetItemData(row) == chosen)
        {
            m_DirList.EnsureVisible(row, FALSE);
            break;
        }
    m_SymbolList.SelectMatching(dialog.m_strLastSearch);
    GotoDlgCtrl(m_SymbolList.m_hWnd);
}

// ---- dropping symbols on a directory ----------------------------------------------------------

LRESULT CNVXZenbarDlg::IsDirLinkedOrCurrent(WPARAM rowParam, LPARAM)
{
    const int row = (int)rowParam;
    // Over no row (-1) or past the last one there is no directory to drop on.
    if (row < 0 || row >= m_DirList.GetItemCount())
        return 1;
    size_t index = (size_t)m_DirList.GetItemData(row);
    if (index >= m_Directories.size())
        ThrowInvalidArgException();
    return m_Directories[index].catalogId != 0 || (int)index == m_nSelectedDir ? 1 : 0;
}

LRESULT CNVXZenbarDlg::OnDropSymbols(WPARAM rowParam, LPARAM)
{
    if (m_SymbolList.GetSelectedCount() == 0)
        return 0;
    const int row = (int)rowParam;
    if (row < 0 || row >= m_DirList.GetItemCount())
        return 0;
    size_t target = (size_t)m_DirList.GetItemData(row);
    if (target >= m_Directories.size())
        ThrowInvalidArgException();
    const int source = m_nSelectedDir;
    if (source < 0 || source >= (int)m_Directories.size() || (int)target == source)
        return 0;
    if (m_Directories[target].catalogId != 0)
    {
        winlib::AppMessageBox(LoadResourceText(IDS_DIR_LINKED_TO_CATALOG,
                                               "The selected directory is linked to a Korvane Realtime Catalog "
                                               "and the content can not be modifyed")
                                  .c_str(),
                              MB_OK);
        return 0;
    }

    // The lookup below needs the log-on's session: without it every id stays 0, and a target
    // then takes only the first of the symbols.
    if (!LogonGate())
        return 0;
    if (m_ShownDir.m_format == FORMAT_METASTOCK || m_ShownDir.m_format == FORMAT_HERMES)
    {
        if (LookupDirectorySymbols(m_ShownDir) != LOOKUP_DONE)
        {
            winlib::AppMessageBox(("The data server could not name the instruments of the symbols in " +
                                   std::string(m_ShownDir.m_directory) + "; nothing was copied or moved.")
                                      .c_str(),
                                  MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
    }

    std::vector<ExportSymbolInfo> symbols;
    for (int selected = m_SymbolList.GetNextItem(-1, LVNI_SELECTED); selected >= 0;
         selected = m_SymbolList.GetNextItem(selected, LVNI_SELECTED))
    {
        int index = m_SymbolList.GetSymbolIndex(selected);
        if (index >= 0 && index < m_ShownDir.GetSymbolCount())
            symbols.push_back(*m_ShownDir.GetSymbol(index));
    }
    if (symbols.empty())
        return 0;
    // The copy reads the source's master from disk: unsaved changes must be there first.
    if (m_ShownDir.m_modified && !SaveShownDirectory())
        return 0;

    CCopyMoveSymbolsDlg dialog;
    dialog.m_Directories = m_Directories;
    dialog.m_nSource = source;
    dialog.m_Symbols = symbols;
    dialog.m_nTarget = (int)target;
    if (RunChildDialog(dialog) != IDOK)
        return 0;
    RecountDirectories();
    StoreConfig();
    m_ShownDir.Reload();
    m_SymbolList.SetDirectory(&m_ShownDir);
    m_SymbolList.Invalidate();
    return 0;
}

// ---- helpers -----------------------------------------------------------------------------------

bool CNVXZenbarDlg::SaveShownDirectory()
{
    if (m_ShownDir.Save())
        return true;
    winlib::AppMessageBox(winlib::FormatString("The symbol list of %s cannot be written: %s", m_ShownDir.m_directory,
                                               m_ShownDir.LastError().c_str())
                              .c_str(),
                          MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CNVXZenbarDlg::RecountDirectories()
{
    m_DirList.Recount(m_Directories);
    // The configuration keeps each count for the next start, which shows it without reading
    // every master again.
    for (int row = 0; row < m_DirList.GetItemCount(); ++row)
    {
        size_t index = (size_t)m_DirList.GetItemData(row);
        if (index < m_Directories.size())
            m_Directories[index].symbolCount = atoi(m_DirList.GetItemText(row, 2).c_str());
    }
}
