#include "winlib/Dialog.h"

#include <commctrl.h>

#include "winlib/DataExchange.h"
#include "winlib/Exceptions.h"
#include "winlib/Module.h"

#include <atomic>
#include <vector>

namespace {
thread_local CDialog* t_currentModal = nullptr;
std::atomic<winlib::ModalShownHook> g_modalShownHook{nullptr};
}  // namespace

void winlib::SetModalShownHook(ModalShownHook hook) { g_modalShownHook.store(hook); }

namespace {
BOOL CALLBACK TakeFirstName(HMODULE, LPCSTR, LPSTR name, LONG_PTR found) {
  *reinterpret_cast<LPSTR*>(found) = name;
  return FALSE;
}
}  // namespace

HICON winlib::ProgramIcon(bool small) {
  HINSTANCE instance = winlib::ResourceInstance();
  LPSTR name = nullptr;
  EnumResourceNamesA(instance, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, &TakeFirstName,
                     reinterpret_cast<LONG_PTR>(&name));
  // Only a numbered icon: a name given by the enumeration is valid during the call alone.
  if (!name || !IS_INTRESOURCE(name)) return nullptr;
  const int size = ::GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
  return static_cast<HICON>(::LoadImageA(instance, name, IMAGE_ICON, size, size, LR_SHARED));
}

