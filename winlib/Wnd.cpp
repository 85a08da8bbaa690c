/*
 * Binds a C++ object to one window by storing its pointer as a window property, and optionally
 * subclasses the window so its messages reach StaticWindowProc. Dispatch saves the current message
 * in m_current and calls the virtual WindowProc, which tries child reflection, then the message
 * map, then Default, which calls the saved original procedure. At WM_NCDESTROY the object is
 * unbound and PostNcDestroy runs.
 */
#include "winlib/Wnd.h"

#include <commctrl.h>

#include "winlib/Exceptions.h"

namespace {

// The window property that holds the bound object; a property (not a global map) keeps
// the lookup valid from any thread without a lock.
const char kObjectProperty[] = "winlib.CWnd";

}  // namespace

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr), m_current{0, 0, 0} {}

CWnd::~CWnd() {
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    if (m_pfnSuper) {
      // The object ends before its window: the window goes with it, as its messages
      // could no longer be dispatched.
      ::DestroyWindow(m_hWnd);
    }
    // A subclassed window was already unbound by Dispatch at WM_NCDESTROY during the destroy
    // above, nulling m_hWnd; an attached one is still bound and is unbound here.
    if (m_hWnd) Unbind();
  }
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  return static_cast<CWnd*>(GetPropA(hwnd, kObjectProperty));
}

BOOL CWnd::Bind(HWND hwnd, bool subclass) {
  // A window already bound to some object, or an object already bound, is refused, so one window
  // has at most one object and one object at most one window.
  if (!hwnd || m_hWnd || FromHandle(hwnd)) return FALSE;
  // The property is set before the procedure is swapped, so the first message reaching
  // StaticWindowProc already finds the object.
  if (!SetPropA(hwnd, kObjectProperty, this)) return FALSE;
  m_hWnd = hwnd;
  if (subclass) {
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc)));
  }
  return TRUE;
}

void CWnd::Unbind() {
  if (m_hWnd) {
    // Restoring the procedure first takes StaticWindowProc out of the chain before the property it
    // looks up disappears; otherwise messages in between would get only DefWindowProcA.
    if (m_pfnSuper) {
      SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    }
    RemovePropA(m_hWnd, kObjectProperty);
  }
  m_pfnSuper = nullptr;
  m_hWnd = nullptr;
}

