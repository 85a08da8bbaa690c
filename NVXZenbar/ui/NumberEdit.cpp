/*
 * Lets an edit field move a whole number by a step: PreSubclassWindow places an up-down control
 * inside the edit, its UDN_DELTAPOS reaches OnDeltaPos, which calls Step and then passes the
 * notification to the parent; Step parses the text with ParseDigits64, moves it, clamps it if
 * asked and writes it back.
 */
#include "NVXZenbar/ui/NumberEdit.h"

#include <commctrl.h>

#include <string>

int64_t ParseDigits64(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    // The '-' is looked for only at the first non-blank character, and the digit loop then skips
    // it, so "1-2" gives 12.
    int64_t sign = *p == '-' ? -1 : 1;
    // Unsigned arithmetic: digits beyond 64 bits wrap instead of overflowing.
    uint64_t value = 0;
    for (; *p; ++p)
        if (*p >= '0' && *p <= '9')
            value = value * 10 + (uint64_t)(*p - '0');
    return (int64_t)((uint64_t)sign * value);
}

WL_BEGIN_MESSAGE_MAP(CNumberEdit, CEditEx)
    WL_ON_NOTIFY(UDN_DELTAPOS, IDC_NUMBER_SPIN, OnDeltaPos)
WL_END_MESSAGE_MAP()

CNumberEdit::CNumberEdit()
    : m_fStep(1.0f), m_nLower(0), m_nUpper(60), m_bClamp(0), m_bSpin(1)
{
}

CNumberEdit::~CNumberEdit() {}

int CNumberEdit::EnableSpin(int on)
{
    m_bSpin = on;
    return on;
}

void CNumberEdit::PreSubclassWindow()
{
    ModifyStyle(0, WS_CLIPCHILDREN | WS_TABSTOP);
    // A field disabled in its template stays a plain edit, also once it is enabled.
    if (GetStyle() & WS_DISABLED)
        return;
    RECT r;
    GetClientRect(&r);
    if (!m_bSpin)
        return;
    // The control is created over the whole client area; its size is then read back and it is
    // moved so that its right side meets the edit's right edge.
    if (!m_Spin.Create(WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, r, this, IDC_NUMBER_SPIN))
        return;
    RECT spin;
    m_Spin.GetClientRect(&spin);
    int w = spin.right - spin.left;
    int h = spin.bottom - spin.top;
    m_Spin.MoveWindow(r.right - w, r.top, w, h, TRUE);
    m_Spin.ShowWindow(SW_SHOW);
}

void CNumberEdit::OnDeltaPos(NMHDR* header, LRESULT* result)
{
    NMUPDOWN* updown = reinterpret_cast<NMUPDOWN*>(header);
    Step(updown->iDelta);
    HWND parent = GetParent();
    if (parent)
        ::SendMessageA(parent, WM_NOTIFY, IDC_NUMBER_SPIN, reinterpret_cast<LPARAM>(header));
    *result = 0;
}

void CNumberEdit::Step(int delta)
{
    std::string text = GetWindowText();
    int64_t value = 0;
    if (!text.empty())
        value = ParseDigits64(text.c_str()) - (int64_t)((double)m_fStep * (double)delta);
    if (m_bClamp)
    {
        if (value < (int64_t)m_nLower)
            value = m_nLower;
        if (value > (int64_t)m_nUpper)
            value = m_nUpper;
    }
    SetWindowText(std::to_string((long long)value));
}
