// printf-style formatting into a std::string, for window texts.
#pragma once
#include <string>

namespace winlib {

std::string FormatString(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace winlib
