// Decimal numbers as text, read and written alike whatever locale the process runs in: the
// decimal separator is always the point, as in the C locale.
#pragma once

#include <string>

namespace winlib {

// The whole text as one decimal number ("12.5", "-3", "+1e3", "inf", "nan"), blanks and tabs
// before and after allowed; false for anything else (empty text, "12,5", "2x").
bool ParseDecimal(const std::string& text, double* value);
// The longest decimal number at the start of the text (after blanks and tabs), as strtod reads
// it in the C locale; false and 0.0 when the text does not start with one.
bool ParseDecimalPrefix(const std::string& text, double* value);
// The value as printf's "%.*g" gives it in the C locale.
std::string FormatGeneral(double value, int precision);
// The value as printf's "%.*f" gives it in the C locale.
std::string FormatFixed(double value, int decimals);

}  // namespace winlib
