// CNVXZenbarDlg: the client's main window. It owns the whole persistent state (user settings,
// export-directory table, lists, window layout), the one export directory whose symbols are
// shown, and the client-info worker that asks the data server about this client version.
#pragma once

#include "winlib/Button.h"
#include "winlib/IconButton.h"
#include "winlib/ComboBox.h"
#include "winlib/Dialog.h"
#include "winlib/ToolTipCtrl.h"
#include "winlib/WorkerThread.h"

#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/config/ConfigStore.h"
#include "NVXZenbar/ui/ExpDirListCtrl.h"
#include "NVXZenbar/ui/ExpSymbolListCtrl.h"
#include "NVXZenbar/config/NVXDirListInfo.h"
#include "NVXZenbar/config/UserSettings.h"
#include "NVXZenbar/config/WindowLayout.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CDownloadProgressDlg;
struct WATCH;

// Result of the main dialog's last log-on; 0 while none has succeeded.
extern int g_LoginResult;

// Ids of the two registered messages with which the symbol list asks whether a drop is
// allowed and announces the drop.
extern UINT g_DragMessage;
extern UINT g_CheckedLinkedMessage;

class CNVXZenbarDlg : public CDialogEx
{
public:
    explicit CNVXZenbarDlg(CWnd* parent = nullptr);
    ~CNVXZenbarDlg() override;

    // The command line: the switch and its argument (both empty without arguments).
    std::string command;
    std::string argument;
    // A run started by a command-line switch, or the windowless definition-file run: nobody
    // waits at the screen, so problems go to the standard error output instead of a message box.
    bool IsUnattended() const { return !command.empty() || !m_hWnd; }

    // Persistent state.
    std::vector<NVXZenbaroutInfo> m_Directories;
    std::vector<CNVXDirListInfo*> m_Lists;
    CExportDirectory m_ShownDir;
    int m_nSelectedDir;
    UserSettings m_Settings;
    WINDOWPLACEMENT m_SearchPlacement;     // the symbol search page's; length 0 = none stored
    int m_nSearchSplitter;

    // Operations other parts of the program use.
    void FillListCombo();
    void FillFormatCombo();
    void OnListComboSelChange();
    void LoadConfig();
    void StoreConfig();
    void RefreshSymbolList();
    void UpdateAllDirectories();
    void ShowAccountDialog();
    // The log-on every server action passes first; false (after the log-on's own message)
    // when the process could not log on.
    bool LogonGate();
    // Handler of command 32782, posted by the client-info worker.
    void RunCommandLine();
    // The definition-file exchange: 1 when it ran to its end, 0 when it did not run or failed.
    int RunDefinitionFile(const char* inputFile, const char* outputFile);

    // Reached through the registered messages of the symbol list.
    virtual LRESULT OnDropSymbols(WPARAM row, LPARAM);
    virtual LRESULT IsDirLinkedOrCurrent(WPARAM row, LPARAM);

    // Controls, in binding order.
    CExpDirListCtrl m_DirList;
    CExpSymbolListCtrl m_SymbolList;
    CComboBox m_ListCombo;
    CIconButton m_AddSymbolButton;     // 1012
    CIconButton m_RemoveSymbolButton;  // 1013
    CIconButton m_AddDirButton;        // 1010
    CIconButton m_RemoveDirButton;     // 1011
    CIconButton m_UpdateDirsButton;    // 1017
    CIconButton m_AddListButton;       // 1014
    CIconButton m_RemoveListButton;    // 1015
    CIconButton m_UpdateListButton;    // 1016
    CComboBox m_FormatCombo;        // 1018
    CIconButton m_OpenSymbolButton;    // 1019
    CIconButton m_EditDirButton;       // 1020
    CIconButton m_FindButton;          // 1021

    // The client-info worker: its socket and its thread slot (null when none runs).
    CWinSocket m_ClientInfoSocket;
    std::atomic<CWinThread*> m_pClientInfoThread;
    HWND m_hClientInfoWindow;   // where the worker posts its command; set before it starts
    // Why the client identification got no answer; written by the worker before it posts
    // ID_MAIN_CLIENT_INFO_FAILED.
    std::string m_strClientInfoError;

    // Reads and writes the configuration in this folder instead of the user's (for tests);
    // call before the dialog runs.
    void SetConfigFolder(const std::string& folder);

