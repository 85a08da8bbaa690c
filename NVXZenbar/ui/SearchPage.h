// The symbol search page "Symbol Search": the user finds instruments on the data server, by
// a text search or by a catalog of the catalog tree, and picks the ones to add. Each server
// operation runs in a worker thread of its own (the catalog tree, the search, a catalog's
// content), so the page stays responsive; a search or content load asked for again while its
// thread runs makes that thread start over with the new request.
//
// Workers never touch the records the list shows: a pass collects its records in an array of
// its own and hands it, with every change of the status line, to the page's thread through
// the page's event queue and a posted message; the page installs it and sets the list's
// count. Everything else the page and a worker share is read and written under the page lock.
#pragma once

#include "NVXZenbar/net/ClientRequest.h"
#include "NVXZenbar/net/InstrumentRecord.h"
#include "NVXZenbar/net/WinSection.h"
#include "NVXZenbar/ui/DialogWorkers.h"
#include "NVXZenbar/ui/SearchResultSymbolListCtrl.h"
#include "winlib/Button.h"
#include "winlib/ComboBox.h"
#include "winlib/Dialog.h"
#include "winlib/ImageList.h"
#include "winlib/Static.h"
#include "winlib/TreeCtrl.h"
#include "winlib/WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CWinSocket;

class CSearchPage : public CDialogEx
{
public:
    explicit CSearchPage(CWnd* parent = nullptr);
    // Stops the workers and waits for them, should the page end some other way.
    ~CSearchPage() override;

    // Given by the caller before DoModal; valid to read back after IDOK only.
    WINDOWPLACEMENT m_WindowPlacement;   // length 0: no placement kept
    int m_nSplitterPos;                  // divider between tree and list; 0 or less: the template's
    int m_nSortColumn;                   // the result list's sort state
    int m_nSortDirection;                // nonzero ascending
    // The chosen instruments after IDOK, from the top of the list.
    std::vector<WATCH> m_ChosenRecords;

    // Reads the selectors and the text and starts the search.
    void OnSearch();
    void StartSearch(uint8_t searchType, int16_t securityType, int16_t exchange, const char* text);
    void StartFillInhalt(int16_t catalogId, const char* name);
    bool AnyThreadRunning() const;

    // Bodies of the three worker threads.
    void FillKataloge();
    void Fill();
    void FillInhalt();
    void FillKatalogTree(int32_t parentId, HTREEITEM parentItem);

    // Controls, in binding order.
    CTreeCtrl m_CatalogTree;             // 1023
    CButton m_SearchButton;              // 1018
    CStatic m_HiddenIcon;                // 1035
    CStatic m_StatusIcon;                // 1034
    CComboBox m_SearchTextCombo;         // 1017
    CStatic m_StatusText;                // 1022
    CComboBox m_SearchTypeCombo;         // 1019
    CComboBox m_SecurityTypeCombo;       // 1020
    CComboBox m_ExchangeCombo;           // 1021
    CSearchResultSymbolListCtrl m_ResultList;   // 1024
    CButton m_ProposalsCheck;            // 1025, never read
    CButton m_OkButton;
    CButton m_CancelButton;

    // Exchanged with the controls.
    std::string m_strSearchText;
    int m_nSecurityTypeIndex;
    int m_nExchangeIndex;
    int m_nSearchTypeIndex;

    // Cleared when the page ends; every request of the page stops reading then.
    RunningFlag m_bRunning;
    // The workers while they run; each clears its slot as its last access to the page.
    std::atomic<CWinThread*> m_pSearchThread;
    std::atomic<CWinThread*> m_pKatalogThread;
    std::atomic<CWinThread*> m_pInhaltThread;
    // The records the list shows; the page's thread alone reads and changes them.
    std::vector<WATCH> m_ResultRecords;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    SIZE MinimumClientSize() const override;

    WL_DECLARE_MESSAGE_MAP()

    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnMouseMove(UINT flags, POINT point);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnSetCursor(WPARAM window, LPARAM hitAndMessage);
    void OnCatalogDblClk(NMHDR* header, LRESULT* result);
    void OnEnter();
    LRESULT OnWorkerEvents(WPARAM, LPARAM);

private:
    // What a worker hands to the page's thread, in the order it happened.
    struct WorkerEvent
    {
        enum Kind { Started, PassBegins, Results, Finished } kind;
        bool search;        // the search thread (its passes make the list show the wait cursor)
        std::string text;   // Started, Finished: the status line
        std::unique_ptr<std::vector<WATCH>> records;   // Results
    };

    static UINT KatalogThread(void* param);
    static UINT SearchThread(void* param);
    static UINT InhaltThread(void* param);

    // One pass of a worker; the status text of its end goes to `status`.
    void SearchPass(uint8_t searchType, int16_t securityType, int16_t exchange, const char* text,
                    std::string& status);
    void InhaltPass(int16_t catalogId, const std::string& name, std::string& status);
    void ReadRecords(CClientRequest& request, std::vector<WATCH>& records);
    // Registers the pass's open connection, so that the page can cut it when it ends; false
    // (nothing registered) when the page has already begun to end.
    bool RegisterConnection(CWinSocket* socket);
    void UnregisterConnection(CWinSocket* socket);
    // Unregisters a registered connection when the pass ends, however it ends.
    struct ConnectionRegistration
    {
        CSearchPage* page;
        CWinSocket* socket;
        ~ConnectionRegistration() { page->UnregisterConnection(socket); }
    };
    void CutConnections();

    void PostEvent(WorkerEvent event);
    // Called under the page lock at the end of every pass: true when another pass is to run.
    bool TakeNextRequest(std::atomic<CWinThread*>& slot, const std::string& status);

    void Layout(int cx, int cy);
    bool InSplitterZone(POINT point) const;
    RECT ChildRect(const CWnd& child) const;
    void EndAfterThreads(INT_PTR result);

    CWinSection m_Lock;
    // Under m_Lock: the request for the search or content thread.
    std::atomic<int> m_bRequestPending;
    uint8_t m_nSearchType;
    char m_szSearchText[521];
    int16_t m_nSecurityType;
    int16_t m_nExchange;
    int16_t m_nKatalogId;
    char m_szKatalogName[54];
    std::vector<CWinSocket*> m_OpenConnections;
    std::deque<WorkerEvent> m_Events;

    int m_bDragging;
    bool m_bLayoutReady;
    bool m_bClosing;
    // Measured when the page opens (client coordinates).
    int m_nListBottomDist;
    int m_nListRightDist;
    int m_nButtonBottomDist;
    int m_nOkRightDist;
    int m_nCancelRightDist;
    RECT m_rcList;
    RECT m_rcOk;
    RECT m_rcCancel;
    RECT m_rcTree;
    RECT m_rcFixedControls;   // around the controls that keep their template place

    CImageList m_ImageList;
    HCURSOR m_hSplitterCursor;
    CDialogWorkers m_Workers;
};
