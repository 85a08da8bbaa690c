/*
 * Reads the edit's text as a decimal and writes the stepped value back. The step is subtracted, so
 * a positive delta lowers the value.
 */
#include "NVXZenbar/ui/FloatEdit.h"

#include "winlib/NumberText.h"

double TextToDouble(std::string& text)
{
    const std::string::size_type comma = text.find(',');
    if (comma != std::string::npos)
        text[comma] = '.';
    double value = 0.0;
    winlib::ParseDecimalPrefix(text, &value);
    return value;
}

CFloatEdit::CFloatEdit() {}

CFloatEdit::~CFloatEdit() {}

void CFloatEdit::Step(int delta)
{
    std::string text = GetWindowText();
    // Example: text "1,5", step 0.5, delta 1 gives 1.0.
    double value = TextToDouble(text) - (double)m_fStep * (double)delta;
    if (m_bClamp)
    {
        if (value < (double)m_nLower)
            value = m_nLower;
        if (value > (double)m_nUpper)
            value = m_nUpper;
    }
    SetWindowText(winlib::FormatGeneral(value, 6));
}
