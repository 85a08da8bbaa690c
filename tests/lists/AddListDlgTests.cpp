// The add-list dialog driven as a user would: names offered, a name that exists refused
// with a message, anything else taken unchanged.
#include "ListTestHost.h"

#include "NVXZenbar/ui/AddListDlg.h"
#include "NVXZenbar/resource.h"
#include "winlib/DialogDriver.h"
#include "winlib/DialogSeam.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Owns two lists on the heap and frees them with FreeDirLists when it goes out of scope. "Nasdaq"
// is index 0 and "DAX" is index 1.
struct Lists
{
    Lists()
    {
        const char* names[] = {"Nasdaq", "DAX"};
        for (const char* name : names) {
            CNVXDirListInfo* list = new CNVXDirListInfo;
            std::strcpy(list->name, name);
            all.push_back(list);
        }
    }
    ~Lists() { FreeDirLists(all); }
    std::vector<CNVXDirListInfo*> all;
};

struct Outcome
{
    winlib::ModalRun run;
    std::string name;
    std::vector<std::string> messages;
};

// Runs the dialog modally against the two lists. Every message box is answered with IDOK and its
// text recorded, and the run's result is returned with the name the dialog left in m_name.
Outcome RunWith(const std::function<void(winlib::DialogDriver&)>& script)
{
    // The lists live only for this run; the dialog's m_lists holds their pointers, which are freed
    // when the lists go out of scope.
    Lists lists;
    Outcome outcome;
    // While the answerer is in scope, message boxes are answered by the lambda instead of waiting
    // for a user.
    winlib::ScopedMessageBoxAnswerer answerer([&](const winlib::MessageBoxRequest& request) {
        outcome.messages.push_back(request.text);
        return IDOK;
    });
    CAddListDlg dialog;
    dialog.m_lists = lists.all;
    outcome.run = winlib::RunModalScript(dialog, script);
    outcome.name = dialog.m_name;
    return outcome;
}

// Sets the text of the combo's edit, presses OK, and pumps messages so the dialog handles the
// command before the script returns.
std::function<void(winlib::DialogDriver&)> TypeAndOk(const char* text)
{
    return [text](winlib::DialogDriver& d) {
        d.SetText(IDC_ADD_LIST_NAME, text);
        d.Click(IDOK);
        d.Pump();
    };
}

} // namespace

TEST(AddListDlg, OffersTheExistingNamesWithTheirIndex)
{
    std::vector<std::string> texts;
    std::vector<int> data;
    Outcome outcome = RunWith([&](winlib::DialogDriver& d) {
        HWND combo = d.Item(IDC_ADD_LIST_NAME);
        int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[300] = "";
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
            data.push_back(static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
        }
        char caption[64] = "";
        GetWindowTextA(d.Window(), caption, sizeof(caption));
        texts.push_back(caption);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, outcome.run.result);
    // The combo sorts by text, so "DAX" comes before "Nasdaq"; the caption comes last in the
    // vector because it was read last.
    EXPECT_EQ((std::vector<std::string>{"DAX", "Nasdaq", "Add List"}), texts);   // sorted by text
    // The item data is each list's index in m_lists (DAX 1, Nasdaq 0), so the link to the list
    // survives the sorting.
    EXPECT_EQ((std::vector<int>{1, 0}), data);
    EXPECT_EQ("", outcome.name);
}

struct NameCase
{
    const char* name;
    const char* text;
};

class AddListName : public ::testing::TestWithParam<NameCase> {};

TEST_P(AddListName, TakesANewNameUnchanged)
{
    Outcome outcome = RunWith(TypeAndOk(GetParam().text));
    EXPECT_EQ(IDOK, outcome.run.result);
    EXPECT_EQ(GetParam().text, outcome.name);
    EXPECT_TRUE(outcome.messages.empty());
}

// A text that begins, extends or contains an existing name, or that has blanks at its ends, is not
// that name and is taken as typed.
INSTANTIATE_TEST_SUITE_P(Texts, AddListName, ::testing::Values(
    NameCase{"BeginningOfAName", "DA"},
    NameCase{"LongerName", "DAX 30"},
    NameCase{"BlankAndAName", " DAX"},
    NameCase{"TrailingBlank", "Tech "}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(AddListDlg, ExistingNamesTypedOrPickedAreRefused)
{
    std::vector<bool> open;
    Outcome outcome = RunWith([&](winlib::DialogDriver& d) {
        // The comparison ignores letter case, so "dax" and "NASDAQ" are refused just like
        // "Nasdaq".
        for (const char* text : {"dax", "Nasdaq", "NASDAQ"}) {
            d.SetText(IDC_ADD_LIST_NAME, text);
            d.Click(IDOK);
            d.Pump();
            open.push_back(IsWindowVisible(d.Window()) != FALSE);
        }
        // Index 1 of the sorted combo is "Nasdaq"; a name picked from the list is refused as well.
        SendMessageA(d.Item(IDC_ADD_LIST_NAME), CB_SETCURSEL, 1, 0);
        d.Click(IDOK);
        d.Pump();
        open.push_back(IsWindowVisible(d.Window()) != FALSE);
    });
    // After the four refusals the dialog is still open when the script ends, with one message per
    // attempt.
    EXPECT_TRUE(outcome.run.leftOpen);
    EXPECT_EQ((std::vector<bool>{true, true, true, true}), open);
    EXPECT_EQ(std::vector<std::string>(4, "A list with the name already exist!"), outcome.messages);
    EXPECT_EQ("", outcome.name);
}

TEST(AddListDlg, OkOnAnEmptyFieldDoesNothing)
{
    bool stillOpen = false;
    Outcome outcome = RunWith([&](winlib::DialogDriver& d) {
        // On an empty field, OK neither closes the dialog nor shows a message.
        d.Click(IDOK);
        d.Pump();
        stillOpen = IsWindowVisible(d.Window()) != FALSE;
        d.Click(IDCANCEL);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(IDCANCEL, outcome.run.result);
    EXPECT_EQ("", outcome.name);
}

TEST(AddListDlg, NameFitsTheListsNameField)
{
    std::string text(300, 'n');
    Outcome outcome = RunWith([&](winlib::DialogDriver& d) {
        // Of the 300 characters typed, 259 are kept, so the field limits the entry rather than
        // refusing it.
        d.Type(IDC_ADD_LIST_NAME, text.c_str());
        d.Click(IDOK);
        d.Pump();
    });
    EXPECT_EQ(IDOK, outcome.run.result);
    EXPECT_EQ(259u, outcome.name.size());
}
