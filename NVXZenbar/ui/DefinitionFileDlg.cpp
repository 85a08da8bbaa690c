/*
 * Collects an input and an output file name and passes them to the runner handed in at
 * construction. OnInitDialog puts the given names into the two file edits. Each download reads the
 * edits back into m_strInput and m_strOutput, runs the exchange and shows the outcome in the
 * status line; a timer blanks the success text again.
 */
#include "NVXZenbar/ui/DefinitionFileDlg.h"

#include "NVXZenbar/resource.h"
#include "winlib/DataExchange.h"
#include "winlib/DialogSeam.h"

// IDOK goes to OnDownload instead of the default OK handling, so pressing it never closes the
// dialog and can be repeated.
WL_BEGIN_MESSAGE_MAP(CDefinitionFileDownloadDlg, CDialogEx)
    WL_ON_COMMAND(IDOK, OnDownload)
    WL_ON_WM_TIMER(OnTimer)
WL_END_MESSAGE_MAP()

CDefinitionFileDownloadDlg::CDefinitionFileDownloadDlg(Runner run)
    : CDialogEx(IDD_DEFINITION_FILE, nullptr), m_nFinishedShowMs(FINISHED_TIMER_MS), m_Run(std::move(run))
{
}

CDefinitionFileDownloadDlg::~CDefinitionFileDownloadDlg() {}

void CDefinitionFileDownloadDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_DEFFILE_INPUT, m_InputEdit);
    DDX_Text(dx, IDC_DEFFILE_INPUT, m_InputEdit.m_strText);
    DDX_Control(dx, IDC_DEFFILE_OUTPUT, m_OutputEdit);
    DDX_Text(dx, IDC_DEFFILE_OUTPUT, m_OutputEdit.m_strText);
    DDX_Control(dx, IDC_DEFFILE_STATUS, m_Status);
}

BOOL CDefinitionFileDownloadDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    m_InputEdit.m_strText = m_strInput;
    m_OutputEdit.m_strText = m_strOutput;
    m_InputEdit.SetExtension("txt");
    m_OutputEdit.SetExtension("txt");
    UpdateData(FALSE);
    return TRUE;
}

void CDefinitionFileDownloadDlg::OnDownload()
{
    UpdateData(TRUE);
    m_strInput = m_InputEdit.m_strText;
    m_strOutput = m_OutputEdit.m_strText;
    m_Status.SetWindowText("Download in progress ...");
    // The run blocks this thread: let the status line show before it starts.
    m_Status.UpdateWindow();

    // Without a runner the download counts as failed.
    int result = m_Run ? m_Run(m_strInput.c_str(), m_strOutput.c_str()) : 0;
    if (result)
    {
        m_Status.SetWindowText("Download finished");
        // Setting the same timer id again restarts the wait, so a second success keeps its text
        // for the full time.
        SetTimer(FINISHED_TIMER_ID, m_nFinishedShowMs);
    }
    else
    {
        m_Status.SetWindowText("");
        winlib::AppMessageBox("Error Processing Request...", MB_OK);
    }
}

void CDefinitionFileDownloadDlg::OnTimer(UINT_PTR id)
{
    if (id == FINISHED_TIMER_ID)
    {
        m_Status.SetWindowText("");
        KillTimer(FINISHED_TIMER_ID);
    }
    // This timer and any other id both go on to the default handling.
    Default();
}
