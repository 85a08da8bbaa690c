// CCalendarWnd: the date edit's drop-down, a popup that hosts a month calendar. A picked day
// becomes the owner edit's text; picking a day or moving the focus elsewhere closes it.
#pragma once

#include "NVXZenbar/update/MonthCalendar.h"
#include "winlib/Wnd.h"

class CCalendarWnd : public CWnd
{
public:
    CCalendarWnd();
    ~CCalendarWnd() override;

    // Shows the drop-down at (x, y) in screen coordinates with `selected` chosen (a zeroed date
    // leaves the calendar's own choice); 1 when shown, 0 when it could not be created.
    virtual int Create(CWnd* owner, const SYSTEMTIME& selected, int x, int y);

    // Closes the drop-down once the message being handled has returned: it is never destroyed
    // inside a notification or focus change of its own calendar.
    void Close();

    CMonthCalendar& Calendar() { return m_Calendar; }

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    WL_DECLARE_MESSAGE_MAP()

    CMonthCalendar m_Calendar;
    CWnd* m_pOwner;
};
