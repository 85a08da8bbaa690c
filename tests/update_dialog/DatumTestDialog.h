// A dialog with two date edits (one disabled in the template) and a plain edit that takes the
// focus away from them; helpers that work the up-down control and the calendar as a user does.
#pragma once

#include <string>

#include "NVXZenbar/update/DatumEdit.h"
#include "tests/update_dialog/DatumTestResource.h"
#include "winlib/DataExchange.h"
#include "winlib/Dialog.h"

class CDatumTestDialog : public CDialogEx
{
public:
    CDatumTestDialog() : CDialogEx(IDD_DATUM_TEST) {}

    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_DATUM_TEST_DATE, m_Date);
        DDX_Control(dx, IDC_DATUM_TEST_OFF, m_Disabled);
    }

    CDatumEdit m_Date;
    CDatumEdit m_Disabled;
};

// Presses the upper (up = true) or lower half of an up-down control with the mouse.
void PressSpin(HWND spin, bool up);
// Clicks the day of the month calendar that shows `year`-`month`-`day`; false when no cell of
// the calendar shows it.
bool ClickCalendarDay(HWND calendar, int year, int month, int day);
// The window text of a window.
std::string WindowText(HWND window);
