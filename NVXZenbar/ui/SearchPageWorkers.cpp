// The search page's three workers and the requests that start them: the catalog tree, the
// text search (command 121) and a catalog's content (command 11).
#include "NVXZenbar/ui/SearchPage.h"

#include "NVXZenbar/net/CatalogStructure.h"
#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/net/KatalogRequest.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/SearchRequest.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/ui/CatalogTreeFill.h"
#include "NVXZenbar/ui/ResourceText.h"
#include "NVXZenbar/resource.h"
#include "winlib/Format.h"

#include <algorithm>
#include <cstring>

namespace {

// Same value as in SearchPage.cpp, whose message map routes it to OnWorkerEvents.
const UINT kWorkerEventMessage = WM_APP + 1;
// The status after a pass that ended in an IO exception.
const char* const kConnectionError = "Verbindungsfehler!";

// "<status> <n> security" or "<status> <n> securities".
std::string CountText(const std::string& status, size_t n)
{
    // Singular only for exactly one, plural otherwise, 0 included: with the fallback, "Found" and
    // 3 give "Found 3 securities".
    std::string format = n == 1 ? LoadResourceText(IDS_SEARCH_ONE_SECURITY, "%s %i security")
                                : LoadResourceText(IDS_SEARCH_SECURITIES, "%s %i securities");
    return winlib::FormatString(format.c_str(), status.c_str(), static_cast<int>(n));
}

// Copies at most size - 1 bytes and never ends on the first byte of a double-byte character.
void CopyText(char* out, size_t size, const char* text)
{
    size_t n = 0;
    const size_t length = strlen(text);
    while (n < length)
    {
        // A lead byte at the very end counts as one byte.
        size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[n])) && n + 1 < length ? 2 : 1;
        // Stops before a step that leaves no room for the terminator: size 4 with "ab" and a
        // double-byte pair keeps only "ab", as 2 + 2 >= 4.
        if (n + step >= size)
            break;
        n += step;
    }
    memcpy(out, text, n);
    out[n] = 0;
}

} // namespace

// ---- Starting the workers (the page's thread) ----

void CSearchPage::StartSearch(uint8_t searchType, int16_t securityType, int16_t exchange,
                              const char* text)
{
    // A search never starts while a content load runs, and StartFillInhalt has the reverse rule.
    if (m_pInhaltThread.load())
        return;
    {
        // The running search takes these up when it next looks, or has already cleared its
        // slot under this same lock and ends; then a new thread starts below.
        CWinSectionLock lock(m_Lock);
        m_nSearchType = searchType;
        m_nSecurityType = securityType;
        m_nExchange = exchange;
        // The pending flag also makes a running pass abandon its answer in ReadRecords.
        m_bRequestPending = 1;
        CopyText(m_szSearchText, sizeof m_szSearchText, text ? text : "");
        // The request stays stored when no thread starts; a running search takes it up.
        if (!m_bRunning || m_pSearchThread.load())
            return;
    }
    // Closes the text drop-down and writes the trimmed text back to the selector before the worker
    // starts.
    m_SearchTextCombo.SendMessage(CB_SHOWDROPDOWN, FALSE);
    UpdateData(FALSE);
    // RDW_UPDATENOW paints at once, before the worker starts.
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    m_Workers.Start(&CSearchPage::SearchThread, this, "SearchPage Fill", m_pSearchThread);
}

void CSearchPage::StartFillInhalt(int16_t catalogId, const char* name)
{
    // Catalog id 0 never loads.
    if (catalogId == 0 || m_pSearchThread.load())
        return;
    {
        CWinSectionLock lock(m_Lock);
        m_bRequestPending = 1;
        m_nKatalogId = catalogId;
        CopyText(m_szKatalogName, sizeof m_szKatalogName, name ? name : "");
        if (!m_bRunning || m_pInhaltThread.load())
            return;
    }
    m_Workers.Start(&CSearchPage::InhaltThread, this, "SearchPage FillInhalt", m_pInhaltThread);
}

UINT CSearchPage::KatalogThread(void* param)
{
    // param is the page given to Start.
    static_cast<CSearchPage*>(param)->FillKataloge();
    return 0;
}