BOOL CWnd::Attach(HWND hwnd) { return Bind(hwnd, false); }

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  // An attached window is simply unbound; a subclassed one also gets its original procedure back
  // through UnsubclassWindow, and both return the handle.
  if (hwnd && !m_pfnSuper) Unbind();
  else if (hwnd) return UnsubclassWindow();
  return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!hwnd || m_hWnd || FromHandle(hwnd)) return FALSE;
  m_hWnd = hwnd;  // PreSubclassWindow sees the window it is about to own.
  PreSubclassWindow();
  // m_hWnd is cleared again because Bind refuses an object that already has a handle.
  m_hWnd = nullptr;
  return Bind(hwnd, true);
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent || !parent->m_hWnd) return FALSE;
  return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow() {
  HWND hwnd = m_hWnd;
  Unbind();
  return hwnd;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menuOrId) {
  if (m_hWnd) return FALSE;
  HWND hwnd = CreateWindowExA(exStyle, className, windowName ? windowName : "", style, x, y,
                              width, height, parent, menuOrId, GetModuleHandleA(nullptr), nullptr);
  if (!hwnd) return FALSE;
  if (!SubclassWindow(hwnd)) {
    ::DestroyWindow(hwnd);
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id) {
  // The RECT becomes origin and size: for example {10, 20, 110, 70} gives x 10, y 20, width 100,
  // height 50. The id travels in the menu argument, as child windows expect.
  return CreateEx(0, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND hwnd = m_hWnd;
  BOOL done = ::DestroyWindow(hwnd);
  // A window only attached (not subclassed) never sees its WM_NCDESTROY through us.
  if (m_hWnd == hwnd && !::IsWindow(hwnd)) Unbind();
  return done;
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

const ::winlib::MessageMap* CWnd::GetThisMessageMap() {
  static const ::winlib::MessageMapEntry entries[] = {
      {::winlib::MapKind::End, 0, nullptr, 0, 0, 0, nullptr}};
  static const ::winlib::MessageMap map = {nullptr, entries};
  return &map;
}

const ::winlib::MessageMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_COMMAND and WM_NOTIFY skip the map search below, since OnCommand and OnNotify do their own
  // reflection and map lookup.
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) return 0;
    return Default();
  }
  if (message == WM_NOTIFY) {
    LRESULT result = 0;
    // For WM_NOTIFY the handler's result is what the sender receives, as some notifications read
    // the return value.
    if (OnNotify(wParam, lParam, &result)) return result;
    return Default();
  }
  // wParam 0 means a menu item is being drawn, which has no control object to reflect to.
  if (message == WM_DRAWITEM && wParam != 0) {
    // An owner-drawn control draws itself when its object asks for it.
    const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    CWnd* child = item ? FromHandle(item->hwndItem) : nullptr;
    LRESULT result = 0;
    if (child && child != this && child->OnChildNotify(WM_DRAWITEM, wParam, lParam, &result))
      return TRUE;
  }
  // Any other message, or an owner draw the child declined, is looked up in the map; an entry
  // whose thunk returns FALSE still falls through to Default.
  if (const ::winlib::MessageMapEntry* e =
          ::winlib::FindMessageEntry(GetMessageMap(), message, wParam, lParam)) {
    LRESULT result = 0;
    if (e->thunk(this, wParam, lParam, &result)) return result;
  }
  return Default();
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND control = reinterpret_cast<HWND>(lParam);
  // A null lParam means a menu or accelerator command, which has no control object to reflect to.
  if (control) {
    CWnd* child = FromHandle(control);
    LRESULT ignored = 0;
    if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored))
      return TRUE;
  }
  if (const ::winlib::MessageMapEntry* e =
          ::winlib::FindMessageEntry(GetMessageMap(), WM_COMMAND, wParam, lParam)) {
    LRESULT ignored = 0;
    // The thunk's boolean alone decides whether the command counts as handled; its result is
    // dropped because WM_COMMAND answers 0.
    return e->thunk(this, wParam, lParam, &ignored);
  }
  return FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (!hdr) return FALSE;
  CWnd* child = FromHandle(hdr->hwndFrom);
  if (child && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
    return TRUE;
  if (const ::winlib::MessageMapEntry* e =
          ::winlib::FindMessageEntry(GetMessageMap(), WM_NOTIFY, wParam, lParam)) {
    return e->thunk(this, wParam, lParam, result);
  }
  return FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (const ::winlib::MessageMapEntry* e =
          ::winlib::FindReflectedEntry(GetMessageMap(), message, wParam, lParam)) {
    return e->thunk(this, wParam, lParam, result);
  }
  return FALSE;
}

