// "Add List": the user names a new list of export directories. The names of the existing
// lists are offered for orientation, and a name that one of them already has is refused.
#pragma once

#include "NVXZenbar/config/NVXDirListInfo.h"
#include "winlib/ComboBox.h"
#include "winlib/Dialog.h"

#include <string>
#include <vector>

class CAddListDlg : public CDialogEx
{
public:
    CAddListDlg();

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    std::vector<CNVXDirListInfo*> m_lists;   // the existing lists, not owned
    std::string m_name;                      // the accepted name; empty until OK
    CComboBox m_nameField;

    WL_DECLARE_MESSAGE_MAP()
};
