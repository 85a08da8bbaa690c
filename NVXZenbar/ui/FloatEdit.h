// CFloatEdit: the number edit for decimals. Its up-down control moves the value by the step
// width and shows it with "%g"; a decimal comma typed by the user is read as a point. Numbers
// are read and written alike whatever the locale.
#pragma once

#include <string>

#include "NVXZenbar/ui/NumberEdit.h"

// The text as a number, leniently: the first ',' is replaced by '.' in the text itself, then
// the number at its start is read ("0,5" gives 0.5, "2x" gives 2.0); 0.0 when it starts with
// no number.
double TextToDouble(std::string& text);

class CFloatEdit : public CNumberEdit
{
public:
    CFloatEdit();
    ~CFloatEdit() override;

    // The value (the text read as by TextToDouble; empty counts as 0) minus step x delta, held
    // within the bounds when the clamp flag is set, shown with "%g".
    void Step(int delta) override;
};
