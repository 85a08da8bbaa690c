// The main window driven by the real mouse (input through the system's queue): the commands on
// directories and symbols follow the selection, drags that end without a drop leave it as it
// was, splitter drags leave both lists drawn whole, and the directory list's columns use the
// list's room at every size.
#include "main_dialog/MainDialogFixture.h"

#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "support/ExportDirectoryFixture.h"
#include "support/ListColumns.h"
#include "support/MessageWatch.h"
#include "support/RealMouse.h"
#include "support/SplitterDrag.h"
#include "support/WindowPixels.h"

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

using winlib::DialogDriver;
using winlib::ModalRun;
using winlib::RunModalScript;

namespace {

// A row's label on the screen, `dx` pixels right of its middle (two clicks at one point would
// make a double click).
POINT RowOnScreen(CListCtrl& list, int row, int dx = 0)
{
    RECT rect = {};
    list.GetItemRect(row, &rect, LVIR_LABEL);
    POINT at = realmouse::ScreenPoint(list.m_hWnd, rect);
    at.x += dx;
    return at;
}

using splitterdrag::PumpInput;

void ClickAt(DialogDriver& d, POINT at)
{
    realmouse::MoveTo(at);
    realmouse::Button(true);
    realmouse::Button(false);
    PumpInput(d);
}

// The enabled state of the commands that need a directory or a symbol, as "1" or "0" in the
// order add symbol, remove symbol, open symbol, remove, update and edit directory.
std::string CommandState(DialogDriver& d)
{
    std::string state;
    for (int id : {IDC_MAIN_ADD_SYMBOL, IDC_MAIN_REMOVE_SYMBOL, IDC_MAIN_OPEN_SYMBOL, IDC_MAIN_REMOVE_DIR,
                   IDC_MAIN_UPDATE_DIRS, IDC_MAIN_EDIT_DIR})
        state += d.Enabled(id) ? '1' : '0';
    return state;
}

TEST_F(MainDialogTest, TheCommandsOnDirectoriesAndSymbolsFollowTheSelection)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1, 2});
    NVXZenbaroutInfo b = MakeAsciiDirectory("b", {3});
    WriteConfig("1000", "DEMO", {a, b}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    struct Step
    {
        const char* what;
        std::string state;
        int symbols;
    };
    std::vector<Step> steps;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        auto note = [&](const char* what) { steps.push_back({what, CommandState(d), dialog.m_SymbolList.GetItemCount()}); };
        note("nothing selected");
        ClickAt(d, RowOnScreen(dialog.m_DirList, RowOfPath(dialog, a.path)));
        note("a directory");
        ClickAt(d, RowOnScreen(dialog.m_SymbolList, 0));
        note("a symbol");
        RECT below;
        GetClientRect(dialog.m_DirList.m_hWnd, &below);
        below.top = below.bottom - 20;
        ClickAt(d, realmouse::ScreenPoint(dialog.m_DirList.m_hWnd, below));
        note("below the directories");
        ClickAt(d, RowOnScreen(dialog.m_DirList, RowOfPath(dialog, b.path), 20));
        note("another directory");
        ClickAt(d, RowOnScreen(dialog.m_SymbolList, 0, 20));
        note("its symbol");
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    const std::vector<Step> expected = {
        {"nothing selected", "000000", 0},
        {"a directory", "100111", 2},
        {"a symbol", "111111", 2},
        {"below the directories", "000000", 0},
        {"another directory", "100111", 1},
        {"its symbol", "111111", 1},
    };
    ASSERT_EQ(expected.size(), steps.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].state, steps[i].state) << expected[i].what;
        EXPECT_EQ(expected[i].symbols, steps[i].symbols) << expected[i].what;
    }
}

