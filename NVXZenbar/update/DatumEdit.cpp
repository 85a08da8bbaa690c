/*
 * Turns a subclassed edit into a date field that moves between text and day numbers through
 * ParseDate and FormatDate. When subclassed, it adds a spin control and a calendar button at its
 * right edge. Spin notifications step the shown date by m_nStep days. The button opens a drop-down
 * calendar preset to the parsed date. Losing the focus inserts points into six- or eight-digit
 * entries that then parse.
 */
#include "NVXZenbar/update/DatumEdit.h"

#include <commctrl.h>

#include <cstdint>
#include <cstring>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/resource.h"

namespace {

// The field holds at most 17 characters of interest.
const int kTextBuffer = 18;

}  // namespace

WL_BEGIN_MESSAGE_MAP(CDatumEdit, CEditEx)
    WL_ON_WM_KILLFOCUS(OnKillFocus)
    WL_ON_NOTIFY(UDN_DELTAPOS, IDC_DATUM_SPIN, OnDeltaPos)
    WL_ON_BN_CLICKED(IDC_DATUM_CALENDAR, OnCalendar)
WL_END_MESSAGE_MAP()

CDatumEdit::CDatumEdit() : m_nStep(1) {}

CDatumEdit::~CDatumEdit() {}

void CDatumEdit::SetDayNumber(int dayNumber)
{
    m_strText = FormatDate(dayNumber);
}

void CDatumEdit::PreSubclassWindow()
{
    ModifyStyle(0, WS_CLIPCHILDREN | WS_TABSTOP);
    // A field disabled in its template stays a plain edit.
    if (!IsWindowEnabled())
        return;
    RECT client;
    GetClientRect(&client);
    if (m_CalendarButton.Create("?", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP, client, this,
                                IDC_DATUM_CALENDAR))
    {
        if (m_CalendarBitmap.LoadBitmap(IDB_DATUM_CALENDAR))
            m_CalendarButton.SetBitmap(m_CalendarBitmap);
    }
    m_Spin.Create(WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, client, this, IDC_DATUM_SPIN);

    RECT spin = {0, 0, 0, 0};
    if (m_Spin.m_hWnd)
        m_Spin.GetClientRect(&spin);
    // Both children take the spin's own size; if the spin could not be created, w and h stay 0 and
    // the button ends up zero-sized.
    int w = spin.right - spin.left;
    int h = spin.bottom - spin.top;
    if (m_Spin.m_hWnd)
    {
        m_Spin.MoveWindow(client.right - w, client.top, w, h);
        m_Spin.ShowWindow(SW_SHOW);
    }
    if (m_CalendarButton.m_hWnd)
    {
        // The button sits directly left of the spin, one spin width further in.
        m_CalendarButton.MoveWindow(client.right - 2 * w, client.top, w, h);
        m_CalendarButton.ShowWindow(SW_SHOW);
    }
}

void CDatumEdit::PostNcDestroy()
{
    // Freed here, after the window and its child button have been destroyed.
    m_CalendarBitmap.DeleteObject();
    CEditEx::PostNcDestroy();
}

void CDatumEdit::StepDate(int delta)
{
    std::string text = GetWindowText(kTextBuffer);
    int64_t result;
    if (text.empty())
    {
        result = DayNumberToday();
    }
    else
    {
        int day = INVALID_DAY_NUMBER;
        ParseDate(text.c_str(), &day);
        // INVALID_DAY_NUMBER is negative, so a text that is no date ends below zero.
        result = static_cast<int64_t>(day) - static_cast<int64_t>(m_nStep) * delta;
        if (result < 0)
        {
            SetWindowText("");
            return;
        }
    }
    // With step 1, day 1000 and delta -1 give 1001, and delta 1 gives 999. Zero or a result past
    // INT32_MAX clears the field instead of being formatted.
    if (result == 0 || result == INVALID_DAY_NUMBER || result > INT32_MAX)
        SetWindowText("");
    else
        SetWindowText(FormatDate(static_cast<int>(result)));
}

void CDatumEdit::OnKillFocus(HWND)
{
    // Lets the base edit finish its own focus handling before the text is read.
    Default();
    std::string text = GetWindowText(kTextBuffer);
    if (text.empty() || text.find('.') != std::string::npos)
        return;
    // "01022024" becomes "01.02.2024" and "010224" becomes "01.02.24"; the text is written back
    // only when ParseDate accepts it.
    if (text.size() == 8 || text.size() == 6)
        text = text.substr(0, 2) + "." + text.substr(2, 2) + "." + text.substr(4);
    int day = 0;
    if (ParseDate(text.c_str(), &day))
        SetWindowText(text);
}

void CDatumEdit::OnDeltaPos(NMHDR* header, LRESULT* result)
{
    const NMUPDOWN* upDown = reinterpret_cast<const NMUPDOWN*>(header);
    StepDate(upDown->iDelta);
    *result = 0;
}

void CDatumEdit::OnCalendar()
{
    // Only one drop-down exists at a time, so a click while it is shown does nothing.
    if (m_Calendar.m_hWnd)
        return;
    RECT rect;
    GetWindowRect(&rect);
    std::string text = GetWindowText(kTextBuffer);
    SYSTEMTIME selected;
    std::memset(&selected, 0, sizeof(selected));
    int day = 0;
    if (ParseDate(text.c_str(), &day) && day != 0 && day != INVALID_DAY_NUMBER)
    {
        DayMonthYear date;
        DayNumberToDate(date, day);
        selected.wYear = date.year;
        selected.wMonth = date.month;
        selected.wDay = date.day;
    }
    // The drop-down opens at the field's bottom-left corner in screen coordinates, with no date
    // selected when the text does not parse.
    m_Calendar.Create(this, selected, rect.left, rect.top + (rect.bottom - rect.top));
}