    // Runs a dialog of this window modally. Commands posted meanwhile (the account dialog, the
    // command-line run) wait until it has closed instead of running inside its loop.
    INT_PTR RunChildDialog(CDialog& dialog);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    WL_DECLARE_MESSAGE_MAP()

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    void OnDestroy();
    HCURSOR OnQueryDragIcon();
    void OnEnter();
    void OnEscape();
    void OnSymbolListItemChanged(NMHDR* header, LRESULT* result);
    void OnDirListItemChanged(NMHDR* header, LRESULT* result);
    void OnSymbolListDblClk(NMHDR* header, LRESULT* result);
    void OnDirListDblClk(NMHDR* header, LRESULT* result);
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnMouseMove(UINT flags, POINT point);
    void OnSize(UINT type, int cx, int cy);
    void OnFormatComboSelChange();
    void OnListComboSelected();
    void OnRunCommandLine();
    void OnClientInfoFailed();
    void OnUpdateSelectedDirectories();
    void OnUpdateList();
    void OnAddSymbols();
    void OnRemoveSymbols();
    void OnAddDirectory();
    void OnOpenSymbol();
    void OnEditDirectory();
    void OnFindInstrument();
    void OnRemoveDirectory();
    void OnAddList();
    void OnRemoveList();
    void OnUpdateAllDirectories();
    void OnDefinitionFileDownload();
    void OnImport();
    void OnAccount();
    void OnExit();
    void OnHelpManual(UINT id);
    void OnStartRemoteSupport();
    void OnStartTeamViewer();
    void OnAbout();

private:
    static UINT GetClientInfoThread(void* param);

    void EnableCommand(int id, BOOL enable);
    void EnableMenuCommand(UINT id, BOOL enable);
    bool IsOverSplitter(POINT point) const;
    void RecalcLayout(int cx, int cy);
    // The controls that keep their template place, measured once at initialisation.
    void MeasureFixedControls();
    SIZE MinimumClientSize() const override;
    void ApplySplitter(int x);
    void ApplyWindowLayout(const WindowLayout& layout);
    void ShowConfigProblems(const CConfigStore& store);
    void StartClientInfoThread();
    // Refills the directory list from the table with the format filter and applies the
    // active list, with the filling flag set.
    void RefillDirList();
    // Empties and disables the symbol list when no single directory is shown, with the
    // commands on its symbols.
    void ClearSymbolList();
    // The update dialog for these table indexes, in order: account, directories, mode and
    // whether it starts by itself.
    std::unique_ptr<CDownloadProgressDlg> MakeUpdateDialog(const std::vector<int>& tableIndexes, int mode,
                                                           bool autoStart);
    std::vector<int> SelectedDirectoryIndexes() const;
    // Runs the update dialog and, when it started a run, refreshes from what is on disk; the
    // dialog's result.
    INT_PTR RunUpdateDialog(CDownloadProgressDlg& dialog, bool giveDirectoryAgain);
    void RefreshAfterUpdate(bool giveDirectoryAgain);
    void ReplayDeferredCommands();
    CNVXDirListInfo* ActiveList() const;

    // Symbol and directory commands.
    void AddInstruments(const std::vector<WATCH>& chosen);
    void OpenSymbolOfRow(int row);
    void EditDirectory(size_t tableIndex);
    // Selects the directory-list row of the table record (and scrolls to it); false when the
    // format filter hides it.
    bool SelectDirectoryRow(int tableIndex);
    // The same, showing all formats when the filter hides the record.
    void ShowDirectory(int tableIndex);
    bool LoadCatalogInto(CExportDirectory& directory, const NVXZenbaroutInfo& record,
                         std::vector<std::string>& refused);
    // Writes the shown directory's master; false (after a message naming why) when it cannot.
    bool SaveShownDirectory();
    // Counts the shown rows' symbols again and keeps the counts in their table records.
    void RecountDirectories();
    // The manual entries of the "?" menu for the language manuals beside the program.
    void InsertManualEntries();

    CToolTipCtrl m_ToolTip;
    HICON m_hIcon;
    HCURSOR m_hSplitterCursor;

    // Splitter state: captured from the template at initialisation, kept up to date by the
    // splitter.
    int m_bDragging;
    int m_nRightMargin;
    int m_nBottomMargin;
    int m_nSplitter;
    RECT m_rcDirList;
    RECT m_rcSymbolList;
    RECT m_rcRemoveSymbol;
    RECT m_rcOpenSymbol;
    RECT m_rcFixedControls;

    // 1 while the dialog itself refills or re-checks the directory list.
    int m_bFilling;

    // The account dialog is open; other dialogs of this window are running; commands that
    // arrived meanwhile and run once they have closed.
    bool m_bAccountDialogOpen;
    int m_nChildDialogs;
    bool m_bCommandLinePending;
    bool m_bAccountPending;
    bool m_bClientInfoFailurePending;

    CConfigStore m_Config;
    bool m_bConfigFolderFound;
    WindowLayout m_Layout;
};
