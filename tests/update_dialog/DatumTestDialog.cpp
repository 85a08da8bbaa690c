/*
 * Works the date edit's child controls as a user does, by sending mouse messages to a chosen
 * point: a half of the up-down, or a found day cell of the month calendar.
 */
#include "tests/update_dialog/DatumTestDialog.h"

#include <commctrl.h>

void PressSpin(HWND spin, bool up)
{
    RECT r;
    GetClientRect(spin, &r);
    int x = (r.right - r.left) / 2;
    // A point a quarter of the way down lies on the upper arrow, three quarters down on the lower
    // one, with x in the middle.
    int y = up ? (r.bottom - r.top) / 4 : (r.bottom - r.top) * 3 / 4;
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

bool ClickCalendarDay(HWND calendar, int year, int month, int day)
{
    RECT r;
    GetClientRect(calendar, &r);
    // Probes every third pixel with MCM_HITTEST until a date cell reports the full wanted year,
    // month and day.
    for (int y = r.top + 1; y < r.bottom; y += 3)
        for (int x = r.left + 1; x < r.right; x += 3)
        {
            MCHITTESTINFO hit = {};
            hit.cbSize = MCHITTESTINFO_V1_SIZE;
            hit.pt.x = x;
            hit.pt.y = y;
            SendMessageA(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.uHit == MCHT_CALENDARDATE && hit.st.wYear == year && hit.st.wMonth == month
                && hit.st.wDay == day)
            {
                SendMessageA(calendar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
                SendMessageA(calendar, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
                return true;
            }
        }
    return false;
}

std::string WindowText(HWND window)
{
    char text[256] = {0};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}
