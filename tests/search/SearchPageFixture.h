// The search page against the fake data server: the symbol search and the catalog content
// beside the catalog structure, and helpers that drive the page as a user would.
#pragma once

#include "search/SearchTestSupport.h"

#include "fakeserver/handlers/CatalogContentHandler.h"
#include "fakeserver/handlers/SearchHandlers.h"
#include "NVXZenbar/ui/SearchPage.h"

#include <atomic>
#include <string>
#include <vector>

class SearchPageTest : public SearchFixture
{
protected:
    void SetUp() override;

    int SearchRequests();
    int ContentRequests();

    std::shared_ptr<fake::SymbolSearchScript> m_search;
    std::shared_ptr<fake::CatalogContentScript> m_content;
};

// A manual-reset event for a server hook and the test to meet at.
class Gate
{
public:
    Gate();
    ~Gate();
    void Open();
    bool IsOpen() const;
    // Waits, up to ms, until the gate is open.
    bool Wait(DWORD ms = 20000) const;

private:
    HANDLE m_event;
};

// Waits until the page's catalog tree is filled.
bool WaitForTree(winlib::DialogDriver& d, CSearchPage& page);
// Waits until no worker of the page runs.
bool WaitForIdle(winlib::DialogDriver& d, CSearchPage& page, DWORD ms = 20000);
// Chooses the search type by its text, types the search text and presses Search.
void Search(winlib::DialogDriver& d, CSearchPage& page, const char* type, const char* text);
