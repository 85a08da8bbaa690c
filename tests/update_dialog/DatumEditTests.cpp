// The date edit: completion of typed dates, stepping with the up-down control, the calendar
// drop-down, and the child controls it gets when its dialog binds it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "NVXZenbar/store/Dates.h"
#include "tests/update_dialog/DatumTestDialog.h"
#include "winlib/DialogDriver.h"

namespace {

using winlib::DialogDriver;
using winlib::RunModalScript;

// One row of the typing table: what is typed into the emptied field, and the text it must show
// once the focus has left it.
struct TypedCase
{
    const char* typed;
    const char* shown;
};

// Every case runs in one dialog: the field is emptied, the text typed key by key and the focus
// moved away. Eight digits gain points with a four-digit year, six digits with a two-digit year,
// and anything else stays as typed.
TEST(DatumEditTyping, DatesTypedWithoutPointsAreCompletedWhenTheFieldLosesTheFocus)
{
    const TypedCase cases[] = {
        {"15032024", "15.03.2024"},
        {"150324", "15.03.24"},
        {"1532024", "1532024"},      // seven digits: left as typed
        {"31022024", "31022024"},    // no such date
        {"15.3.2024", "15.3.2024"},  // has points: left alone
        {"abcdef", "abcdef"},        // six characters, but no date
        {"", ""},
    };
    CDatumTestDialog dlg;
    RunModalScript(dlg, [&](DialogDriver& d) {
        for (const TypedCase& c : cases)
        {
            // Clears what the previous case left, so the typed characters are the whole content.
            d.SetText(IDC_DATUM_TEST_DATE, "");
            d.Type(IDC_DATUM_TEST_DATE, c.typed);
            // Moving the focus to the plain edit is what makes the field complete its text.
            d.Focus(IDC_DATUM_TEST_OTHER);
            // The streamed text names the failing case, since all cases share the one dialog.
            EXPECT_EQ(c.shown, d.Text(IDC_DATUM_TEST_DATE)) << "typed " << c.typed;
        }
        d.End(IDOK);
    });
}

// One press of the up-down control: the text before it, the direction, and the text expected after
// it.
struct StepCase
{
    const char* before;
    bool up;
    const char* after;  // nullptr: today
};

TEST(DatumEditStepping, TheUpArrowMovesToTheNextDayAndTheDownArrowToThePrevious)
{
    // Steps cross the end of a year and the leap day, and a short date with a two-digit year is
    // read before stepping. An empty field becomes today, while text that is no date, or a day
    // that does not exist, is cleared to empty.
    const StepCase cases[] = {
        {"31.12.2023", true, "01.01.2024"},
        {"01.01.2024", false, "31.12.2023"},
        {"28.02.2024", true, "29.02.2024"},
        {"1.3.24", false, "29.02.2024"},
        {"", true, nullptr},
        {"", false, nullptr},
        {"no date", false, ""},
        {"no date", true, ""},
        {"31.02.2020", true, ""},
    };
    // The text expected for the empty-field cases, formatted once before the dialog runs.
    std::string today = FormatDate(DayNumberToday());
    CDatumTestDialog dlg;
    RunModalScript(dlg, [&](DialogDriver& d) {
        // The up-down control is a child of the date edit, so it is found by its id within the
        // edit, not within the dialog.
        HWND spin = GetDlgItem(d.Item(IDC_DATUM_TEST_DATE), CDatumEdit::IDC_DATUM_SPIN);
        ASSERT_NE(nullptr, spin);
        for (const StepCase& c : cases)
        {
            d.SetText(IDC_DATUM_TEST_DATE, c.before);
            // A mouse press on the upper or lower half; the pump afterwards lets any messages the
            // press posted be handled before the text is read.
            PressSpin(spin, c.up);
            d.Pump();
            EXPECT_EQ(c.after ? std::string(c.after) : today, d.Text(IDC_DATUM_TEST_DATE))
                << "from '" << c.before << "' " << (c.up ? "up" : "down");
        }
        d.End(IDOK);
    });
}

// Runs without a window and checks only the text member: zero and INVALID_DAY_NUMBER both give an
// empty text, the latter also over earlier text.
TEST(DatumEditStepping, SetDayNumberFillsTheTextStringOnly)
{
    CDatumEdit edit;
    // DateToDayNumber takes day, month and year in that order; the single-digit day and month come
    // out padded to two digits.
    edit.SetDayNumber(DateToDayNumber({5, 3, 2024}));
    EXPECT_EQ("05.03.2024", edit.m_strText);
    edit.SetDayNumber(0);
    EXPECT_EQ("", edit.m_strText);
    edit.m_strText = "x";
    edit.SetDayNumber(INVALID_DAY_NUMBER);
    EXPECT_EQ("", edit.m_strText);
}

// The bound, enabled field must have the up-down and the calendar button as children, the button
// showing a bitmap; the disabled field must have neither.
TEST(DatumEditBinding, AnEnabledFieldGetsItsButtonsAtTheRightEndAndADisabledOneNone)
{
    CDatumTestDialog dlg;
    RunModalScript(dlg, [&](DialogDriver& d) {
        HWND edit = d.Item(IDC_DATUM_TEST_DATE);
        HWND spin = GetDlgItem(edit, CDatumEdit::IDC_DATUM_SPIN);
        HWND button = GetDlgItem(edit, CDatumEdit::IDC_DATUM_CALENDAR);
        ASSERT_NE(nullptr, spin);
        ASSERT_NE(nullptr, button);
        EXPECT_TRUE(IsWindowVisible(spin));
        EXPECT_TRUE(IsWindowVisible(button));
        // The edit clips its children, so its own painting leaves the two buttons alone.
        EXPECT_TRUE(GetWindowLongPtrA(edit, GWL_STYLE) & WS_CLIPCHILDREN);
        EXPECT_TRUE(GetWindowLongPtrA(button, GWL_STYLE) & BS_BITMAP);
        EXPECT_NE(nullptr, reinterpret_cast<HBITMAP>(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0)));

        RECT client, spinRect, buttonRect;
        GetClientRect(edit, &client);
        GetWindowRect(spin, &spinRect);
        GetWindowRect(button, &buttonRect);
        // Window rectangles are in screen coordinates, so they are mapped into the edit's client
        // coordinates to compare them with its client rectangle.
        MapWindowPoints(nullptr, edit, reinterpret_cast<POINT*>(&spinRect), 2);
        MapWindowPoints(nullptr, edit, reinterpret_cast<POINT*>(&buttonRect), 2);
        // The up-down sits flush at the top right of the client area, and the calendar button sits
        // directly left of it at the same size.
        EXPECT_EQ(client.right, spinRect.right);
        EXPECT_EQ(client.top, spinRect.top);
        EXPECT_EQ(spinRect.left, buttonRect.right);
        EXPECT_EQ(spinRect.right - spinRect.left, buttonRect.right - buttonRect.left);
        EXPECT_EQ(spinRect.bottom - spinRect.top, buttonRect.bottom - buttonRect.top);

        // The field that is disabled in the template was bound without buttons, and enabling it
        // afterwards still creates neither.
        EXPECT_FALSE(dlg.m_Disabled.HasButtons());
        EnableWindow(d.Item(IDC_DATUM_TEST_OFF), TRUE);
        EXPECT_EQ(nullptr, GetDlgItem(d.Item(IDC_DATUM_TEST_OFF), CDatumEdit::IDC_DATUM_SPIN));
        EXPECT_EQ(nullptr, GetDlgItem(d.Item(IDC_DATUM_TEST_OFF), CDatumEdit::IDC_DATUM_CALENDAR));
        d.End(IDOK);
    });
}

