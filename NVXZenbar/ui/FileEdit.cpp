/*
 * Creates two buttons as children at the edit's right edge when the edit is subclassed, and routes
 * their clicks through the message map to OnBrowse and OnOpenFile. Browsing builds the filter from
 * the stored extension and shows the open dialog with the field's text as the starting name. The
 * chosen path is written back into the field. The buttons' pictures are freed when the edit's
 * window goes.
 */
#include "NVXZenbar/ui/FileEdit.h"

#include "NVXZenbar/ui/ResourceText.h"
#include "NVXZenbar/resource.h"
#include "winlib/DialogSeam.h"

#include <commdlg.h>

#include <cstring>

namespace {

// Width of each picture button at the edit's right edge.
const int kButtonWidth = 20;

}  // namespace

WL_BEGIN_MESSAGE_MAP(CFileEdit, CEditEx)
    WL_ON_BN_CLICKED(IDC_FILEEDIT_OPEN, OnOpenFile)
    WL_ON_BN_CLICKED(IDC_FILEEDIT_BROWSE, OnBrowse)
WL_END_MESSAGE_MAP()

CFileEdit::CFileEdit()
{
    std::memset(m_szExtension, 0, sizeof(m_szExtension));
}

CFileEdit::~CFileEdit() {}

void CFileEdit::SetExtension(const char* extension)
{
    // Cleared first so that a shorter extension leaves no tail of the previous one; a null pointer
    // leaves it empty, and longer text is cut to 7 characters with the last byte staying NUL.
    std::memset(m_szExtension, 0, sizeof(m_szExtension));
    if (extension)
        std::strncpy(m_szExtension, extension, sizeof(m_szExtension) - 1);
}

void CFileEdit::PreSubclassWindow()
{
    // WS_CLIPCHILDREN keeps the edit's own painting off the buttons that now lie inside it.
    ModifyStyle(0, WS_CLIPCHILDREN | WS_TABSTOP);
    RECT r;
    GetClientRect(&r);
    // Example: a client width of 200 puts the browse button at 180..200 and, after the shift
    // below, the open button at 160..180.
    r.left = r.right - kButtonWidth;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_BITMAP;
    if (m_BrowseButton.Create("", style, r, this, IDC_FILEEDIT_BROWSE))
    {
        if (m_BrowseBitmap.LoadBitmap(IDB_EDIT_BROWSE))
            m_BrowseButton.SetBitmap(m_BrowseBitmap);
        m_BrowseButton.ShowWindow(SW_SHOW);
    }
    r.left -= kButtonWidth;
    r.right -= kButtonWidth;
    std::string caption = LoadResourceText(IDS_FILE_EDIT_OPEN, "Open");
    if (m_OpenButton.Create(caption.c_str(), style, r, this, IDC_FILEEDIT_OPEN))
    {
        if (m_OpenBitmap.LoadBitmap(IDB_FILE_EDIT_OPEN))
            m_OpenButton.SetBitmap(m_OpenBitmap);
        m_OpenButton.ShowWindow(SW_SHOW);
    }
}

void CFileEdit::PostNcDestroy()
{
    m_BrowseBitmap.DeleteObject();
    m_OpenBitmap.DeleteObject();
    CEditEx::PostNcDestroy();
}

void CFileEdit::OnOpenFile()
{
    std::string command = "notepad.exe " + GetWindowText();
    ::WinExec(command.c_str(), SW_SHOW);
}

std::string CFileEdit::BuildFilter() const
{
    // With the default texts and the extension "txt" this gives "Files (*.txt)|*.txt;|All files
    // (*.*)|*.*||".
    std::string filter = LoadResourceText(IDS_FILE_FILTER_START, "Files (*.");
    filter += m_szExtension;
    filter += LoadResourceText(IDS_FILE_FILTER_MIDDLE, ")|*.");
    filter += m_szExtension;
    filter += LoadResourceText(IDS_FILE_FILTER_END, ";|All files (*.*)|*.*||");
    return filter;
}

void CFileEdit::OnBrowse()
{
    // The dialog takes its filter with NUL separators and a double NUL at the end.
    char filter[260] = {};
    std::string text = BuildFilter();
    // At most 258 characters go into the zeroed buffer, so the last two bytes stay NUL and the
    // list still ends in a double NUL when the text is cut.
    std::strncpy(filter, text.c_str(), sizeof(filter) - 2);
    for (char& c : filter)
        if (c == '|')
            c = '\0';

    char file[MAX_PATH] = {};
    std::strncpy(file, GetWindowText().c_str(), sizeof(file) - 1);

    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = nullptr;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrDefExt = m_szExtension[0] ? m_szExtension : nullptr;
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                OFN_NOTESTFILECREATE | OFN_EXPLORER | OFN_ENABLESIZING;
    // The field changes only when the dialog returns a file.
    if (winlib::ShowFileDialog(ofn, true))
        SetWindowText(file);
}
