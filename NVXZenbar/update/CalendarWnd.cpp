/*
 * The popup is a plain static window placed in screen coordinates and owned by the owner's
 * top-level window. It hosts the month calendar and takes that calendar's minimum size. A
 * selection in the calendar becomes the owner's text as two-digit day and month and the full year,
 * separated by dots, and then closes the popup.
 */
#include "NVXZenbar/update/CalendarWnd.h"

#include <commctrl.h>

#include "winlib/Format.h"

WL_BEGIN_MESSAGE_MAP(CCalendarWnd, CWnd)
WL_END_MESSAGE_MAP()

CCalendarWnd::CCalendarWnd() : m_pOwner(nullptr) {}

CCalendarWnd::~CCalendarWnd() {}

int CCalendarWnd::Create(CWnd* owner, const SYSTEMTIME& selected, int x, int y)
{
    m_pOwner = owner;
    // Owned by the owner's dialog, so that it stays above it and the dialog is active again
    // when the drop-down closes.
    HWND ownerWindow = owner && owner->m_hWnd ? GetAncestor(owner->m_hWnd, GA_ROOT) : nullptr;
    // Created at zero size: the real size is known only once the calendar exists.
    if (!CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, x, y, 0, 0, ownerWindow, nullptr))
        return 0;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_SHOWWINDOW);
    if (!m_Calendar.Create(this))
    {
        DestroyWindow();
        return 0;
    }
    RECT size = {0, 0, 0, 0};
    m_Calendar.GetMinReqRect(&size);
    // An all-zero date keeps the calendar's own selection.
    if (selected.wYear != 0 || selected.wMonth != 0 || selected.wDay != 0)
        m_Calendar.SetCurSel(selected);
    int width = size.right - size.left;
    int height = size.bottom - size.top;
    SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER);
    m_Calendar.MoveWindow(0, 0, width, height);
    m_Calendar.SetFocus();
    return 1;
}

void CCalendarWnd::Close()
{
    // Posted rather than destroyed at once, so the window survives the notification that asks for
    // the close.
    if (m_hWnd)
        PostMessage(WM_CLOSE);
}

BOOL CCalendarWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == MCN_SELECT && header->hwndFrom == m_Calendar.m_hWnd)
    {
        const NMSELCHANGE* change = reinterpret_cast<const NMSELCHANGE*>(lParam);
        const SYSTEMTIME& day = change->stSelStart;
        std::string text = winlib::FormatString("%.2d.%.2d.%.2d", day.wDay, day.wMonth, day.wYear);
        // The owner may already be gone by the time a day is picked.
        if (m_pOwner && m_pOwner->m_hWnd)
            m_pOwner->SetWindowText(text);
        Close();
        *result = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, result);
}