// The calendar tests share only the helper that opens the drop-down.
class DatumEditCalendar : public ::testing::Test
{
protected:
    // Opens the drop-down with the calendar button as a click of it would.
    static void OpenDropDown(DialogDriver& d)
    {
        HWND edit = d.Item(IDC_DATUM_TEST_DATE);
        // Sends the edit the WM_COMMAND that a BN_CLICKED of its calendar button carries, with the
        // button's handle as lParam.
        SendMessageA(edit, WM_COMMAND, MAKEWPARAM(CDatumEdit::IDC_DATUM_CALENDAR, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(edit, CDatumEdit::IDC_DATUM_CALENDAR)));
    }
};

TEST_F(DatumEditCalendar, TheDropDownOpensUnderTheFieldWithItsDate)
{
    CDatumTestDialog dlg;
    RunModalScript(dlg, [&](DialogDriver& d) {
        d.SetText(IDC_DATUM_TEST_DATE, "20.06.2024");
        OpenDropDown(d);
        // The drop-down object belongs to the date edit, and its window handle is null while it is
        // closed; the later waits rely on that.
        CCalendarWnd& dropDown = dlg.m_Date.DropDown();
        ASSERT_NE(nullptr, dropDown.m_hWnd);
        EXPECT_TRUE(IsWindowVisible(dropDown.m_hWnd));
        RECT field, popup;
        GetWindowRect(d.Item(IDC_DATUM_TEST_DATE), &field);
        GetWindowRect(dropDown.m_hWnd, &popup);
        // The popup is aligned with the field's left edge, starts directly under its bottom edge,
        // and is wider than 50 pixels.
        EXPECT_EQ(field.left, popup.left);
        EXPECT_EQ(field.bottom, popup.top);
        EXPECT_GT(popup.right - popup.left, 50);
        // The month calendar inside the popup takes the focus, and its selection is the field's
        // date.
        EXPECT_EQ(dropDown.Calendar().m_hWnd, GetFocus());
        SYSTEMTIME shown = {};
        dropDown.Calendar().GetCurSel(&shown);
        EXPECT_EQ(2024, shown.wYear);
        EXPECT_EQ(6, shown.wMonth);
        EXPECT_EQ(20, shown.wDay);

        // The handle is kept to show that a second open reuses the window and that the close
        // destroys it.
        HWND first = dropDown.m_hWnd;
        OpenDropDown(d);  // a second click while it is open does nothing
        EXPECT_EQ(first, dropDown.m_hWnd);
        EXPECT_TRUE(IsWindow(first));
        // When the focus goes to the other edit, the drop-down closes through the message loop, so
        // the test pumps for up to 5 s; the field keeps its text.
        d.Focus(IDC_DATUM_TEST_OTHER);
        EXPECT_TRUE(d.PumpUntil([&] { return dropDown.m_hWnd == nullptr; }, 5000));
        EXPECT_FALSE(IsWindow(first));
        EXPECT_EQ("20.06.2024", d.Text(IDC_DATUM_TEST_DATE));
        // Once closed it opens again on the next click.
        OpenDropDown(d);
        EXPECT_NE(nullptr, dropDown.m_hWnd);
        d.End(IDOK);
    });
}

