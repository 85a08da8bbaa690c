// Modal dialogs from a template: data exchange, the dialog's own loop with
// PreTranslateMessage, OK and Cancel, the message-box seam, timers, and exceptions stopped at
// the window procedure.
#include <gtest/gtest.h>

#include <vector>

#include "tests/winlib/TestDialog.h"
#include "winlib/DialogDriver.h"
#include "winlib/DialogSeam.h"
#include "winlib/Module.h"

namespace {

using winlib::DialogDriver;
using winlib::ModalRun;
using winlib::RunModalScript;

// Fixture that routes every message box to an answerer, which records its text in boxes and
// answers IDOK, so no real box stops the modal loop.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winlib::SetMessageBoxAnswerer([this](const winlib::MessageBoxRequest& r) {
      boxes.push_back(r.text);
      return IDOK;
    });
  }
  // Clearing the answerer keeps this lambda, which captures this, from being called after the
  // fixture is gone.
  void TearDown() override { winlib::SetMessageBoxAnswerer(nullptr); }
  std::vector<std::string> boxes;
};

TEST_F(DialogTest, MembersReachTheControlsAndComeBackOnOk) {
  CTestDialog dlg;
  dlg.m_text = "alpha";
  dlg.m_number = 17;
  dlg.m_check = 1;
  dlg.m_radio = 1;
  dlg.m_comboIndex = 2;
  // The script runs inside the dialog's modal loop after OnInitDialog, so the controls already
  // show the members the test set before the run.
  ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(1, dlg.m_initCalls);
    EXPECT_EQ("alpha", d.Text(IDC_TEST_EDIT));
    EXPECT_EQ("17", d.Text(IDC_TEST_NUMBER));
    EXPECT_TRUE(d.Checked(IDC_TEST_CHECK));
    EXPECT_FALSE(d.Checked(IDC_TEST_RADIO_A));
    EXPECT_TRUE(d.Checked(IDC_TEST_RADIO_B));
    EXPECT_EQ("two", d.Text(IDC_TEST_COMBO));
    // DDX_Control binds m_edit to the edit's handle, so looking the handle up yields the member
    // object.
    EXPECT_EQ(&dlg.m_edit, CWnd::FromHandle(d.Item(IDC_TEST_EDIT)));

    d.SetText(IDC_TEST_EDIT, "beta");
    d.SetText(IDC_TEST_NUMBER, "-5");
    // Clicking the check toggles it from 1 to 0, and clicking radio A moves the group's index from
    // 1 to 0.
    EXPECT_TRUE(d.Click(IDC_TEST_CHECK));
    EXPECT_TRUE(d.Click(IDC_TEST_RADIO_A));
    // The combo is changed through its member object rather than the driver; OK then reads index 0
    // back into m_comboIndex.
    dlg.m_combo.SetCurSel(0);
    EXPECT_TRUE(d.Click(IDOK));
  });
  // leftOpen is false because the script ended the dialog itself; afterwards the dialog's handle
  // and the edit's handle are both null.
  EXPECT_TRUE(run.scriptRan);
  EXPECT_FALSE(run.leftOpen);
  EXPECT_EQ(IDOK, run.result);
  EXPECT_EQ("beta", dlg.m_text);
  EXPECT_EQ(-5, dlg.m_number);
  EXPECT_EQ(0, dlg.m_check);
  EXPECT_EQ(0, dlg.m_radio);
  EXPECT_EQ(0, dlg.m_comboIndex);
  EXPECT_EQ(nullptr, dlg.m_hWnd);
  EXPECT_EQ(nullptr, dlg.m_edit.m_hWnd);
}

// Cancel skips the saving pass of DoDataExchange, so the edit's new text never reaches m_text.
TEST_F(DialogTest, CancelLeavesTheMembersAlone) {
  CTestDialog dlg;
  dlg.m_text = "keep";
  ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
    d.SetText(IDC_TEST_EDIT, "changed");
    EXPECT_TRUE(d.Click(IDCANCEL));
  });
  EXPECT_EQ(IDCANCEL, run.result);
  EXPECT_EQ("keep", dlg.m_text);
}

