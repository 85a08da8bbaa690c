#include "NVXZenbar/ui/DirEdit.h"

#include "NVXZenbar/ui/FolderBrowser.h"
#include "NVXZenbar/ui/ResourceText.h"
#include "NVXZenbar/resource.h"

namespace {

const int kButtonWidth = 20;

}  // namespace

WL_BEGIN_MESSAGE_MAP(CDirEdit, CEditEx)
    WL_ON_BN_CLICKED(IDC_DIREDIT_BROWSE, OnBrowse)
    WL_ON_MESSAGE(WM_ENABLE, OnEnable)
WL_END_MESSAGE_MAP()

CDirEdit::CDirEdit() {}

CDirEdit::~CDirEdit() {}

void CDirEdit::PreSubclassWindow()
{
    ModifyStyle(0, WS_CLIPCHILDREN | WS_TABSTOP);
    RECT r;
    GetClientRect(&r);
    r.left = r.right - kButtonWidth;
    // The button belongs to the field: a field disabled from the start has it disabled too.
    const DWORD disabled = IsWindowEnabled() ? 0 : WS_DISABLED;
    if (m_BrowseButton.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_BITMAP | disabled, r, this,
                              IDC_DIREDIT_BROWSE))
    {
        if (m_BrowseBitmap.LoadBitmap(IDB_EDIT_BROWSE))
            m_BrowseButton.SetBitmap(m_BrowseBitmap);
        m_BrowseButton.ShowWindow(SW_SHOW);
    }
}

void CDirEdit::PostNcDestroy()
{
    m_BrowseBitmap.DeleteObject();
    CEditEx::PostNcDestroy();
}

LRESULT CDirEdit::OnEnable(WPARAM enabled, LPARAM)
{
    // A field that takes no folder offers no chooser either: the button is greyed with it.
    if (m_BrowseButton.m_hWnd)
        m_BrowseButton.EnableWindow(enabled ? TRUE : FALSE);
    return Default();
}

void CDirEdit::OnBrowse()
{
    CFolderBrowser browser;
    std::string title = LoadResourceText(IDS_SELECT_OLD_DIRECTORY, "Select old bzk-Vantrel directory");
    if (browser.BrowseForFolder(this, GetWindowText(), title))
        SetWindowText(browser.GetPath());
}
