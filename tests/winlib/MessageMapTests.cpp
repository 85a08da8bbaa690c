// Message maps: chaining to the base class, registered messages, commands and notifications
// reflected to the control that sent them, binding and unbinding of window objects.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "winlib/Button.h"
#include "winlib/Wnd.h"

namespace {

// Private messages in the WM_APP range; kUnmapped has an entry in neither map.
const UINT kOne = WM_APP + 1;
const UINT kTwo = WM_APP + 2;
const UINT kUnmapped = WM_APP + 3;
// Set by SetUp through RegisterMessage; the registered entry uses this variable, so it must be set
// before that message is sent.
UINT g_registered = 0;

// The base map answers kOne with 11 and kTwo with 12, counting each call.
class CBaseWnd : public CWnd {
 public:
  int baseOne = 0, baseTwo = 0;
  LRESULT OnOne(WPARAM, LPARAM) { ++baseOne; return 11; }
  LRESULT OnTwo(WPARAM, LPARAM) { ++baseTwo; return 12; }
  WL_DECLARE_MESSAGE_MAP()
};

WL_BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
  WL_ON_MESSAGE(kOne, OnOne)
  WL_ON_MESSAGE(kTwo, OnTwo)
WL_END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
 public:
  int derivedTwo = 0, registered = 0, childClicks = 0, plainClicks = 0, parentRightClicks = 0,
      parentDoubleClicks = 0, ncDestroyed = 0;
  LRESULT OnTwoDerived(WPARAM, LPARAM) { ++derivedTwo; return 22; }
  // Answers twice wParam, so a wParam of 21 returns 42.
  LRESULT OnRegistered(WPARAM wParam, LPARAM) { ++registered; return static_cast<LRESULT>(wParam) * 2; }
  void OnChildClicked() { ++childClicks; }
  void OnPlainClicked() { ++plainClicks; }
  // The 5 stored in result becomes the return value of the WM_NOTIFY send.
  void OnRightClick(NMHDR*, LRESULT* result) { ++parentRightClicks; *result = 5; }
  void OnDoubleClick(NMHDR*, LRESULT*) { ++parentDoubleClicks; }
  // Counts the call made after the window is destroyed; the object itself lives on as a fixture
  // member.
  void PostNcDestroy() override { ++ncDestroyed; }
  WL_DECLARE_MESSAGE_MAP()
};

// Entries here are searched before the chained CBaseWnd map, so kTwo reaches OnTwoDerived alone
// while kOne still falls to OnOne; ids 100 and 101 are the two buttons created in SetUp.
WL_BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
  WL_ON_MESSAGE(kTwo, OnTwoDerived)
  WL_ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
  WL_ON_BN_CLICKED(100, OnChildClicked)
  WL_ON_BN_CLICKED(101, OnPlainClicked)
  WL_ON_NOTIFY(NM_RCLICK, 100, OnRightClick)
  WL_ON_NOTIFY(NM_DBLCLK, 100, OnDoubleClick)
WL_END_MESSAGE_MAP()

// Handles its own clicks and double clicks; right clicks it sees and passes on.
class CReflectingButton : public CButton {
 public:
  int reflectedClicks = 0, reflectedRight = 0, reflectedDouble = 0, preSubclassed = 0;
  void PreSubclassWindow() override { ++preSubclassed; }
  void OnReflectedClick() { ++reflectedClicks; }
  // Returning FALSE lets the notification go on to the parent's map, whose NM_RCLICK entry then
  // runs and sets the result to 5.
  BOOL OnReflectedRight(NMHDR*, LRESULT*) { ++reflectedRight; return FALSE; }
  // Handled here: the 7 becomes the result and the parent's NM_DBLCLK entry is not called.
  void OnReflectedDouble(NMHDR*, LRESULT* result) { ++reflectedDouble; *result = 7; }
  WL_DECLARE_MESSAGE_MAP()
};

WL_BEGIN_MESSAGE_MAP(CReflectingButton, CButton)
  WL_ON_CONTROL_REFLECT(BN_CLICKED, OnReflectedClick)
  WL_ON_NOTIFY_REFLECT_EX(NM_RCLICK, OnReflectedRight)
  WL_ON_NOTIFY_REFLECT(NM_DBLCLK, OnReflectedDouble)
WL_END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_registered = winlib::RegisterMessage("winlib_tests_message");
    // A popup STATIC created through CreateEx, so its messages pass through CDerivedWnd's map.
    ASSERT_TRUE(parent.CreateEx(0, "STATIC", "parent", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr));
    // Each child's id is passed in the HMENU argument, matching the ids 100 and 101 in the maps.
    reflecting = CreateWindowExA(0, "BUTTON", "r", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 50,
                                 20, parent.m_hWnd, reinterpret_cast<HMENU>(100), nullptr, nullptr);
    plain = CreateWindowExA(0, "BUTTON", "p", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 0, 50, 20,
                            parent.m_hWnd, reinterpret_cast<HMENU>(101), nullptr, nullptr);
    // Only id 100 is bound to an object; the button with id 101 stays a plain window, so its click
    // reaches the parent.
    ASSERT_TRUE(button.SubclassDlgItem(100, &parent));
  }
  void TearDown() override {
    // Destroying the parent also destroys both children; a test that already destroyed it leaves
    // m_hWnd null, so nothing is done twice.
    if (parent.m_hWnd) parent.DestroyWindow();
  }
  // Builds an NMHDR as if the bound button sent code, and returns what the handlers set as the
  // result.
  LRESULT Notify(UINT code) {
    NMHDR hdr = {reflecting, 100, code};
    return parent.SendMessage(WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&hdr));
  }

  CDerivedWnd parent;
  CReflectingButton button;
  HWND reflecting = nullptr, plain = nullptr;
};