// A format filter that hides the shown directory empties the symbol list and disables it with
// the commands on symbols, with or without an active list; chosen again, the directory shows its
// symbols and the commands come back.
TEST_F(MainDialogTest, AFormatFilterThatHidesTheShownDirectoryEmptiesTheSymbolListAndItsCommands)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1, 2});
    CNVXDirListInfo list;
    strcpy(list.name, "Daily");
    list.paths = {a.path};
    for (int activeList : {0, 1})
    {
        SCOPED_TRACE(activeList ? "a list active" : "no active list");
        WriteConfig("1000", "DEMO", {a}, {list}, activeList);
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        std::string before, hidden, again;
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            auto symbolState = [&] {
                return CommandState(d).substr(0, 3) + " symbols " + std::to_string(dialog.m_SymbolList.GetItemCount()) +
                       (IsWindowEnabled(dialog.m_SymbolList.m_hWnd) ? " enabled" : " disabled");
            };
            auto chooseFormat = [&](const char* name) {
                HWND combo = d.Item(IDC_MAIN_FORMAT_COMBO);
                const LRESULT row = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
                ASSERT_GE(row, 0) << name;
                SendMessageA(combo, CB_SETCURSEL, (WPARAM)row, 0);
                SendMessageA(d.Window(), WM_COMMAND, MAKEWPARAM(IDC_MAIN_FORMAT_COMBO, CBN_SELCHANGE), (LPARAM)combo);
                d.Pump();
            };
            ClickAt(d, RowOnScreen(dialog.m_DirList, RowOfPath(dialog, a.path)));
            ClickAt(d, RowOnScreen(dialog.m_SymbolList, 0));
            before = symbolState();
            chooseFormat(GetFormatName(FORMAT_METASTOCK));
            hidden = symbolState();
            chooseFormat("all formats");
            ClickAt(d, RowOnScreen(dialog.m_DirList, RowOfPath(dialog, a.path), 20));
            ClickAt(d, RowOnScreen(dialog.m_SymbolList, 0, 20));
            again = symbolState();
            d.End(IDABORT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        EXPECT_EQ("111 symbols 2 enabled", before);
        EXPECT_EQ("000 symbols 0 disabled", hidden);
        EXPECT_EQ("111 symbols 2 enabled", again);
    }
}

// Drags of the selected symbol over another directory that end where nothing is dropped (the
// shown directory, below the rows, the symbol list itself, a button) leave the selection, the
// symbols and the commands as they were, and no directory drawn as a drop target: the other
// directory, chosen next, shows its symbols.
TEST_F(MainDialogTest, DragsThatEndWithoutADropLeaveTheSelectionAsItWas)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1, 2});
    NVXZenbaroutInfo b = MakeAsciiDirectory("b", {3});
    WriteConfig("1000", "DEMO", {a, b}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    struct After
    {
        std::string state;
        std::vector<int> highlighted;
    };
    std::vector<After> after;
    std::string before, chosenNext;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        auto state = [&] {
            return CommandState(d) + " dirs " + std::to_string(dialog.m_DirList.GetSelectedCount()) + " symbols " +
                   std::to_string(dialog.m_SymbolList.GetItemCount()) + " selected " +
                   std::to_string(dialog.m_SymbolList.GetSelectedCount());
        };
        const int rowA = RowOfPath(dialog, a.path);
        const int rowB = RowOfPath(dialog, b.path);
        ClickAt(d, RowOnScreen(dialog.m_DirList, rowA));
        ClickAt(d, RowOnScreen(dialog.m_SymbolList, 0));
        before = state();
        RECT below, button;
        GetClientRect(dialog.m_DirList.m_hWnd, &below);
        below.top = below.bottom - 20;
        GetClientRect(d.Item(IDC_MAIN_FIND), &button);
        const POINT ends[] = {RowOnScreen(dialog.m_DirList, rowA), realmouse::ScreenPoint(dialog.m_DirList.m_hWnd, below),
                              RowOnScreen(dialog.m_SymbolList, 1), realmouse::ScreenPoint(d.Item(IDC_MAIN_FIND), button)};
        int dx = 10;
        for (POINT end : ends)
        {
            // Pressed on the symbol, moved past the drag distance, over the other directory, then
            // to the end and released.
            const POINT from = RowOnScreen(dialog.m_SymbolList, 0, dx);
            realmouse::MoveTo(from);
            realmouse::Button(true);
            PumpInput(d);
            realmouse::MoveTo(POINT{from.x - 12, from.y});
            PumpInput(d);
            realmouse::MoveTo(RowOnScreen(dialog.m_DirList, rowB));
            PumpInput(d);
            realmouse::MoveTo(end);
            PumpInput(d);
            realmouse::Button(false);
            PumpInput(d);
            after.push_back({state(), RowsWith(dialog.m_DirList, LVIS_DROPHILITED)});
            dx += 10;
        }
        ClickAt(d, RowOnScreen(dialog.m_DirList, rowB, 20));
        chosenNext = state();
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ("111111 dirs 1 symbols 2 selected 1", before);
    const char* ends[] = {"the shown directory", "below the rows", "the symbol list", "a button"};
    ASSERT_EQ(4u, after.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ(before, after[i].state) << ends[i];
        EXPECT_TRUE(after[i].highlighted.empty()) << ends[i] << ": row " << after[i].highlighted[0] << " highlighted";
    }
    EXPECT_EQ("100111 dirs 1 symbols 1 selected 0", chosenNext);
    EXPECT_EQ("", m_boxes.Texts());
}