TEST_F(DialogTest, EscapePassesPreTranslateMessageAndCancels) {
  CTestDialog dlg;
  ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
    d.Focus(IDC_TEST_EDIT);
    // Posting rather than sending puts the key in the queue, so the dialog's own loop hands it to
    // PreTranslateMessage, which CTestDialog records.
    PostMessageA(d.Item(IDC_TEST_EDIT), WM_KEYDOWN, VK_ESCAPE, 0);
    // The result of the wait is not checked; run.result shows whether Escape ended the dialog.
    d.PumpUntil([&] { return dlg.IsModalEnded(); }, 5000);
  });
  EXPECT_EQ(IDCANCEL, run.result);
  ASSERT_FALSE(dlg.m_preTranslated.empty());
  EXPECT_EQ(static_cast<UINT>(VK_ESCAPE), dlg.m_preTranslated.back());
}

TEST_F(DialogTest, TheCloseBoxCancels) {
  CTestDialog dlg;
  ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
    PostMessageA(d.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    d.PumpUntil([&] { return dlg.IsModalEnded(); }, 5000);
  });
  EXPECT_EQ(IDCANCEL, run.result);
}

// During OK the int exchange rejects "12x": it reports through the message box, puts the focus on
// the field and keeps the dialog open until a valid number is entered.
TEST_F(DialogTest, ANumberThatIsNoNumberKeepsTheDialogOpenWithAMessage) {
  CTestDialog dlg;
  ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
    d.SetText(IDC_TEST_NUMBER, "12x");
    EXPECT_TRUE(d.Click(IDOK));
    EXPECT_FALSE(dlg.IsModalEnded());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Please enter an integer.", boxes[0]);
    EXPECT_TRUE(d.HasFocus(IDC_TEST_NUMBER));
    d.SetText(IDC_TEST_NUMBER, "12");
    EXPECT_TRUE(d.Click(IDOK));
  });
  EXPECT_EQ(IDOK, run.result);
  EXPECT_EQ(12, dlg.m_number);
}

// OnPress counts, then throws; the window procedure stops the exception, reports its text through
// the message box seam, and the dialog stays usable for Cancel.
TEST_F(DialogTest, AnExceptionInAHandlerIsReportedAndTheDialogGoesOn) {
  CTestDialog dlg;
  dlg.m_throwOnPress = true;
  ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
    EXPECT_TRUE(d.Click(IDC_TEST_BUTTON));
    EXPECT_EQ(1, dlg.m_pressed);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("press failed", boxes[0]);
    EXPECT_TRUE(d.Click(IDCANCEL));
  });
  EXPECT_EQ(IDCANCEL, run.result);
}

TEST_F(DialogTest, TimersReachTheMapUntilKilled) {
  CTestDialog dlg;
  ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
    // Timer 5 fires every 10 ms; OnTimer kills it at the third tick, so the extra 100 ms of
    // pumping must not raise the count past 3.
    dlg.SetTimer(5, 10);
    EXPECT_TRUE(d.PumpUntil([&] { return dlg.m_timerTicks >= 3; }, 5000));
    d.PumpUntil([] { return false; }, 100);
    EXPECT_EQ(3, dlg.m_timerTicks);
    d.End(IDOK);
  });
  EXPECT_EQ(IDOK, run.result);
}

// The script returns without ending the dialog; the run reports this with leftOpen and result -2.
TEST_F(DialogTest, DisabledButtonsCannotBeClickedAndAScriptThatForgetsToEndIsCaught) {
  CTestDialog dlg;
  ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
    // A disabled button refuses the driver's click, which returns false without reaching OnPress.
    EnableWindow(d.Item(IDC_TEST_BUTTON), FALSE);
    EXPECT_FALSE(d.Click(IDC_TEST_BUTTON));
    EXPECT_EQ(0, dlg.m_pressed);
  });
  EXPECT_TRUE(run.leftOpen);
  EXPECT_EQ(-2, run.result);
}

// This answerer replaces the fixture's; masking with MB_TYPEMASK compares only the buttons, so
// MB_ICONQUESTION does not affect the check.
TEST_F(DialogTest, MessageBoxSeamHandsTheAnswerBack) {
  winlib::SetMessageBoxAnswerer([](const winlib::MessageBoxRequest& r) {
    EXPECT_EQ("Stop?", r.text);
    EXPECT_EQ(static_cast<UINT>(MB_YESNO), r.type & MB_TYPEMASK);
    return IDNO;
  });
  EXPECT_EQ(IDNO, winlib::AppMessageBox("Stop?", MB_YESNO | MB_ICONQUESTION));
}

}  // namespace

