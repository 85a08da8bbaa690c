// The catalog tree dialog "securities catalogues": the server's catalog tree, filled by a
// worker thread, in which the user picks one catalog or none. CNVXCatalogTreeEntrySelect is
// the edit field whose button opens it; the field keeps the chosen catalog's id, and its
// text is the catalog's path of names ("top group/sub group/catalog").
#pragma once

#include "NVXZenbar/net/ClientRequest.h"
#include "NVXZenbar/ui/DirEdit.h"
#include "NVXZenbar/ui/DialogWorkers.h"
#include "winlib/Dialog.h"
#include "winlib/ImageList.h"
#include "winlib/TreeCtrl.h"
#include "winlib/WorkerThread.h"

#include <atomic>
#include <cstdint>

class CNVXCatalogTreeDlg : public CDialogEx
{
public:
    // Without a parent the dialog is owned by the program's main window.
    explicit CNVXCatalogTreeDlg(CWnd* parent = nullptr);
    // Stops the fill thread and waits for it, should the dialog end some other way.
    ~CNVXCatalogTreeDlg() override;

    // The choice, valid after IDOK: the catalog's id (0 = none) and its path of names.
    int m_nCatalogId;
    char m_szCatalogPath[260];

    // The fill thread's body: loads the catalog structure once per process and fills the tree.
    void FillKataloge();
    void FillKatalogTree(int32_t parentId, HTREEITEM parentItem);

    CImageList m_ImageList;
    // Cleared when the dialog ends; the catalog download stops reading then.
    RunningFlag m_bRunning;
    // The fill thread while it runs; it clears the slot as its last access to the dialog.
    std::atomic<CWinThread*> m_pFillThread;
    CTreeCtrl m_Tree;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Reached by the OK button, the Enter key and a double click: takes the selected catalog.
    void OnOK() override;
    void OnCancel() override;
    // The controls keep their template places, so the dialog may grow but not shrink.
    SIZE MinimumClientSize() const override;

    WL_DECLARE_MESSAGE_MAP()

    void OnNone();
    void OnDblClk(NMHDR* header, LRESULT* result);

private:
    static UINT FillThread(void* param);
    // Every way the dialog ends goes through here: the thread is stopped and waited for.
    void EndAfterThreads(INT_PTR result);

    CDialogWorkers m_Workers;
    // Set once the dialog has begun to end; a second end request while it waits is ignored.
    bool m_bClosing;
    SIZE m_TemplateClient;   // the client size the dialog opened with
};

class CNVXCatalogTreeEntrySelect : public CDirEdit
{
public:
    CNVXCatalogTreeEntrySelect();
    ~CNVXCatalogTreeEntrySelect() override;

    // The linked catalog's id; 0 = none. Set by the owner before, changed by a choice.
    int m_nCatalogId;

    // The button's command: opens the catalog tree; OK sets id and text, None clears both,
    // Cancel changes nothing.
    void OnSelect();

protected:
    WL_DECLARE_MESSAGE_MAP()
};