// ---- drawing after splitter drags -------------------------------------------------------------

// The splitter dragged right quickly (the pointer ahead of the window's drawing) and back left
// slowly: after each drag both lists and their headers show what they draw now, as after a
// resize, without pieces of their earlier cells.
TEST_F(MainDialogTest, AfterSplitterDragsBothListsShowWholeCurrentCells)
{
    NVXZenbaroutInfo a = MakeExportDirectory(MakeFolder("ascii"), FORMAT_ASCII_COMMA, 44927.0,
                                             {{"DAX", "Index Germany", 1001}, {"BAS", "BASF Chemie AG", 1002},
                                              {"SIE", "Siemens Aktiengesellschaft Germany", 1003}});
    NVXZenbaroutInfo b = MakeExportDirectory(MakeFolder("tab"), FORMAT_ASCII_TAB, 44927.0, {{"MU", "Mu", 1004}});
    WriteConfig("1000", "DEMO", {a, b}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    const auto& drags = splitterdrag::kRightQuicklyBackSlowly;
    std::vector<std::string> dirStale, symbolStale;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        ClickAt(d, RowOnScreen(dialog.m_DirList, RowOfPath(dialog, a.path)));
        ClickAt(d, RowOnScreen(dialog.m_SymbolList, 1));
        ASSERT_EQ(1u, dialog.m_SymbolList.GetSelectedCount());
        RECT first;
        GetWindowRect(dialog.m_DirList.m_hWnd, &first);
        for (const splitterdrag::Drag& drag : drags)
        {
            RECT dirs;
            GetWindowRect(dialog.m_DirList.m_hWnd, &dirs);
            splitterdrag::DragFrom(d, POINT{dirs.right + 2, dirs.top + 60}, drag);
            dirStale.push_back(windowpixels::StaleDrawing(dialog.m_DirList.m_hWnd));
            symbolStale.push_back(windowpixels::StaleDrawing(dialog.m_SymbolList.m_hWnd));
        }
        RECT moved;
        GetWindowRect(dialog.m_DirList.m_hWnd, &moved);
        EXPECT_EQ(first.right, moved.right) << "the splitter came back";
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    ASSERT_EQ(2u, dirStale.size());
    ASSERT_EQ(2u, symbolStale.size());
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ("", dirStale[i]) << "directory list after the drag " << drags[i].name;
        EXPECT_EQ("", symbolStale[i]) << "symbol list after the drag " << drags[i].name;
    }
}

// ---- the directory list's columns ------------------------------------------------------------

struct ColumnReading
{
    std::vector<int> widths;
    int room = 0;           // the list's client width less a vertical scroll bar's
    bool scrolls = true;
    std::vector<std::string> cut;
};

ColumnReading ReadColumns(HWND list)
{
    ColumnReading r;
    for (int i = 0; i < 4; ++i)
        r.widths.push_back(listcolumns::ColumnWidth(list, i));
    const bool scrollBar = (GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) != 0;
    r.room = listcolumns::ClientWidth(list) - (scrollBar ? 0 : GetSystemMetrics(SM_CXVSCROLL));
    r.scrolls = listcolumns::ScrollsSideways(list);
    r.cut = listcolumns::CutTitles(list);
    return r;
}

int Sum(const std::vector<int>& widths)
{
    int sum = 0;
    for (int w : widths)
        sum += w;
    return sum;
}