UINT CSearchPage::SearchThread(void* param)
{
    static_cast<CSearchPage*>(param)->Fill();
    return 0;
}

UINT CSearchPage::InhaltThread(void* param)
{
    static_cast<CSearchPage*>(param)->FillInhalt();
    return 0;
}

// ---- The workers ----

void CSearchPage::FillKataloge()
{
    LoadCatalog(&m_bRunning);
    RefillCatalogTree(m_CatalogTree, [this](int32_t parentId, HTREEITEM parentItem) {
        FillKatalogTree(parentId, parentItem);
    });
    // The last access to the page; AnyThreadRunning then no longer counts this worker.
    m_pKatalogThread.store(nullptr);
}

void CSearchPage::FillKatalogTree(int32_t parentId, HTREEITEM parentItem)
{
    FillCatalogTree(m_CatalogTree, parentId, parentItem);
}

void CSearchPage::Fill()
{
    std::string status = LoadResourceText(IDS_SEARCH_SEARCHING, "Searching for securities...");
    // Started is posted once per thread, not once per pass.
    PostEvent({WorkerEvent::Started, true, status, nullptr});
    for (;;)
    {
        uint8_t type;
        int16_t securityType, exchange;
        char text[260];
        {
            CWinSectionLock lock(m_Lock);
            // On false the slot is already cleared, so the worker must not touch the page again.
            if (!TakeNextRequest(m_pSearchThread, status))
                return;
            type = m_nSearchType;
            securityType = m_nSecurityType;
            exchange = m_nExchange;
            // text holds 260 bytes, so at most 259 bytes of the request are sent, matching the
            // selector's limit.
            CopyText(text, sizeof text, m_szSearchText);
        }
        try
        {
            SearchPass(type, securityType, exchange, text, status);
        }
        catch (CIOException* e)
        {
            // The exception comes as a pointer and is freed here.
            FreeIOException(e);
            // Shown by the Finished event unless a later pass sets another status.
            status = kConnectionError;
        }
    }
}

void CSearchPage::FillInhalt()
{
    std::string status = LoadResourceText(IDS_SEARCH_CATALOG_LOADING, "Catalog is being loaded...");
    PostEvent({WorkerEvent::Started, false, status, nullptr});
    for (;;)
    {
        int16_t catalogId;
        std::string name;
        {
            CWinSectionLock lock(m_Lock);
            if (!TakeNextRequest(m_pInhaltThread, status))
                return;
            catalogId = m_nKatalogId;
            // The name is copied under the lock, since StartFillInhalt may overwrite it at any
            // moment.
            name = m_szKatalogName;
        }
        try
        {
            InhaltPass(catalogId, name, status);
        }
        catch (CIOException* e)
        {
            FreeIOException(e);
            status = kConnectionError;
        }
    }
}

bool CSearchPage::TakeNextRequest(std::atomic<CWinThread*>& slot, const std::string& status)
{
    // The pending flag is tested and the slot cleared under one lock, so that a request made
    // meanwhile either finds the thread still running or finds the slot empty and starts one.
    if (m_bRunning && m_bRequestPending)
    {
        // Clearing the flag lets the new pass read its answer; ReadRecords stops while it is set.
        m_bRequestPending = 0;
        return true;
    }
    // Pushed directly because the caller holds m_Lock; the pointer comparison tells the page
    // whether this was the search thread.
    m_Events.push_back({WorkerEvent::Finished, &slot == &m_pSearchThread, status, nullptr});
    ::PostMessageA(m_hWnd, kWorkerEventMessage, 0, 0);
    slot.store(nullptr);
    return false;
}

