/*
 * Lets the edit's own processing run first, then repaints the edit's child windows after each
 * message that makes the edit paint or change its look.
 */
#include "winlib/EditEx.h"

CEditEx::CEditEx() {}

CEditEx::~CEditEx() {}

LRESULT CEditEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
    switch (message)
    {
    case WM_PAINT:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
        RedrawChildren();
        break;
    default:
        break;
    }
    return result;
}

void CEditEx::RedrawChildren()
{
    if (!m_hWnd)
        return;
    // Walks direct children only; each is invalidated, erased and painted at once.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}
