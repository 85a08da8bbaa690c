#include "winlib/NumberText.h"

#include <charconv>
#include <system_error>

namespace winlib {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads a number at `first`; `next` receives the end of what was read.
bool ReadNumber(const char* first, const char* last, double* value, const char** next) {
  const char* p = first;
  bool negative = false;
  // from_chars takes a minus sign but no plus sign; both are read here so that a sign is
  // followed by the number itself and never by a second sign.
  if (p < last && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == last || *p == '+' || *p == '-') return false;
  double parsed = 0.0;
  std::from_chars_result r = std::from_chars(p, last, parsed, std::chars_format::general);
  // A value beyond the range of double reads as out of range; it is no number here.
  if (r.ec != std::errc()) return false;
  *value = negative ? -parsed : parsed;
  *next = r.ptr;
  return true;
}

}  // namespace

bool ParseDecimal(const std::string& text, double* value) {
  const char* p = text.data();
  const char* last = p + text.size();
  while (p < last && IsBlank(*p)) ++p;
  double parsed = 0.0;
  const char* next = p;
  if (!ReadNumber(p, last, &parsed, &next)) return false;
  while (next < last && IsBlank(*next)) ++next;
  if (next != last) return false;
  *value = parsed;
  return true;
}

bool ParseDecimalPrefix(const std::string& text, double* value) {
  const char* p = text.data();
  const char* last = p + text.size();
  while (p < last && IsBlank(*p)) ++p;
  const char* next = p;
  *value = 0.0;
  return ReadNumber(p, last, value, &next);
}

std::string FormatGeneral(double value, int precision) {
  char buffer[64];
  std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, precision);
  if (r.ec != std::errc()) return std::string();
  return std::string(buffer, r.ptr);
}

std::string FormatFixed(double value, int decimals) {
  // A fixed form of the largest doubles runs to 309 digits before the point.
  char buffer[400];
  std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return std::string();
  return std::string(buffer, r.ptr);
}

}  // namespace winlib
