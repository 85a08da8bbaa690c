// A small dialog over the test template that records what the layer did to it.
#pragma once
#include <string>
#include <vector>

#include "tests/winlib/WinlibTestResource.h"
#include "winlib/Button.h"
#include "winlib/ComboBox.h"
#include "winlib/DataExchange.h"
#include "winlib/Dialog.h"
#include "winlib/Edit.h"
#include "winlib/ProgressCtrl.h"

class CTestDialog : public CDialogEx {
 public:
  CTestDialog() : CDialogEx(IDD_WINLIB_TEST) {}

  // Exchanged with the edit control by DoDataExchange.
  std::string m_text;
  int m_number = 0;
  int m_check = 0;
  // Index within the radio group starting at IDC_TEST_RADIO_A: 0 for A, 1 for B.
  int m_radio = 0;
  // Index in the combo list "zero", "one", "two".
  int m_comboIndex = 0;

  int m_initCalls = 0;
  int m_pressed = 0;
  int m_timerTicks = 0;
  // When set, OnPress throws after counting.
  bool m_throwOnPress = false;
  // Key code of every WM_KEYDOWN, in the order PreTranslateMessage saw them.
  std::vector<UINT> m_preTranslated;

  // Bound by DDX_Control to the controls of the template.
  CEdit m_edit;
  CButton m_button;
  CComboBox m_combo;
  CProgressCtrl m_progress;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void OnPress();
  void OnTimer(UINT_PTR id);

  WL_DECLARE_MESSAGE_MAP()
};
