#include "NVXZenbar/ui/SymbolDataDlg.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/ui/EditPriceDlg.h"
#include "NVXZenbar/ui/SplitDataDlg.h"
#include "NVXZenbar/ui/SymbolDataDlgSplit.h"
#include "NVXZenbar/config/UserSettings.h"
#include "NVXZenbar/update/DownloadProgressDlg.h"
#include "winlib/DataExchange.h"
#include "winlib/DialogSeam.h"
#include "winlib/Format.h"
#include "winlib/NumberText.h"

namespace {

// Grid lines, full-row select and multiple work areas.
const DWORD kBarListExStyle = 0x2021;
// The caption is kept within what a 260-character caption buffer holds.
const size_t kCaptionLimit = 259;

struct BarColumn
{
    const char* header;
    int width;
    int format;
};

const BarColumn kColumns[] = {
    {"Time", 55, LVCFMT_LEFT},
    {"Open", 50, LVCFMT_RIGHT},
    {"High", 50, LVCFMT_RIGHT},
    {"Low", 50, LVCFMT_RIGHT},
    {"Close", 50, LVCFMT_RIGHT},
    {"Volume", 50, LVCFMT_RIGHT},
};

std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

std::string SymbolOf(const ExportSymbolInfo& entry)
{
    return FieldText(entry.symbol, sizeof(entry.symbol));
}

std::string SlashedDate(std::string text)
{
    std::replace(text.begin(), text.end(), '.', '/');
    return text;
}

std::string Price(float value)
{
    return winlib::FormatFixed(value, 3);
}

bool SameFloat(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

bool SameValues(const PERIODE& a, const PERIODE& b)
{
    return SameFloat(a.open, b.open) && SameFloat(a.high, b.high) && SameFloat(a.low, b.low) &&
           SameFloat(a.close, b.close) && a.volume == b.volume;
}

}  // namespace

WL_BEGIN_MESSAGE_MAP(CSymbolDataDlg, CDialogEx)
    WL_ON_NOTIFY(NM_DBLCLK, IDC_SYMDATA_LIST, OnDblClkList)
    WL_ON_NOTIFY(LVN_GETDISPINFOA, IDC_SYMDATA_LIST, OnGetDispInfoList)
    WL_ON_BN_CLICKED(IDC_SYMDATA_SPLIT, OnBnClickedSplit)
    WL_ON_BN_CLICKED(IDC_SYMDATA_DELETE, OnBnClickedDelete)
    WL_ON_BN_CLICKED(IDC_SYMDATA_DOWNLOAD, OnBnClickedDownload)
WL_END_MESSAGE_MAP()

CSymbolDataDlg::CSymbolDataDlg(CWnd* parent)
    : CDialogEx(IDD_SYMBOL_DATA, parent),
      m_pDataFile(nullptr),
      m_pSettings(nullptr),
      m_pDirectory(nullptr),
      m_nSymbolIndex(-1)
{
}

CSymbolDataDlg::CSymbolDataDlg(CWnd* parent, CExportDirectory& directory, int symbolIndex,
                               const UserSettings* settings)
    : CDialogEx(IDD_SYMBOL_DATA, parent),
      m_pDataFile(nullptr),
      m_pSettings(settings),
      m_pDirectory(&directory),
      m_nSymbolIndex(symbolIndex)
{
}

CSymbolDataDlg::~CSymbolDataDlg() {}

INT_PTR CSymbolDataDlg::DoModal()
{
    if (m_pDirectory && !LoadEntry())
        return IDCANCEL;
    if (!m_pDataFile)
        return IDCANCEL;
    return CDialogEx::DoModal();
}

void CSymbolDataDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_SYMDATA_LIST, m_List);
}

BOOL CSymbolDataDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();

    const ExportSymbolInfo& entry = m_pDataFile->m_symbolInfo;
    std::string caption = GetWindowText() + " " + SymbolOf(entry) + "," + FieldText(entry.name, sizeof(entry.name));
    if (caption.size() > kCaptionLimit)
        caption.resize(kCaptionLimit);
    SetWindowText(caption);

    for (int i = 0; i < static_cast<int>(sizeof(kColumns) / sizeof(kColumns[0])); ++i)
        m_List.InsertColumn(i, kColumns[i].header, kColumns[i].format, kColumns[i].width);
    m_List.SetExtendedStyle(kBarListExStyle);
    FillList();
    return TRUE;
}

