/*
 * Lets the user name a new list. The combo box offers the existing names, and each item's data is
 * its index in m_lists. OnOK accepts a name only when no existing list already has it.
 */
#include "NVXZenbar/ui/AddListDlg.h"

#include "NVXZenbar/resource.h"
#include "winlib/DataExchange.h"
#include "winlib/DialogSeam.h"

#include <cstring>

WL_BEGIN_MESSAGE_MAP(CAddListDlg, CDialogEx)
    WL_ON_COMMAND(IDOK, OnOK)
WL_END_MESSAGE_MAP()

namespace {
// A list's name field holds 259 characters and its NUL.
const int kNameLimit = static_cast<int>(DIR_LIST_TEXT_SIZE) - 1;
}

CAddListDlg::CAddListDlg() : CDialogEx(IDD_ADD_LIST, nullptr) {}

void CAddListDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_ADD_LIST_NAME, m_nameField);
}

BOOL CAddListDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    m_nameField.LimitText(kNameLimit);
    for (size_t i = 0; i < m_lists.size(); ++i) {
        int item = m_nameField.AddString(m_lists[i]->name);
        if (item >= 0)
            m_nameField.SetItemData(item, static_cast<DWORD_PTR>(i));
    }
    return TRUE;
}

void CAddListDlg::OnOK()
{
    const std::string text = m_nameField.GetWindowText();
    // An empty name keeps the dialog open without a message.
    if (text.empty())
        return;
    for (const CNVXDirListInfo* list : m_lists) {
        // Compared without letter case: "Daily" is refused when "DAILY" exists.
        if (_stricmp(list->name, text.c_str()) == 0) {
            winlib::AppMessageBox("A list with the name already exist!", MB_OK);
            return;
        }
    }
    m_name = text;
    CDialogEx::OnOK();
}