void CSearchPage::SearchPass(uint8_t searchType, int16_t securityType, int16_t exchange,
                             const char* text, std::string& status)
{
    CWinSocket socket;
    CSearchRequest request;
    request.Open(&socket, &m_bRunning);
    // When the page is already ending, nothing is sent and the loop then ends at TakeNextRequest.
    if (!RegisterConnection(&socket))
        return;
    // Declared after the socket, so the socket is unregistered on every exit, exceptions included,
    // before it is destroyed.
    ConnectionRegistration registration{this, &socket};
    request.writeHeader(Command::SymbolSearch, g_SessionId);
    request.SendSearch(searchType, securityType, exchange, text);

    // The list is emptied only now, so that a failure to connect or send leaves it as it was.
    PostEvent({WorkerEvent::PassBegins, true, std::string(), nullptr});
    std::unique_ptr<std::vector<WATCH>> records(new std::vector<WATCH>);
    ReadRecords(request, *records);

    char statusText[200];
    request.GetSearchStatusText(statusText);
    // Counts the records actually read, so an abandoned answer counts fewer.
    status = CountText(statusText, records->size());
    // A pass cut short by a newer request still posts what it read; the next pass's PassBegins
    // clears it.
    PostEvent({WorkerEvent::Results, true, std::string(), std::move(records)});
    request.Close();
}

void CSearchPage::InhaltPass(int16_t catalogId, const std::string& name, std::string& status)
{
    // Unlike the search, the list is emptied before connecting, so a failed connection leaves it
    // empty.
    PostEvent({WorkerEvent::PassBegins, false, std::string(), nullptr});
    CWinSocket socket;
    CKatalogRequest request;
    request.Open(&socket, &m_bRunning);
    if (!RegisterConnection(&socket))
        return;
    ConnectionRegistration registration{this, &socket};
    request.writeHeader(Command::KatalogContent, g_SessionId);
    request.Out().writeShort(catalogId);
    request.Out().writeShort(0);
    request.writeData();

    std::unique_ptr<std::vector<WATCH>> records(new std::vector<WATCH>);
    ReadRecords(request, *records);

    char errorText[260];
    // On false the status becomes the database-error resource text, with errorText as fallback,
    // and the records read are dropped.
    if (!request.GetDatabaseErrorText(errorText))
    {
        status = LoadResourceText(IDS_DATABASE_ERROR, errorText);
    }
    else
    {
        std::string title = LoadResourceText(IDS_SEARCH_CATALOG, "Catalog ") + name + ":";
        status = CountText(title, records->size());
        PostEvent({WorkerEvent::Results, false, std::string(), std::move(records)});
    }
    request.Close();
}

void CSearchPage::ReadRecords(CClientRequest& request, std::vector<WATCH>& records)
{
    WATCH record;
    // One record is reused: each read overwrites it and push_back copies it.
    InitSymbol(&record.sym);
    InitWatch(&record);
    // A newer request, or the page's end, abandons the answer at the next block or record.
    auto goOn = [this] { return !m_bRequestPending && m_bRunning; };
    // The outer loop reads blocks and the inner one reads records; any return other than 1 ends
    // that loop.
    while (goOn() && request.readBlock() == 1)
        while (goOn() && ReadInstrumentRecord(&record, &request.In()) == 1)
            records.push_back(record);
}

void CSearchPage::PostEvent(WorkerEvent event)
{
    CWinSectionLock lock(m_Lock);
    // One message per event; one drain in OnWorkerEvents may handle several.
    m_Events.push_back(std::move(event));
    ::PostMessageA(m_hWnd, kWorkerEventMessage, 0, 0);
}

// ---- Cutting the connections when the page ends ----

bool CSearchPage::RegisterConnection(CWinSocket* socket)
{
    CWinSectionLock lock(m_Lock);
    // Tested under the lock CutConnections takes, so a socket is either registered before the cut
    // and shut down, or refused.
    if (!m_bRunning)
        return false;
    m_OpenConnections.push_back(socket);
    return true;
}

void CSearchPage::UnregisterConnection(CWinSocket* socket)
{
    CWinSectionLock lock(m_Lock);
    m_OpenConnections.erase(std::remove(m_OpenConnections.begin(), m_OpenConnections.end(), socket),
                            m_OpenConnections.end());
}

void CSearchPage::CutConnections()
{
    // Only shuts the sockets down in both directions so that blocked receives return; each pass
    // still closes and destroys its own socket.
    CWinSectionLock lock(m_Lock);
    for (CWinSocket* socket : m_OpenConnections)
        if (socket->IsOpen())
            shutdown(socket->GetHandle(), SD_BOTH);
}
