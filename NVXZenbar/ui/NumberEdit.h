// CNumberEdit: a field for a whole number with an up-down control inside its right edge; each
// click moves the number by the step. CFloatEdit derives from it with a step for decimals.
#pragma once

#include "winlib/EditEx.h"
#include "winlib/SpinButtonCtrl.h"

#include <cstdint>

// The lenient conversion of the field's text: leading blanks and tabs skipped, a '-' there
// makes the value negative, then every digit is taken and every other character skipped
// ("  -1.250" gives -1250, "12 34" gives 1234). No digits give 0; no overflow check.
int64_t ParseDigits64(const char* text);

class CNumberEdit : public CEditEx
{
public:
    enum { IDC_NUMBER_SPIN = 1000 };

    CNumberEdit();
    ~CNumberEdit() override;

    // Whether the up-down control is created; has an effect only before the edit is bound.
    virtual int EnableSpin(int on);
    // Moves the value by step x delta (the up-down control proposes -1 for its up arrow, so
    // the up arrow counts up); an empty field becomes 0.
    virtual void Step(int delta);

    bool HasSpin() const { return m_Spin.m_hWnd != nullptr; }

    float m_fStep;
    CSpinButtonCtrl m_Spin;
    int32_t m_nLower;
    int32_t m_nUpper;
    int32_t m_bClamp;   // non-zero: Step keeps the value within the bounds
    int32_t m_bSpin;    // 0: no up-down control

protected:
    void PreSubclassWindow() override;
    void OnDeltaPos(NMHDR* header, LRESULT* result);

    WL_DECLARE_MESSAGE_MAP()
};
