/*
 * Moves values between a dialog's controls and its members, in the direction m_bSaveAndValidate
 * chooses. Each DDX_ function first calls PrepareCtrl, which looks the control up by id and
 * remembers it, and skips an id with no control. A value that fails to parse shows a message box
 * and calls Fail, which moves the focus to that remembered control and throws Failure out of the
 * whole exchange.
 */
#include "winlib/DataExchange.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "winlib/DialogSeam.h"
#include "winlib/NumberText.h"
#include "winlib/Wnd.h"

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog), m_lastControl(nullptr) {}

HWND CDataExchange::PrepareCtrl(int id) {
  m_lastControl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  return m_lastControl;
}

void CDataExchange::Fail() {
  if (m_lastControl && m_pDlgWnd) {
    ::SendMessageA(m_pDlgWnd->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_lastControl), TRUE);
  }
  // Throwing ends DoDataExchange at once: members exchanged earlier keep the values already saved,
  // later ones are not touched.
  throw Failure();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // A control already bound is left alone, so repeated exchanges subclass it only once.
  if (control.m_hWnd) return;
  HWND item = dx->PrepareCtrl(id);
  if (item) control.SubclassWindow(item);
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  HWND item = dx->PrepareCtrl(id);
  if (!item) return;
  if (dx->m_bSaveAndValidate) {
    value = CWnd::TextOf(item);
  } else {
    SetWindowTextA(item, value.c_str());
  }
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  HWND item = dx->PrepareCtrl(id);
  if (!item) return;
  if (dx->m_bSaveAndValidate) {
    char text[64] = {0};
    GetWindowTextA(item, text, sizeof(text));
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Rejects empty or blank-only text (end == text), trailing characters such as "4x", and values
    // outside int; with a 64-bit long, "3000000000" parses without ERANGE but exceeds INT_MAX.
    if (end == text || (end && *end) || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
      winlib::AppMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
    // Fail never returns, so this runs only for accepted text.
    value = static_cast<int>(parsed);
  } else {
    char text[32];
    wsprintfA(text, "%d", value);
    SetWindowTextA(item, text);
  }
}

void DDX_Text(CDataExchange* dx, int id, float& value) {
  HWND item = dx->PrepareCtrl(id);
  if (!item) return;
  if (dx->m_bSaveAndValidate) {
    const std::string text = CWnd::TextOf(item);
    double parsed = 0.0;
    // Rejects text ParseDecimal refuses, infinities and NaN, and finite values too large for a
    // float, such as 1e39.
    if (!winlib::ParseDecimal(text, &parsed) || !std::isfinite(parsed) || std::fabs(parsed) > FLT_MAX) {
      winlib::AppMessageBox("Please enter a number.", MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
    value = static_cast<float>(parsed);
  } else {
    SetWindowTextA(item, winlib::FormatGeneral(value, FLT_DIG).c_str());
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND item = dx->PrepareCtrl(id);
  if (!item) return;
  if (dx->m_bSaveAndValidate) {
    value = static_cast<int>(SendMessageA(item, BM_GETCHECK, 0, 0));
  } else {
    SendMessageA(item, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND item = dx->PrepareCtrl(id);
  if (!item) return;
  // Starts at -1 so a group with no checked button reports none; when several are checked, the
  // last one found wins.
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  // The group runs from the button with WS_GROUP to the next control that starts a group.
  for (HWND button = item; button; button = GetWindow(button, GW_HWNDNEXT), ++index) {
    // The starting control is never tested, so the loop stops only at a later sibling with
    // WS_GROUP or after the last sibling.
    if (button != item && (GetWindowLongPtrA(button, GWL_STYLE) & WS_GROUP)) break;
    if (dx->m_bSaveAndValidate) {
      if (SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      // Loading checks only the button at position value and clears the rest; -1 or a value past
      // the group clears them all.
      SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND item = dx->PrepareCtrl(id);
  if (!item) return;
  if (dx->m_bSaveAndValidate) {
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected.
    index = static_cast<int>(SendMessageA(item, CB_GETCURSEL, 0, 0));
  } else {
    SendMessageA(item, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}
