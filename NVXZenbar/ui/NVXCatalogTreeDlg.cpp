/*
 * Opening the catalog dialog starts one worker, which loads the catalog and fills the tree while
 * the dialog stays usable. OK, Cancel and None all end through EndAfterThreads. It stops the
 * worker through the shared running flag and waits for it before the dialog ends. The closing flag
 * makes clicks made meanwhile do nothing. The entry field opens the dialog from its browse button
 * and takes over the chosen path and catalog id.
 */
#include "NVXZenbar/ui/NVXCatalogTreeDlg.h"

#include "NVXZenbar/net/CatalogStructure.h"
#include "NVXZenbar/ui/CatalogTreeFill.h"
#include "NVXZenbar/resource.h"
#include "winlib/DataExchange.h"

#include <cstring>

WL_BEGIN_MESSAGE_MAP(CNVXCatalogTreeDlg, CDialogEx)
    WL_ON_COMMAND(IDOK, OnOK)
    WL_ON_BN_CLICKED(IDC_CATALOG_NONE, OnNone)
    WL_ON_NOTIFY(NM_DBLCLK, IDC_CATALOG_TREE, OnDblClk)
WL_END_MESSAGE_MAP()

CNVXCatalogTreeDlg::CNVXCatalogTreeDlg(CWnd* parent)
    : CDialogEx(IDD_CATALOG_TREE, parent),
      m_nCatalogId(0),
      m_bRunning(1),
      m_pFillThread(nullptr),
      m_bClosing(false),
      m_TemplateClient{0, 0}
{
    memset(m_szCatalogPath, 0, sizeof m_szCatalogPath);
}

CNVXCatalogTreeDlg::~CNVXCatalogTreeDlg()
{
    // Cleared before the wait because the worker's catalog load is handed this flag.
    m_bRunning = 0;
    m_Workers.WaitForAll();
}

BOOL CNVXCatalogTreeDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    RECT client;
    GetClientRect(&client);
    // The client size at opening, taken from the template, serves as the smallest client size.
    m_TemplateClient = SIZE{client.right, client.bottom};
    if (CreateCatalogImages(m_ImageList))
        m_Tree.SetImageList(m_ImageList, TVSIL_NORMAL);
    // No second worker starts while one is registered; the worker clears the pointer itself when
    // done.
    if (m_bRunning && !m_pFillThread.load())
        m_Workers.Start(&CNVXCatalogTreeDlg::FillThread, this, "SearchPage FillKataloge",
                        m_pFillThread);
    return TRUE;
}

SIZE CNVXCatalogTreeDlg::MinimumClientSize() const
{
    return m_TemplateClient;
}

void CNVXCatalogTreeDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_CATALOG_TREE, m_Tree);
}

void CNVXCatalogTreeDlg::OnOK()
{
    if (m_bClosing)
        return;
    HTREEITEM item = m_Tree.GetSelectedItem();
    int catalogId = 0;
    char path[sizeof m_szCatalogPath];
    // Without a selection, or when no path can be built for it, the dialog stays open.
    if (!item || !BuildCatalogPath(m_Tree, item, &catalogId, path, sizeof path))
        return;
    m_nCatalogId = catalogId;
    memcpy(m_szCatalogPath, path, sizeof m_szCatalogPath);
    EndAfterThreads(IDOK);
}

void CNVXCatalogTreeDlg::OnCancel()
{
    if (m_bClosing)
        return;
    EndAfterThreads(IDCANCEL);
}

void CNVXCatalogTreeDlg::OnNone()
{
    if (m_bClosing)
        return;
    // None closes as OK, with an empty path and id 0.
    m_szCatalogPath[0] = 0;
    m_nCatalogId = 0;
    EndAfterThreads(IDOK);
}

void CNVXCatalogTreeDlg::OnDblClk(NMHDR*, LRESULT* result)
{
    OnOK();
    // The tree's own handling still opens or closes a group that was double-clicked.
    *result = 0;
}

void CNVXCatalogTreeDlg::EndAfterThreads(INT_PTR result)
{
    m_bClosing = true;
    m_bRunning = 0;
    m_Workers.WaitForAll();
    // If the data check fails the dialog stays open and takes clicks again, though the worker has
    // already ended.
    if (result == IDOK && !UpdateData(TRUE))
    {
        m_bClosing = false;
        return;
    }
    EndDialog(result);
}

UINT CNVXCatalogTreeDlg::FillThread(void* param)
{
    static_cast<CNVXCatalogTreeDlg*>(param)->FillKataloge();
    return 0;
}

void CNVXCatalogTreeDlg::FillKataloge()
{
    LoadCatalog(&m_bRunning);
    // The tree is filled after the load; the callback fills the children of a parent id under that
    // parent's item.
    RefillCatalogTree(m_Tree, [this](int32_t parentId, HTREEITEM parentItem) {
        FillKatalogTree(parentId, parentItem);
    });
    m_pFillThread.store(nullptr);
}

void CNVXCatalogTreeDlg::FillKatalogTree(int32_t parentId, HTREEITEM parentItem)
{
    FillCatalogTree(m_Tree, parentId, parentItem);
}

WL_BEGIN_MESSAGE_MAP(CNVXCatalogTreeEntrySelect, CDirEdit)
    WL_ON_BN_CLICKED(IDC_DIREDIT_BROWSE, OnSelect)
WL_END_MESSAGE_MAP()

CNVXCatalogTreeEntrySelect::CNVXCatalogTreeEntrySelect() : m_nCatalogId(0) {}

CNVXCatalogTreeEntrySelect::~CNVXCatalogTreeEntrySelect() {}

void CNVXCatalogTreeEntrySelect::OnSelect()
{
    // The field's own dialog is the owner, so that it stays disabled while the tree is open.
    CNVXCatalogTreeDlg dialog(this);
    // Only OK changes the field's text and catalog id; None sets them to an empty path and 0.
    if (dialog.DoModal() != IDOK)
        return;
    SetWindowText(dialog.m_szCatalogPath);
    m_nCatalogId = dialog.m_nCatalogId;
}
