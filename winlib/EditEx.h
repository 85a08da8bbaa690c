// CEditEx: the base of the program's own edit controls. Its text string is the field's value
// for an owning dialog's data exchange (DDX_Text with m_strText).
//
// Derived edits put buttons and spin controls inside the edit as its children. An edit paints
// with its parent's clipping (the edit class draws through the parent's DC), so its own
// painting covers those children; the base redraws them after each paint of the edit.
#pragma once

#include <string>

#include "winlib/Edit.h"

class CEditEx : public CEdit
{
public:
    CEditEx();
    ~CEditEx() override;

    std::string m_strText;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void RedrawChildren();
};
