#include "NVXZenbar/ui/AboutDlg.h"

#include "NVXZenbar/net/ClientVersion.h"
#include "NVXZenbar/resource.h"
#include "winlib/DataExchange.h"

WL_BEGIN_MESSAGE_MAP(CAboutDlg, CDialogEx)
WL_END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* parent) : CDialogEx(IDD_ABOUTBOX, parent) {}

void CAboutDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_ABOUT_VERSION, m_Version);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // The version the client identification sends: the user can quote it to the support.
    m_Version.SetWindowText(GetClientVersion());
    return TRUE;
}