// Picking a day sets the field within the click itself, while the popup is destroyed only later,
// from the message loop.
TEST_F(DatumEditCalendar, PickingADayFillsTheFieldAndClosesTheDropDownAfterTheNotification)
{
    CDatumTestDialog dlg;
    RunModalScript(dlg, [&](DialogDriver& d) {
        d.SetText(IDC_DATUM_TEST_DATE, "01.03.2024");
        OpenDropDown(d);
        CCalendarWnd& dropDown = dlg.m_Date.DropDown();
        ASSERT_NE(nullptr, dropDown.m_hWnd);
        HWND popup = dropDown.m_hWnd;
        // Looks for the cell of the fifth in the month that the field's date opened; false would
        // mean no cell shows it.
        ASSERT_TRUE(ClickCalendarDay(dropDown.Calendar().m_hWnd, 2024, 3, 5));
        EXPECT_EQ("05.03.2024", d.Text(IDC_DATUM_TEST_DATE));
        // Still there right after the notification returned: the close was posted.
        EXPECT_TRUE(IsWindow(popup));
        EXPECT_TRUE(d.PumpUntil([&] { return dropDown.m_hWnd == nullptr; }, 5000));
        EXPECT_FALSE(IsWindow(popup));
        d.End(IDOK);
    });
}

// With no date in the field, the calendar keeps its own selection; only its year and month are
// compared with the local time.
TEST_F(DatumEditCalendar, AnEmptyFieldOpensOnTheCalendarsOwnDay)
{
    CDatumTestDialog dlg;
    RunModalScript(dlg, [&](DialogDriver& d) {
        OpenDropDown(d);
        CCalendarWnd& dropDown = dlg.m_Date.DropDown();
        ASSERT_NE(nullptr, dropDown.m_hWnd);
        SYSTEMTIME shown = {}, now = {};
        dropDown.Calendar().GetCurSel(&shown);
        GetLocalTime(&now);
        EXPECT_EQ(now.wYear, shown.wYear);
        EXPECT_EQ(now.wMonth, shown.wMonth);
        d.End(IDOK);
    });
}

}  // namespace