LRESULT CWnd::Default() {
  // Replays the message saved by Dispatch, so a handler can call it with no arguments; outside any
  // dispatch m_current holds zeros.
  return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed window goes back to its own procedure; an attached one gets DefWindowProcA.
  if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Dispatch(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Saving and restoring m_current lets a handler send a nested message to the same window and
  // still have Default act on the outer one afterwards.
  CurrentMessage saved = wnd->m_current;
  wnd->m_current = {message, wParam, lParam};
  LRESULT result = 0;
  // Exceptions must not cross the system's window-procedure callback, so they are reported and the
  // message answers 0.
  try {
    result = wnd->WindowProc(message, wParam, lParam);
  } catch (...) {
    ::winlib::ReportCurrentException("window procedure");
    result = 0;
  }
  // A handler may have destroyed the window and, with it, an object that deletes itself:
  // the object is touched again only while it is still bound to this window.
  if (FromHandle(hwnd) != wnd) return result;
  wnd->m_current = saved;
  // WM_NCDESTROY is the last message a window gets, so the object is unbound here; PostNcDestroy
  // runs after Unbind so an object that deletes itself there leaves no property pointing at freed
  // memory.
  if (message == WM_NCDESTROY) {
    wnd->Unbind();
    try {
      wnd->PostNcDestroy();
    } catch (...) {
      ::winlib::ReportCurrentException("PostNcDestroy");
    }
  }
  return result;
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = FromHandle(hwnd);
  if (!wnd) return ::DefWindowProcA(hwnd, message, wParam, lParam);
  return Dispatch(wnd, hwnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

std::string CWnd::TextOf(HWND window) {
  // The length only sizes the buffer: one extra byte holds the terminator, then the string is cut
  // to the count actually copied, so length 5 gives a 6-byte buffer and a 5-character string.
  int length = ::GetWindowTextLengthA(window);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int got = ::GetWindowTextA(window, &text[0], length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

std::string CWnd::GetWindowText() const { return TextOf(m_hWnd); }

std::string CWnd::GetWindowText(int maxCount) const {
  // maxCount 1 has room only for the terminator, so it, zero and negatives give an empty string
  // without a call.
  if (maxCount <= 1) return std::string();
  std::string text(static_cast<size_t>(maxCount), '\0');
  int got = ::GetWindowTextA(m_hWnd, &text[0], maxCount);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

void CWnd::SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text ? text : ""); }
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
HWND CWnd::SetFocus() { return ::SetFocus(m_hWnd); }
HWND CWnd::GetFocus() { return ::GetFocus(); }
HWND CWnd::GetParent() const { return ::GetParent(m_hWnd); }
CWnd* CWnd::GetParentWnd() const { return FromHandle(::GetParent(m_hWnd)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const {
  return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE));
}

// Style and extended style change alike; swpFlags non-zero makes the frame take the change.
static BOOL ModifyStyleBits(HWND hwnd, int index, DWORD remove, DWORD add, UINT swpFlags) {
  DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, index));
  // For example style 0x0F with remove 0x03 and add 0x10 gives 0x1C; a bit in both remove and add
  // ends up set.
  DWORD changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  SetWindowLongPtrA(hwnd, index, static_cast<LONG_PTR>(changed));
  if (swpFlags)
    ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
  return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
  return ModifyStyleBits(m_hWnd, GWL_STYLE, remove, add, swpFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) {
  return ModifyStyleBits(m_hWnd, GWL_EXSTYLE, remove, add, swpFlags);
}

void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::ScreenToClient(RECT* rect) const {
  // A RECT is two POINTs in a row, so mapping two points converts both corners at once.
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}
void CWnd::ClientToScreen(RECT* rect) const {
  MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
}
void CWnd::ScreenToClient(POINT* point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
  ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               repaint);
}
BOOL CWnd::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
}
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::SetRedraw(BOOL redraw) { SendMessage(WM_SETREDRAW, redraw, 0); }
void CWnd::SetFont(HFONT font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}
HFONT CWnd::GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
HICON CWnd::SetIcon(HICON icon, BOOL big) {
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

void CWnd::CenterWindow(HWND alternateOwner) {
  // With no alternate owner the window's owner is used; a hidden or minimized owner, or none,
  // centers on the work area instead.
  HWND owner = alternateOwner ? alternateOwner : ::GetWindow(m_hWnd, GW_OWNER);
  RECT area;
  if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    ::GetWindowRect(owner, &area);
  } else {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  RECT self;
  GetWindowRect(&self);
  int w = self.right - self.left, h = self.bottom - self.top;
  // For example an area 600 wide at left 0 and a window 400 wide give x = 0 + (600 - 400) / 2 =
  // 100.
  int x = area.left + ((area.right - area.left) - w) / 2;
  int y = area.top + ((area.bottom - area.top) - h) / 2;
  // Never off the screen: a large dialog over a small owner keeps its caption reachable.
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // Right and bottom are clamped before left and top, so a window larger than the work area ends
  // with its top-left corner on screen.
  if (x + w > work.right) x = work.right - w;
  if (y + h > work.bottom) y = work.bottom - h;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
  return ::SetTimer(m_hWnd, id, elapseMs, nullptr);
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

HWND CWnd::GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

std::string CWnd::GetDlgItemText(int id) const {
  HWND item = GetDlgItem(id);
  if (!item) return std::string();
  return TextOf(item);
}

void CWnd::SetDlgItemText(int id, const char* text) {
  ::SetDlgItemTextA(m_hWnd, id, text ? text : "");
}
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  ::SetDlgItemInt(m_hWnd, id, value, isSigned);
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
}
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
  ::CheckRadioButton(m_hWnd, firstId, lastId, checkId);
}
int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
  // Buttons are asked in id order, so the lowest checked id in the range wins; 0 means none is
  // checked, so a checked button with id 0 cannot be told apart.
  for (int id = firstId; id <= lastId; ++id) {
    if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
  }
  return 0;
}
