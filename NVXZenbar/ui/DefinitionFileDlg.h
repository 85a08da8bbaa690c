// CDefinitionFileDownloadDlg: the modal "Download with Definition File" dialog (template 155).
// The user names the input file, sent to the data server unchanged, and the output file, which
// receives the server's answer; "Download" runs the exchange (as often as wanted) and the
// status line tells the outcome; "Close" ends the dialog. The run itself belongs to the main
// dialog, which hands it in.
#pragma once

#include "NVXZenbar/ui/FileEdit.h"
#include "winlib/Dialog.h"
#include "winlib/Static.h"

#include <functional>
#include <string>

class CDefinitionFileDownloadDlg : public CDialogEx
{
public:
    // The run: input and output file name; 1 when the exchange ran to its end, else 0.
    using Runner = std::function<int(const char* inputFile, const char* outputFile)>;

    // Timer that empties "Download finished" again.
    enum { FINISHED_TIMER_ID = 1234, FINISHED_TIMER_MS = 5000 };

    explicit CDefinitionFileDownloadDlg(Runner run);
    ~CDefinitionFileDownloadDlg() override;

    // In: the stored names. Out: the names of the last "Download", or those given at the start.
    std::string m_strInput;
    std::string m_strOutput;

    CFileEdit m_InputEdit;    // 1038
    CFileEdit m_OutputEdit;   // 1039
    CStatic m_Status;         // 1050

    // How long "Download finished" stays; tests shorten it.
    UINT m_nFinishedShowMs;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    WL_DECLARE_MESSAGE_MAP()

    void OnDownload();
    void OnTimer(UINT_PTR id);

private:
    Runner m_Run;
};
