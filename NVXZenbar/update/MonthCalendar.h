// CMonthCalendar: the month calendar inside the date edit's drop-down. It closes the drop-down
// when the focus leaves the calendar.
#pragma once

#include "winlib/MonthCalCtrl.h"

class CMonthCalendar : public CMonthCalCtrl
{
public:
    CMonthCalendar();
    ~CMonthCalendar() override;

    // A visible child of the parent with a border and week numbers, at (0, 0) with size 0 x 0.
    virtual BOOL Create(CWnd* parent);

protected:
    void OnKillFocus(HWND newFocus);

    WL_DECLARE_MESSAGE_MAP()
};
