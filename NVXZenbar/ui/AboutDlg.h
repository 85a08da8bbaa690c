// CAboutDlg: "Info about Korvane Vantrel" (template 100), the about box of the "?" menu. It
// shows the program's name and the version of its own program file.
#pragma once

#include "winlib/Dialog.h"
#include "winlib/Static.h"

class CAboutDlg : public CDialogEx
{
public:
    explicit CAboutDlg(CWnd* parent = nullptr);

    CStatic m_Version;   // 1058

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    WL_DECLARE_MESSAGE_MAP()
};