TEST_F(MessageMapTest, DerivedEntriesComeFirstAndTheBaseMapAnswersTheRest) {
  EXPECT_EQ(11, parent.SendMessage(kOne));
  EXPECT_EQ(22, parent.SendMessage(kTwo));
  EXPECT_EQ(1, parent.baseOne);
  EXPECT_EQ(0, parent.baseTwo);
  EXPECT_EQ(1, parent.derivedTwo);
  EXPECT_EQ(0, parent.SendMessage(kUnmapped));  // the window's own procedure
}

TEST_F(MessageMapTest, RegisteredMessageReachesItsEntry) {
  ASSERT_NE(0u, g_registered);
  EXPECT_EQ(42, parent.SendMessage(g_registered, 21));
  EXPECT_EQ(1, parent.registered);
}

TEST_F(MessageMapTest, ControlHandlesItsReflectedClickAndAnUnboundControlReachesTheParent) {
  // BM_CLICK makes each button send BN_CLICKED to the parent; for the bound one the reflect entry
  // handles it, so OnChildClicked is not reached.
  SendMessageA(reflecting, BM_CLICK, 0, 0);
  SendMessageA(plain, BM_CLICK, 0, 0);
  EXPECT_EQ(1, button.reflectedClicks);
  EXPECT_EQ(0, parent.childClicks);
  EXPECT_EQ(1, parent.plainClicks);
}

TEST_F(MessageMapTest, ReflectedNotificationsStopAtTheControlUnlessItPassesThemOn) {
  EXPECT_EQ(7, Notify(NM_DBLCLK));
  EXPECT_EQ(1, button.reflectedDouble);
  EXPECT_EQ(0, parent.parentDoubleClicks);

  EXPECT_EQ(5, Notify(NM_RCLICK));
  EXPECT_EQ(1, button.reflectedRight);
  EXPECT_EQ(1, parent.parentRightClicks);
}

TEST_F(MessageMapTest, ObjectsAreFoundFromTheirHandlesUntilTheWindowIsDestroyed) {
  EXPECT_EQ(1, button.preSubclassed);
  EXPECT_EQ(&parent, CWnd::FromHandle(parent.m_hWnd));
  EXPECT_EQ(&button, CWnd::FromHandle(reflecting));
  EXPECT_EQ(nullptr, CWnd::FromHandle(plain));
  // Binding fails for a handle that already has an object.
  EXPECT_FALSE(CWnd().SubclassWindow(reflecting)) << "a window takes one object only";

  HWND parentHandle = parent.m_hWnd;
  // Destroying the parent also unbinds the child's object and drops both from the handle lookup.
  parent.DestroyWindow();
  EXPECT_EQ(nullptr, parent.m_hWnd);
  EXPECT_EQ(nullptr, button.m_hWnd);
  EXPECT_EQ(1, parent.ncDestroyed);
  EXPECT_EQ(nullptr, CWnd::FromHandle(parentHandle));
}

TEST_F(MessageMapTest, UnsubclassingGivesTheWindowItsOwnProcedureBack) {
  // After unbinding, the click is no longer reflected and the parent's BN_CLICKED entry for id 100
  // runs.
  EXPECT_EQ(reflecting, button.UnsubclassWindow());
  EXPECT_EQ(nullptr, CWnd::FromHandle(reflecting));
  SendMessageA(reflecting, BM_CLICK, 0, 0);
  EXPECT_EQ(0, button.reflectedClicks);
  EXPECT_EQ(1, parent.childClicks);
}

// A window object on the heap that deletes itself when its window is gone, destroyed from
// one of its own handlers.
class CSelfDeletingWnd : public CWnd {
 public:
  explicit CSelfDeletingWnd(bool* deleted) : m_deleted(deleted) {}
  ~CSelfDeletingWnd() override { *m_deleted = true; }
  // DestroyWindow from inside its own handler runs PostNcDestroy, which deletes the object before
  // this returns; the 3 must still reach the sender.
  LRESULT OnQuitNow(WPARAM, LPARAM) {
    DestroyWindow();
    return 3;
  }
  // Deletes itself, so the object must be allocated with new and nobody else may delete it.
  void PostNcDestroy() override { delete this; }
  WL_DECLARE_MESSAGE_MAP()

 private:
  bool* m_deleted;
};

WL_BEGIN_MESSAGE_MAP(CSelfDeletingWnd, CWnd)
  WL_ON_MESSAGE(kOne, OnQuitNow)
WL_END_MESSAGE_MAP()

TEST(WindowObject, AnObjectThatDeletesItselfFromItsOwnHandlerIsNotTouchedAfterwards) {
  bool deleted = false;
  // From here the window owns the object; the test never deletes it.
  CSelfDeletingWnd* wnd = new CSelfDeletingWnd(&deleted);
  ASSERT_TRUE(wnd->CreateEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  HWND hwnd = wnd->m_hWnd;
  EXPECT_EQ(3, SendMessageA(hwnd, kOne, 0, 0));
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