// At the first size, after the splitter moved either way and after the window grew, the columns
// fill the list: the other columns keep what they need and the directory column takes the rest;
// the header is repainted on each resize.
TEST_F(MainDialogTest, TheDirectoryColumnTakesTheListsRoomAtEverySize)
{
    NVXZenbaroutInfo one = MakeAsciiDirectory("prices-of-the-first-exchange", {1001});
    NVXZenbaroutInfo two = MakeAsciiDirectory("prices-of-the-second-exchange", {1002});
    WriteConfig("1000", "DEMO", {one, two}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    std::vector<ColumnReading> readings;
    std::vector<bool> headerWhollyInvalid;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        d.Pump();
        HWND list = d.Item(IDC_MAIN_DIRLIST);
        HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
        readings.push_back(ReadColumns(list));
        // Whether the whole header waits for its repaint right after a resize.
        auto wholeHeaderInvalid = [&] {
            RECT client, update;
            GetClientRect(header, &client);
            return GetUpdateRect(header, &update, FALSE) && EqualRect(&client, &update);
        };

        // The splitter moved right by 150 pixels, then by 60 more.
        auto moveSplitter = [&](int by) {
            RECT dirs;
            GetWindowRect(list, &dirs);
            MapWindowPoints(nullptr, d.Window(), reinterpret_cast<POINT*>(&dirs), 2);
            const int y = dirs.top + 50, x = dirs.right + 2;
            d.Pump();
            SendMessageA(d.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            SendMessageA(d.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + by, y));
            headerWhollyInvalid.push_back(wholeHeaderInvalid());
            SendMessageA(d.Window(), WM_LBUTTONUP, 0, MAKELPARAM(x + by, y));
            d.Pump();
            readings.push_back(ReadColumns(list));
        };
        moveSplitter(150);
        moveSplitter(60);
        // Back left to the first size: the list narrower again.
        moveSplitter(-210);

        // The window made higher only (the list keeps its width), then wider.
        RECT window;
        GetWindowRect(d.Window(), &window);
        SetWindowPos(d.Window(), nullptr, 0, 0, window.right - window.left, window.bottom - window.top + 40,
                     SWP_NOMOVE | SWP_NOZORDER);
        d.Pump();
        readings.push_back(ReadColumns(list));
        SetWindowPos(d.Window(), nullptr, 0, 0, window.right - window.left + 200, window.bottom - window.top + 40,
                     SWP_NOMOVE | SWP_NOZORDER);
        readings.push_back(ReadColumns(list));
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    ASSERT_EQ(6u, readings.size());
    const char* names[] = {"first size", "splitter moved", "splitter moved again", "splitter moved back", "higher",
                           "wider"};
    for (size_t i = 0; i < readings.size(); ++i)
    {
        const ColumnReading& r = readings[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(r.room, Sum(r.widths)) << "the columns fill the list";
        EXPECT_FALSE(r.scrolls);
        EXPECT_TRUE(r.cut.empty()) << "first cut title: " << (r.cut.empty() ? "" : r.cut[0]);
    }
    // The first move gives the other columns the room their entries need, the rest goes to the
    // directory column; once they have it, further room goes to the directory column alone.
    EXPECT_GT(readings[1].widths[0], readings[0].widths[0]);
    for (int column = 1; column < 4; ++column)
    {
        EXPECT_GE(readings[1].widths[column], readings[0].widths[column]) << "column " << column;
        EXPECT_EQ(readings[1].widths[column], readings[2].widths[column]) << "column " << column;
    }
    EXPECT_EQ(readings[1].widths[0] + 60, readings[2].widths[0]);
    // Narrower again, the list fits its columns to its room as at the first size.
    EXPECT_EQ(readings[0].widths, readings[3].widths);
    // Neither a higher nor a wider window widens the directory list.
    EXPECT_EQ(readings[3].widths, readings[4].widths);
    EXPECT_EQ(readings[3].widths, readings[5].widths);
    EXPECT_EQ(std::vector<bool>(3, true), headerWhollyInvalid) << "the header waits for its repaint after each move";
}

// Widths the user gave stay, also through the next start (the stored ones win over the list's
// own sizing): the splitter then widens and narrows the directory column alone.
TEST_F(MainDialogTest, ColumnWidthsTheUserGaveStayAndTheSplitterWidensTheDirectoryColumn)
{
    WriteConfig("1000", "DEMO", {MakeAsciiDirectory("one", {1001}), MakeAsciiDirectory("two", {1002})}, {});
    auto widthsOf = [](HWND list) {
        std::vector<int> widths;
        for (int i = 0; i < 4; ++i)
            widths.push_back(listcolumns::ColumnWidth(list, i));
        return widths;
    };
    auto moveSplitter = [](DialogDriver& d, HWND list, int by) {
        RECT dirs;
        GetWindowRect(list, &dirs);
        MapWindowPoints(nullptr, d.Window(), reinterpret_cast<POINT*>(&dirs), 2);
        const int y = dirs.top + 50, x = dirs.right + 2;
        SendMessageA(d.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(d.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + by, y));
        SendMessageA(d.Window(), WM_LBUTTONUP, 0, MAKELPARAM(x + by, y));
        d.Pump();
    };
    std::vector<int> given, afterMove, atNextStart, afterNextMove, afterMoveBack;
    {
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            HWND list = d.Item(IDC_MAIN_DIRLIST);
            // As a drag of the header's divider leaves it.
            SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(60, 0));
            given = widthsOf(list);
            moveSplitter(d, list, 80);
            afterMove = widthsOf(list);
            d.Command(ID_MAIN_EXIT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
    }
    {
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            HWND list = d.Item(IDC_MAIN_DIRLIST);
            atNextStart = widthsOf(list);
            moveSplitter(d, list, 40);
            afterNextMove = widthsOf(list);
            moveSplitter(d, list, -100);
            afterMoveBack = widthsOf(list);
            d.End(IDABORT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
    }
    ASSERT_EQ(4u, given.size());
    EXPECT_EQ(60, given[1]);
    std::vector<int> expected = given;
    expected[0] += 80;
    EXPECT_EQ(expected, afterMove);
    EXPECT_EQ(afterMove, atNextStart) << "the stored widths";
    expected[0] += 40;
    EXPECT_EQ(expected, afterNextMove);
    // Narrower, the directory column alone gives the room back.
    expected[0] -= 100;
    EXPECT_EQ(expected, afterMoveBack);
}

// Where the room is short, the other columns give up the room of their entries before the
// folders, which tell the directories apart, are cut: at the first size of the window and with
// the splitter at 800 pixels, with an active list's check boxes before the folders, without them,
// and with the list chosen only then.
TEST_F(MainDialogTest, WhereTheRoomIsShortTheFoldersAreCutLast)
{
    // The demonstration's directories, as they were set up (the folders need not exist).
    NVXZenbaroutInfo metastock, ascii;
    strcpy(metastock.path, "C:\\ZelkDemo\\MetaStock\\");
    metastock.format = FORMAT_METASTOCK;
    metastock.symbolCount = 4;
    strcpy(ascii.path, "C:\\ZelkDemo\\Ascii\\");
    ascii.format = FORMAT_ASCII_COMMA;
    ascii.symbolCount = 3;
    strcpy(ascii.catalogName, "Equities/Europe/Blue chips Germany and more");
    CNVXDirListInfo list;
    strcpy(list.name, "Daily");
    list.paths = {metastock.path};
    struct Reading
    {
        std::string where;
        std::vector<int> widths, entries, kept;
        int room = 0;
    };
    std::vector<Reading> readings;
    for (int activeList : {0, 1})
    {
        WriteConfig("1000", "DEMO", {metastock, ascii}, {list}, activeList);
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            HWND dirs = d.Item(IDC_MAIN_DIRLIST);
            auto read = [&](const char* where) {
                ColumnReading r = ReadColumns(dirs);
                readings.push_back({std::string(where) + (activeList ? ", a list active" : ""), r.widths,
                                    listcolumns::EntryNeeds(dirs), listcolumns::ColumnsKeptWhileTheFirstIsCut(dirs),
                                    r.room});
            };
            read("first size");
            RECT rect;
            GetWindowRect(dirs, &rect);
            MapWindowPoints(nullptr, d.Window(), reinterpret_cast<POINT*>(&rect), 2);
            const int y = rect.top + 50;
            SendMessageA(d.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rect.right + 2, y));
            SendMessageA(d.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(800, y));
            SendMessageA(d.Window(), WM_LBUTTONUP, 0, MAKELPARAM(800, y));
            d.Pump();
            read("splitter at 800");
            if (!activeList)
            {
                // The list chosen now: its check boxes come before the folders.
                HWND combo = d.Item(IDC_MAIN_LIST_COMBO);
                SendMessageA(combo, CB_SETCURSEL, 1, 0);
                SendMessageA(d.Window(), WM_COMMAND, MAKEWPARAM(IDC_MAIN_LIST_COMBO, CBN_SELCHANGE), (LPARAM)combo);
                d.Pump();
                read("splitter at 800, the list chosen then");
            }
            d.End(IDABORT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
    }
    ASSERT_EQ(5u, readings.size());
    for (const Reading& r : readings)
    {
        SCOPED_TRACE(r.where);
        EXPECT_EQ(r.room, Sum(r.widths)) << "the columns fill the list";
        EXPECT_TRUE(r.kept.empty()) << "the folders are cut while column " << r.kept[0] << " keeps room for its entries";
    }
    // At 800 pixels there is room for the folders whole, check boxes or not.
    for (const Reading& r : readings)
    {
        if (r.where.find("800") != std::string::npos)
        {
            EXPECT_GE(r.widths[0], r.entries[0]) << r.where;
        }
    }
}

}  // namespace