void CSymbolDataDlg::OnOK()
{
    // On a directory entry the editor writes what the user kept; a failed write leaves it open.
    if (m_pDirectory && !SaveEntry())
        return;
    CDialogEx::OnOK();
}

void CSymbolDataDlg::OnDblClkList(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    PeriodeArray& bars = m_pDataFile->m_bars;
    if (row < 0 || row >= static_cast<int>(bars.size()))
        return;
    CEditPriceDlg dialog(this);
    dialog.m_Bar = bars[row];
    if (dialog.DoModal() != IDOK)
        return;
    PERIODE& bar = bars[row];
    // Only a bar whose values really changed is marked, so that a save rewrites only it.
    if (!SameValues(bar, dialog.m_Bar))
    {
        bar.open = dialog.m_Bar.open;
        bar.high = dialog.m_Bar.high;
        bar.low = dialog.m_Bar.low;
        bar.close = dialog.m_Bar.close;
        bar.volume = dialog.m_Bar.volume;
        bar.changed = 1;
    }
    ShowBars();
}

void CSymbolDataDlg::OnGetDispInfoList(NMHDR* header, LRESULT* result)
{
    *result = 0;
    LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0)
        return;
    const PeriodeArray& bars = m_ShownBars;
    const std::string text = item.iItem >= 0 && item.iItem < static_cast<int>(bars.size())
                                 ? CellText(bars[item.iItem], item.iSubItem)
                                 : std::string();
    lstrcpynA(item.pszText, text.c_str(), item.cchTextMax);
}

