/*
 * Sets up the search page tests. After the base fixture runs, SetUp loads the small icons once and
 * registers scripted symbol-search and catalog-content handlers on the fake server. The tests read
 * each script's request count under its mutex. Gate wraps a manual-reset event that starts closed
 * and stays open once set, so a server hook and the test can meet at it. The helpers pump the
 * page's messages until its worker threads end, or drive the search fields as a user would.
 */
#include "search/SearchPageFixture.h"

#include "NVXZenbar/resource.h"
#include "NVXZenbar/ui/NVXZenbarApp.h"

void SearchPageTest::SetUp()
{
    SearchFixture::SetUp();
    // g_hSmallIcon is only loaded while it is still unset, so the icons load once per process.
    if (!g_hSmallIcon)
        LoadSmallIcons();
    m_search = std::make_shared<fake::SymbolSearchScript>();
    m_content = std::make_shared<fake::CatalogContentScript>();
    fake::RegisterSymbolSearchHandler(m_server, m_search);
    fake::RegisterCatalogContentHandler(m_server, m_content);
}

int SearchPageTest::SearchRequests()
{
    std::lock_guard<std::mutex> lock(m_search->mutex);
    return m_search->requests;
}

int SearchPageTest::ContentRequests()
{
    std::lock_guard<std::mutex> lock(m_content->mutex);
    return m_content->requests;
}

Gate::Gate() : m_event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
Gate::~Gate() { CloseHandle(m_event); }
void Gate::Open() { SetEvent(m_event); }
// A wait of 0 ms polls the event without blocking.
bool Gate::IsOpen() const { return WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0; }
bool Gate::Wait(DWORD ms) const { return WaitForSingleObject(m_event, ms) == WAIT_OBJECT_0; }

bool WaitForTree(winlib::DialogDriver& d, CSearchPage& page)
{
    return d.PumpUntil([&] { return page.m_pKatalogThread.load() == nullptr; });
}

bool WaitForIdle(winlib::DialogDriver& d, CSearchPage& page, DWORD ms)
{
    return d.PumpUntil([&] { return !page.AnyThreadRunning(); }, ms);
}

void Search(winlib::DialogDriver& d, CSearchPage& page, const char* type, const char* text)
{
    page.m_SearchTypeCombo.SelectString(-1, type);
    d.SetText(IDC_SEARCH_TEXT, text);
    d.Click(IDC_SEARCH_BUTTON);
}

