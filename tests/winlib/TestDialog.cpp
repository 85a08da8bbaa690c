/*
 * Records what the window layer does to the test dialog: it counts init calls, presses and timer
 * ticks, logs the key of each WM_KEYDOWN before dispatch, and exchanges five members with the
 * controls through DoDataExchange.
 */
#include "tests/winlib/TestDialog.h"

#include <stdexcept>

WL_BEGIN_MESSAGE_MAP(CTestDialog, CDialogEx)
  WL_ON_BN_CLICKED(IDC_TEST_BUTTON, OnPress)
  WL_ON_WM_TIMER(OnTimer)
WL_END_MESSAGE_MAP()

BOOL CTestDialog::OnInitDialog() {
  ++m_initCalls;
  CDialogEx::OnInitDialog();
  return TRUE;
}

void CTestDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_TEST_EDIT, m_edit);
  DDX_Control(dx, IDC_TEST_BUTTON, m_button);
  DDX_Control(dx, IDC_TEST_COMBO, m_combo);
  DDX_Control(dx, IDC_TEST_PROGRESS, m_progress);
  // Fills the combo only when loading and while it is still empty, so a second loading pass does
  // not add the three strings again.
  if (!dx->m_bSaveAndValidate && m_combo.GetCount() == 0) {
    m_combo.AddString("zero");
    m_combo.AddString("one");
    m_combo.AddString("two");
  }
  DDX_Text(dx, IDC_TEST_EDIT, m_text);
  DDX_Text(dx, IDC_TEST_NUMBER, m_number);
  DDX_Check(dx, IDC_TEST_CHECK, m_check);
  DDX_Radio(dx, IDC_TEST_RADIO_A, m_radio);
  // Runs after the fill, so index 2 selects "two" when loading.
  DDX_CBIndex(dx, IDC_TEST_COMBO, m_comboIndex);
}

BOOL CTestDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) m_preTranslated.push_back(static_cast<UINT>(msg->wParam));
  // The base call still runs, so Escape and Enter keep their dialog meaning after being recorded.
  return CDialogEx::PreTranslateMessage(msg);
}

void CTestDialog::OnPress() {
  ++m_pressed;
  // Counts before throwing, so a test sees m_pressed at 1 even when the handler fails.
  if (m_throwOnPress) throw std::runtime_error("press failed");
}

void CTestDialog::OnTimer(UINT_PTR id) {
  ++m_timerTicks;
  // Kills the timer at the third tick, so the count stays at 3.
  if (m_timerTicks >= 3) KillTimer(id);
}
