// A real top-level window holding the directory list and the symbol list side by side, as the
// main dialog does, answering the symbol list's two registered messages as a test tells it.
#pragma once

#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/ui/ExpDirListCtrl.h"
#include "NVXZenbar/ui/ExpSymbolListCtrl.h"
#include "support/TestFolder.h"
#include "winlib/Wnd.h"

#include <functional>
#include <string>
#include <vector>

class ListTestHost : public CWnd
{
public:
    // The one host of the test program, emptied and reset to the lists' initial state.
    // It is shared because taking a top-level window off the display costs Wine seconds.
    static ListTestHost& Fresh();

    CExpDirListCtrl dirList;         // at client (10, 10), 550 x 300
    CExpSymbolListCtrl symbolList;   // at client (570, 10), 420 x 300

    // Answer to the check message for a row: 0 allows the drop.
    std::function<LRESULT(int row)> allowDrop = [](int) { return 0; };
    std::vector<int> checkedRows;    // wParam of every check message, in order
    std::vector<int> droppedRows;    // wParam of every drop message received

    LRESULT OnCheckLinked(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrop(WPARAM wParam, LPARAM lParam);

    WL_DECLARE_MESSAGE_MAP()

private:
    ListTestHost();
    void Reset();
};

extern UINT g_dropMessage;
extern UINT g_checkMessage;

// Dispatches the thread's waiting messages.
void Pump();

// Sends a left click to a header item, as the mouse would deliver it.
void ClickHeaderItem(CListCtrl& list, int item);

// The title and format flags of a header item.
struct HeaderItemInfo
{
    std::string title;
    int format = 0;
};
HeaderItemInfo HeaderItemAt(HWND header, int item);

// The texts of one column, row by row.
std::vector<std::string> ColumnTexts(CListCtrl& list, int column);
// The rows that carry a state bit.
std::vector<int> RowsWithState(CListCtrl& list, UINT state);

// An export-symbol entry for an in-memory directory.
ExportSymbolInfo Entry(const char* name, const char* symbol, double firstDate = 0.0, double lastDate = 0.0);

// A fresh temporary folder removed at the end.
class TempFolder : public TestFolder
{
public:
    TempFolder() : TestFolder("zelk-lists-") {}
    std::string Sub(const char* name) const;   // "<folder>\<name>\"
};
