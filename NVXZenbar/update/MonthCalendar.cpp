/*
 * Creates the drop-down's month calendar and handles its lost focus: once the focus moves outside
 * the calendar and its child windows, the calendar closes its parent window if that parent is the
 * date edit's drop-down.
 */
#include "NVXZenbar/update/MonthCalendar.h"

#include "NVXZenbar/update/CalendarWnd.h"

WL_BEGIN_MESSAGE_MAP(CMonthCalendar, CMonthCalCtrl)
    WL_ON_WM_KILLFOCUS(OnKillFocus)
WL_END_MESSAGE_MAP()

CMonthCalendar::CMonthCalendar() {}

CMonthCalendar::~CMonthCalendar() {}

BOOL CMonthCalendar::Create(CWnd* parent)
{
    RECT none = {0, 0, 0, 0};
    return CMonthCalCtrl::Create(WS_CHILD | WS_VISIBLE | WS_BORDER | MCS_WEEKNUMBERS, none, parent, 0);
}

void CMonthCalendar::OnKillFocus(HWND newFocus)
{
    Default();
    // The calendar's own parts (its month and year pickers) may take the focus.
    if (newFocus && (newFocus == m_hWnd || IsChild(m_hWnd, newFocus)))
        return;
    // With any other parent, nothing is closed.
    if (CCalendarWnd* dropDown = dynamic_cast<CCalendarWnd*>(GetParentWnd()))
        dropDown->Close();
}
