// CDatumEdit: a date field holding day.month.year, with an up-down control that moves the
// date by one day, a calendar button that drops down a month calendar, and completion of dates
// typed without points when the field loses the focus. Needs bitmap IDB_DATUM_CALENDAR
// (DatumEdit.rc) in the program's resources.
#pragma once

#include "NVXZenbar/update/CalendarWnd.h"
#include "winlib/EditEx.h"
#include "winlib/Bitmap.h"
#include "winlib/Button.h"
#include "winlib/SpinButtonCtrl.h"

class CDatumEdit : public CEditEx
{
public:
    // Ids of the child controls inside the edit.
    enum { IDC_DATUM_SPIN = 1000, IDC_DATUM_CALENDAR = 2000 };

    CDatumEdit();
    ~CDatumEdit() override;

    // The text string (not the window) becomes the date, or empty for 0 and INVALID_DAY_NUMBER.
    void SetDayNumber(int dayNumber);
    // Moves the shown date back by step x delta days; an empty field shows today.
    virtual void StepDate(int delta);

    // The drop-down while it is shown (m_hWnd set), for the owner and for tests.
    CCalendarWnd& DropDown() { return m_Calendar; }
    bool HasButtons() const { return m_Spin.m_hWnd != nullptr; }

protected:
    void PreSubclassWindow() override;
    void PostNcDestroy() override;

    void OnKillFocus(HWND newFocus);
    void OnDeltaPos(NMHDR* header, LRESULT* result);
    void OnCalendar();

    WL_DECLARE_MESSAGE_MAP()

    int m_nStep;
    CCalendarWnd m_Calendar;
    CButton m_CalendarButton;
    CBitmap m_CalendarBitmap;
    CSpinButtonCtrl m_Spin;
};