namespace {

bool IsTabStop(HWND window) {
  const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_STYLE);
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The tab stops inside a control of the dialog that is no container of its own (the picture
// buttons inside an edit field), in their order.
std::vector<HWND> InnerTabStops(HWND control) {
  std::vector<HWND> stops;
  if (!control || (::GetWindowLongPtrA(control, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)) return stops;
  for (HWND child = ::GetWindow(control, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (IsTabStop(child)) stops.push_back(child);
  return stops;
}

// The dialog manager's Tab visits only the dialog's own children: the tab stops inside a
// control follow that control. The target of a Tab that leaves or enters such a control, or
// null when the dialog manager's own order holds.
HWND InnerTabTarget(HWND dialog, bool back) {
  HWND focus = ::GetFocus();
  if (!focus || !::IsChild(dialog, focus)) return nullptr;
  HWND outer = ::GetParent(focus);
  if (outer == dialog) {
    if (!back) {
      const std::vector<HWND> inner = InnerTabStops(focus);
      return inner.empty() ? nullptr : inner.front();
    }
    const std::vector<HWND> before = InnerTabStops(::GetNextDlgTabItem(dialog, focus, TRUE));
    return before.empty() ? nullptr : before.back();
  }
  if (!outer || ::GetParent(outer) != dialog) return nullptr;
  const std::vector<HWND> inner = InnerTabStops(outer);
  size_t at = 0;
  while (at < inner.size() && inner[at] != focus) ++at;
  // A child that is no tab stop of its own (the edit of a combo box) stands for its control.
  if (at == inner.size()) return nullptr;
  if (!back) return at + 1 < inner.size() ? inner[at + 1] : ::GetNextDlgTabItem(dialog, outer, FALSE);
  if (at > 0) return inner[at - 1];
  if (IsTabStop(outer)) return outer;
  HWND previous = ::GetNextDlgTabItem(dialog, outer, TRUE);
  const std::vector<HWND> before = InnerTabStops(previous);
  return before.empty() ? previous : before.back();
}

}  // namespace

WL_BEGIN_MESSAGE_MAP(CDialog, CWnd)
  WL_ON_COMMAND(IDOK, OnOK)
  WL_ON_COMMAND(IDCANCEL, OnCancel)
WL_END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDTemplate(templateId),
      m_pParentWnd(parent),
      m_nModalResult(-1),
      m_bModal(false),
      m_bModalEnded(false),
      m_pOuterModal(nullptr) {}

CDialog::~CDialog() {
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

CDialog* CDialog::CurrentModal() { return t_currentModal; }

HWND CDialog::CreateFromTemplate(HWND owner) {
  // Templates may hold common controls (progress bars, list views, date controls).
  static const bool registered = [] {
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
    return InitCommonControlsEx(&init) != FALSE;
  }();
  (void)registered;
  HINSTANCE instance = winlib::ResourceInstance();
  HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(m_nIDTemplate), MAKEINTRESOURCEA(5));
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  const void* tmpl = loaded ? LockResource(loaded) : nullptr;
  if (!tmpl) return nullptr;
  return CreateDialogIndirectParamA(instance, static_cast<LPCDLGTEMPLATEA>(tmpl), owner,
                                    &CDialog::StaticDialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CDialog::StaticDialogProc(HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
  // The dialog's own default handling calls back here for WM_INITDIALOG once the window is
  // subclassed; only the first call initialises.
  if (!dialog || dialog->m_hWnd == hwnd || FromHandle(hwnd)) return FALSE;
  if (!dialog->Bind(hwnd, true)) return FALSE;
  return static_cast<INT_PTR>(Dispatch(dialog, hwnd, message, wParam, lParam));
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Every popup dialog opens centred on its owner (on the work area without one); a dialog
    // that keeps a position of its own sets it in OnInitDialog.
    if (!(GetWindowLongPtrA(m_hWnd, GWL_STYLE) & WS_CHILD)) {
      CenterWindow();
      // Without it the caption and the task switcher show the platform's default icon.
      if (HICON big = winlib::ProgramIcon(false)) SetIcon(big, TRUE);
      if (HICON small = winlib::ProgramIcon(true)) SetIcon(small, FALSE);
    }
    return OnInitDialog();
  }
  if (message == WM_NEXTDLGCTL && !LOWORD(lParam)) {
    // An inner button takes the focus only: it never becomes the dialog's default button,
    // which stays where the dialog put it.
    if (HWND target = InnerTabTarget(m_hWnd, wParam != 0)) {
      if (::GetParent(target) == m_hWnd)
        return DefWindowProc(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
      ::SetFocus(target);
      return 0;
    }
  }
  if (message == WM_GETMINMAXINFO) {
    LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    const SIZE client = MinimumClientSize();
    if (client.cx > 0 || client.cy > 0) {
      RECT window = {0, 0, client.cx, client.cy};
      ::AdjustWindowRectEx(&window, GetStyle(), ::GetMenu(m_hWnd) != nullptr, GetExStyle());
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (client.cx > 0 && window.right - window.left > info->ptMinTrackSize.x)
        info->ptMinTrackSize.x = window.right - window.left;
      if (client.cy > 0 && window.bottom - window.top > info->ptMinTrackSize.y)
        info->ptMinTrackSize.y = window.bottom - window.top;
    }
    return result;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

SIZE CDialog::MinimumClientSize() const { return SIZE{0, 0}; }

bool CDialog::MoveChildRedrawn(CWnd& child, int x, int y, int width, int height) {
  RECT before, after;
  ::GetWindowRect(child.m_hWnd, &before);
  child.MoveWindow(x, y, width, height);
  ::GetWindowRect(child.m_hWnd, &after);
  if (::EqualRect(&before, &after)) return false;
  ::RedrawWindow(child.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return true;
}

RECT CDialog::ChildrenExtent(std::initializer_list<HWND> except) const {
  RECT extent = {0, 0, 0, 0};
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // The style, not IsWindowVisible: the dialog itself may not be shown yet.
    if (!(::GetWindowLongPtrA(child, GWL_STYLE) & WS_VISIBLE)) continue;
    bool skipped = false;
    for (HWND other : except) skipped = skipped || other == child;
    if (skipped) continue;
    RECT r;
    ::GetWindowRect(child, &r);
    ScreenToClient(&r);
    if (::IsRectEmpty(&extent))
      extent = r;
    else
      ::UnionRect(&extent, &extent, &r);
  }
  return extent;
}

INT_PTR CDialog::DoModal() {
  HWND owner = nullptr;
  if (m_pParentWnd && m_pParentWnd->m_hWnd) owner = GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT);
  if (!owner) owner = winlib::MainWindow();
  bool ownerDisabled = false;
  if (owner && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    ownerDisabled = true;
  }

  m_bModal = true;
  m_bModalEnded = false;
  m_nModalResult = -1;
  m_pOuterModal = t_currentModal;
  t_currentModal = this;

  HWND hwnd = CreateFromTemplate(owner);
  if (hwnd && !m_bModalEnded) {
    if (!::IsWindowVisible(hwnd)) ::ShowWindow(hwnd, SW_SHOWNORMAL);
    if (winlib::ModalShownHook hook = g_modalShownHook.load()) hook(this);
  }
  MSG msg;
  while (hwnd && !m_bModalEnded) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT belongs to the outermost loop: hand it on and leave.
      PostQuitMessage(static_cast<int>(msg.wParam));
      m_nModalResult = -1;
      break;
    }
    if (got == -1) break;
    if (!RunPreTranslate(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  t_currentModal = m_pOuterModal;
  m_pOuterModal = nullptr;
  // The owner is enabled before the dialog goes, so that it becomes the active window again.
  if (ownerDisabled) ::EnableWindow(owner, TRUE);
  if (hwnd && ::IsWindow(hwnd)) {
    if (owner && ::GetActiveWindow() == hwnd) ::SetActiveWindow(owner);
    ::DestroyWindow(hwnd);
  }
  m_bModal = false;
  return m_nModalResult;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDTemplate = templateId;
  m_pParentWnd = parent;
  m_bModal = false;
  return CreateFromTemplate(parent ? parent->m_hWnd : nullptr) != nullptr;
}

void CDialog::EndDialog(INT_PTR result) {
  m_nModalResult = result;
  if (m_bModal) {
    m_bModalEnded = true;
    // Wakes the loop that waits in GetMessage.
    if (m_hWnd) ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
  } else if (m_hWnd) {
    ::DestroyWindow(m_hWnd);
  }
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::PaintIconWhenMinimized(HICON icon) {
  if (!::IsIconic(m_hWnd)) return false;
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(&client);
  int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc, x, y, icon);
  ::EndPaint(m_hWnd, &paint);
  return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CDataExchange::Failure&) {
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // Dialog keys (Tab, Enter, Esc, arrows between radio buttons) for the dialog's own controls.
  if (!m_hWnd || !msg->hwnd) return FALSE;
  if (msg->hwnd != m_hWnd && !IsChild(m_hWnd, msg->hwnd)) return FALSE;
  return IsDialogMessageA(m_hWnd, msg);
}

BOOL CDialog::RunPreTranslate(MSG* msg) {
  for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
    CWnd* wnd = FromHandle(hwnd);
    if (wnd) {
      try {
        if (wnd->PreTranslateMessage(msg)) return TRUE;
      } catch (...) {
        winlib::ReportCurrentException("PreTranslateMessage");
        return TRUE;
      }
    }
  }
  return FALSE;
}

void CDialog::GotoDlgCtrl(HWND control) {
  if (m_hWnd && control) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id, 0); }