void CSymbolDataDlg::OnBnClickedSplit()
{
    PeriodeArray& bars = m_pDataFile->m_bars;
    if (bars.empty())
        return;
    int row = m_List.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= static_cast<int>(bars.size()))
        row = static_cast<int>(bars.size()) - 1;

    CSplitDataDlg dialog(this);
    dialog.m_nSplitDate = bars[row].day;
    if (dialog.DoModal() != IDOK)
        return;
    const float factor = dialog.m_fFactor;
    if (factor < 0.0f || factor == 1.0f)
        return;

    size_t before = 0;
    while (before < bars.size() && bars[before].day < dialog.m_nSplitDate)
        ++before;
    const std::string refused = SplitBarsBefore(bars, before, factor, m_pDataFile->m_format);
    if (!refused.empty())
    {
        winlib::AppMessageBox(refused.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ShowBars();
}

void CSymbolDataDlg::OnBnClickedDelete()
{
    PeriodeArray& bars = m_pDataFile->m_bars;
    std::vector<int> rows;
    for (int row = m_List.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_List.GetNextItem(row, LVNI_SELECTED))
        if (row < static_cast<int>(bars.size()))
            rows.push_back(row);
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());

    const std::string question =
        rows.size() == 1
            ? winlib::FormatString("Are you sure you want to remove '%s'?", FormatDate(bars[rows[0]].day).c_str())
            : winlib::FormatString("Are you sure you want to remove %ld quotes?", static_cast<long>(rows.size()));
    if (winlib::AppMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        bars.erase(bars.begin() + *it);
    // The deleted rows were the selected ones; the rows after them now show other bars.
    m_List.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ShowBars();
}

void CSymbolDataDlg::OnBnClickedDownload()
{
    const std::vector<NVXZenbaroutInfo> noDirectories;
    CDownloadProgressDlg dialog(this, noDirectories);
    if (m_pSettings)
    {
        dialog.m_strAccount = FieldText(m_pSettings->account, sizeof(m_pSettings->account));
        dialog.m_strPassword = FieldText(m_pSettings->password, sizeof(m_pSettings->password));
    }
    // The worker merges into the file object itself; a stopped download may have merged
    // already, and is undone so that the bars stay as they were (and match the rows).
    const double firstDate = m_pDataFile->m_symbolInfo.firstDate;
    const double lastDate = m_pDataFile->m_symbolInfo.lastDate;
    if (dialog.SetDataEditorSymbol(m_pDataFile) == IDOK)
    {
        FillList();
        return;
    }
    m_pDataFile->m_bars = m_ShownBars;
    m_pDataFile->m_symbolInfo.firstDate = firstDate;
    m_pDataFile->m_symbolInfo.lastDate = lastDate;
}

void CSymbolDataDlg::FillList()
{
    ShowBars();
    // Sized once the rows are there, so that the last column, which takes the rest of the row,
    // sees the width left beside the vertical scroll bar.
    for (int i = 0; i < static_cast<int>(sizeof(kColumns) / sizeof(kColumns[0])); ++i)
        m_List.SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
    const int last = static_cast<int>(m_pDataFile->m_bars.size()) - 1;
    if (last >= 0)
    {
        m_List.EnsureVisible(last, FALSE);
        m_List.SetItemState(-1, 0, LVIS_FOCUSED);
        m_List.SetItemState(last, LVIS_SELECTED, LVIS_SELECTED);
    }
}

void CSymbolDataDlg::ShowBars()
{
    // The list holds no texts of its own (owner data): row i asks for bar i when it is drawn.
    // It asks a copy: a download merges into the data file on its worker thread while the
    // list may be drawn behind the download dialog.
    m_ShownBars = m_pDataFile->m_bars;
    // A change of the count scrolls the list where it must, and the whole list is drawn
    // again, so that no row keeps the picture of a bar that has moved.
    if (m_List.GetItemCount() != static_cast<int>(m_ShownBars.size()))
        m_List.SetItemCountEx(static_cast<int>(m_ShownBars.size()), 0);
    m_List.Invalidate();
    m_List.UpdateWindow();
}

std::string CSymbolDataDlg::CellText(const PERIODE& bar, int column) const
{
    switch (column)
    {
    case 0:
        return SlashedDate(m_pDataFile->m_format == FORMAT_ASCII_COMMA_INTRADAY ? FormatDateTime(bar.day, bar.time)
                                                                                 : FormatDate(bar.day));
    case 1: return Price(bar.open);
    case 2: return Price(bar.high);
    case 3: return Price(bar.low);
    case 4: return Price(bar.close);
    case 5: return winlib::FormatString("%ld", static_cast<long>(bar.volume));
    default: return std::string();
    }
}

bool CSymbolDataDlg::LoadEntry()
{
    if (m_nSymbolIndex < 0 || m_nSymbolIndex >= m_pDirectory->GetSymbolCount())
        return false;
    const ExportSymbolInfo entry = *m_pDirectory->GetSymbol(m_nSymbolIndex);
    m_pOwnFile.reset(new CExportDataFile());
    m_pOwnFile->LoadBars(m_pDirectory->m_directory, &entry, m_pDirectory->m_format);
    const DataFileLoadStatus status = m_pOwnFile->LoadStatus();
    // A missing file opens without bars; OK then creates it.
    if (status == DATAFILE_LOADED || status == DATAFILE_MISSING)
    {
        m_pDataFile = m_pOwnFile.get();
        return true;
    }
    const std::string why = m_pOwnFile->LastError().empty()
                                ? std::string("this directory's format has no price data files that can be read")
                                : m_pOwnFile->LastError();
    winlib::AppMessageBox(winlib::FormatString("The price data of '%s' cannot be edited: %s", SymbolOf(entry).c_str(),
                                               why.c_str())
                              .c_str(),
                          MB_OK | MB_ICONEXCLAMATION);
    m_pOwnFile.reset();
    return false;
}

bool CSymbolDataDlg::SaveEntry()
{
    CExportDataFile& file = *m_pDataFile;
    if (!file.SaveBars(1))
    {
        winlib::AppMessageBox(winlib::FormatString("The price data of '%s' could not be saved: %s",
                                                   SymbolOf(file.m_symbolInfo).c_str(), file.LastError().c_str())
                                  .c_str(),
                              MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    file.m_symbolInfo.firstDate =
        file.m_bars.empty() ? 0.0 : DayNumberToOleDate(file.m_bars.front().day, file.m_bars.front().time).GetValue();
    file.m_symbolInfo.lastDate = file.LastBarDate();
    if (m_nSymbolIndex >= 0 && m_nSymbolIndex < m_pDirectory->GetSymbolCount())
    {
        *m_pDirectory->GetSymbol(m_nSymbolIndex) = file.m_symbolInfo;
        m_pDirectory->m_modified = 1;
    }
    // The store's reason names the master file that could not be replaced.
    if (!m_pDirectory->Save())
        winlib::AppMessageBox(winlib::FormatString("The master of the directory %s could not be written: %s",
                                                   m_pDirectory->m_directory, m_pDirectory->LastError().c_str())
                                  .c_str(),
                              MB_OK | MB_ICONEXCLAMATION);
    return true;
}
