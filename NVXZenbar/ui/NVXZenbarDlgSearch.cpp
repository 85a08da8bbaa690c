// The main dialog's symbol search: the page gets the kept placement, splitter and sort state,
// and gives them back only when it ends with OK; the instruments chosen there join the shown
// directory.
#include "NVXZenbar/ui/NVXZenbarDlg.h"

#include "NVXZenbar/ui/SearchPage.h"

void CNVXZenbarDlg::OnAddSymbols()
{
    if (!LogonGate())
        return;
    CSearchPage page(this);
    page.m_WindowPlacement = m_SearchPlacement;
    page.m_nSortColumn = m_Settings.searchSortColumn;
    page.m_nSortDirection = m_Settings.searchSortDirection;
    page.m_nSplitterPos = m_nSearchSplitter;
    if (RunChildDialog(page) != IDOK)
        return;
    m_SearchPlacement = page.m_WindowPlacement;
    m_nSearchSplitter = page.m_nSplitterPos;
    m_Settings.searchSortColumn = page.m_nSortColumn;
    m_Settings.searchSortDirection = page.m_nSortDirection;
    AddInstruments(page.m_ChosenRecords);
}