namespace {

// Keeps the client area at least as large as the controls the layer measures, except OK.
class CSizedDialog : public CDialogEx {
 public:
  CSizedDialog() : CDialogEx(IDD_WINLIB_SIZED) {}
  // The extent ChildrenExtent gives for the controls other than OK, which the script compares with
  // the Press button's client rectangle.
  RECT m_extent = {};
  // Zero until the script sets it, so the first resize is not held back.
  SIZE m_minimum = {0, 0};

  BOOL OnInitDialog() override {
    CDialogEx::OnInitDialog();
    // The list names the controls to leave out of the extent; here only OK.
    m_extent = ChildrenExtent({GetDlgItem(IDOK)});
    return TRUE;
  }
  // Read by the layer each time the window is sized, so a new m_minimum takes effect at the next
  // SetWindowPos.
  SIZE MinimumClientSize() const override { return m_minimum; }
};

// A client rectangle starts at 0,0, so its right and bottom are the width and height.
SIZE ClientSize(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return SIZE{r.right, r.bottom};
}

TEST(DialogSizing, AResizableDialogKeepsItsMinimumClientSize) {
  CSizedDialog dlg;
  SIZE small = {}, free = {}, maximised = {};
  ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
    // The visible controls but OK: the button "Press" alone.
    RECT press;
    GetWindowRect(d.Item(IDC_TEST_BUTTON), &press);
    // Converts both corners, taken as two POINTs, from screen to dialog client coordinates.
    MapWindowPoints(nullptr, d.Window(), reinterpret_cast<POINT*>(&press), 2);
    EXPECT_TRUE(EqualRect(&press, &dlg.m_extent));

    // With no minimum, a 60x40 window gives a client area below 250x180; the same request after
    // setting the minimum gives exactly 250x180.
    SetWindowPos(d.Window(), nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER);
    free = ClientSize(d.Window());
    dlg.m_minimum = SIZE{250, 180};
    SetWindowPos(d.Window(), nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER);
    small = ClientSize(d.Window());
    ShowWindow(d.Window(), SW_MAXIMIZE);
    d.Pump();
    maximised = ClientSize(d.Window());
    d.Click(IDOK);
  });
  EXPECT_EQ(IDOK, run.result);
  EXPECT_LT(free.cx, 250);
  EXPECT_LT(free.cy, 180);
  EXPECT_EQ(250, small.cx);
  EXPECT_EQ(180, small.cy);
  // Maximising must still grow the client area past the minimum.
  EXPECT_GT(maximised.cx, 250) << "the minimum does not hold the window back from growing";
}

TEST(DialogIcon, EveryPopupDialogShowsTheProgramsIcon) {
  // false asks for the large icon and true for the small one; both must exist.
  HICON big = winlib::ProgramIcon(false), small = winlib::ProgramIcon(true);
  ASSERT_NE(nullptr, big);
  ASSERT_NE(nullptr, small);
  // The first icon resource, not another one.
  HICON second = static_cast<HICON>(LoadImageA(winlib::ResourceInstance(), MAKEINTRESOURCEA(IDI_WINLIB_SECOND),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CXSMICON), LR_SHARED));
  // Loading the second icon resource at the small size must give another handle, so the small icon
  // comes from the first resource.
  EXPECT_NE(second, small);
  // A plain CDialogEx over each template must carry both program icons, read back through
  // WM_GETICON.
  for (UINT id : {IDD_WINLIB_TEST, IDD_WINLIB_SIZED}) {
    CDialogEx dlg(id);
    HICON shownBig = nullptr, shownSmall = nullptr;
    RunModalScript(dlg, [&](DialogDriver& d) {
      shownBig = reinterpret_cast<HICON>(SendMessageA(d.Window(), WM_GETICON, ICON_BIG, 0));
      shownSmall = reinterpret_cast<HICON>(SendMessageA(d.Window(), WM_GETICON, ICON_SMALL, 0));
      d.End(IDCANCEL);
    });
    EXPECT_EQ(big, shownBig) << id;
    EXPECT_EQ(small, shownSmall) << id;
  }
}

}  // namespace
