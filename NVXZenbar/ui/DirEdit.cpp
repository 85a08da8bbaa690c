#include "NVXZenbar/ui/DirEdit.h"

#include "NVXZenbar/ui/FolderBrowser.h"
#include "NVXZenbar/ui/ResourceText.h"
#include "NVXZenbar/resource.h"

namespace {

const int kButtonWidth = 20;

}  // namespace

WL_BEGIN_MESSAGE_MAP(CDirEdit, CEditEx)
    WL_ON_BN_CLICKED(IDC_DIREDIT_BROWSE, OnBrowse)
WL_END_MESSAGE_MAP()

CDirEdit::CDirEdit() {}

CDirEdit::~CDirEdit() {}

void CDirEdit::PreSubclassWindow()
{
    ModifyStyle(0, WS_CLIPCHILDREN | WS_TABSTOP);
    RECT r;
    GetClientRect(&r);
    r.left = r.right - kButtonWidth;
    if (m_BrowseButton.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_BITMAP, r, this,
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

void CDirEdit::OnBrowse()
{
    CFolderBrowser browser;
    std::string title = LoadResourceText(IDS_SELECT_OLD_DIRECTORY, "Select old bzk-Vantrel directory");
    if (browser.BrowseForFolder(this, GetWindowText(), title))
        SetWindowText(browser.GetPath());
}
