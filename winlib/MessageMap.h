// Message maps as data: each window class lists the messages, commands and notifications
// it handles in a static table that falls back to its base class's table.
//
// In the class:      WL_DECLARE_MESSAGE_MAP()
// In the .cpp file:  WL_BEGIN_MESSAGE_MAP(CMyDlg, CDialogEx)
//                      WL_ON_BN_CLICKED(IDOK, OnClickedOk)
//                      WL_ON_NOTIFY(UDN_DELTAPOS, 1000, OnDeltaPos)
//                    WL_END_MESSAGE_MAP()
#pragma once
#include <windows.h>

class CWnd;

namespace winlib {

enum class MapKind : unsigned char {
  End,
  Message,            // a window message with a fixed id
  RegisteredMessage,  // a message id obtained at run time (RegisterWindowMessage)
  Command,            // WM_COMMAND with a notification code and a control id range
  Notify,             // WM_NOTIFY with a code and a control id range
  ReflectCommand,     // WM_COMMAND sent by this control to its parent, reflected back
  ReflectNotify,      // WM_NOTIFY sent by this control to its parent, reflected back
};

// Calls the handler; returns whether the message counts as handled and stores the
// message result in *result.
typedef BOOL (*MapThunk)(CWnd* self, WPARAM wParam, LPARAM lParam, LRESULT* result);

struct MessageMapEntry {
  MapKind kind;
  UINT message;
  const UINT* registered;
  UINT code;
  UINT firstId;
  UINT lastId;
  MapThunk thunk;
};

struct MessageMap {
  const MessageMap* (*base)();
  const MessageMapEntry* entries;
};

// The first entry of the map chain (most derived first) that handles the message, or null.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, WPARAM wParam,
                                        LPARAM lParam);
// The same for a notification reflected from the parent to the control that sent it.
const MessageMapEntry* FindReflectedEntry(const MessageMap* map, UINT message, WPARAM wParam,
                                          LPARAM lParam);

// Registers a window message by name (the same id in every program that uses the name).
UINT RegisterMessage(const char* name);

}  // namespace winlib

#define WL_DECLARE_MESSAGE_MAP()                                   \
 protected:                                                        \
  static const ::winlib::MessageMap* GetThisMessageMap();          \
  const ::winlib::MessageMap* GetMessageMap() const override;      \
                                                                   \
 private:

#define WL_BEGIN_MESSAGE_MAP(Class, Base)                                                 \
  const ::winlib::MessageMap* Class::GetMessageMap() const { return GetThisMessageMap(); } \
  const ::winlib::MessageMap* Class::GetThisMessageMap() {                                \
    using ThisClass [[maybe_unused]] = Class;                                             \
    typedef Base TheBaseClass;                                                            \
    static const ::winlib::MessageMapEntry entries[] = {
#define WL_END_MESSAGE_MAP()                                                   \
  { ::winlib::MapKind::End, 0, nullptr, 0, 0, 0, nullptr }                     \
  }                                                                            \
  ;                                                                            \
  static const ::winlib::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                                 \
  }

#define WL_SELF_ static_cast<ThisClass*>(self)
#define WL_THUNK_(...)                                                              \
  [](::CWnd* self, WPARAM wParam, LPARAM lParam, LRESULT* result) -> BOOL {         \
    (void)self; (void)wParam; (void)lParam; (void)result;                           \
    __VA_ARGS__                                                                     \
  }

// LRESULT fn(WPARAM, LPARAM)
#define WL_ON_MESSAGE(msg, fn) \
  {::winlib::MapKind::Message, (msg), nullptr, 0, 0, 0, WL_THUNK_(*result = WL_SELF_->fn(wParam, lParam); return TRUE;)},
// LRESULT fn(WPARAM, LPARAM); idVariable is a UINT holding the registered id.
#define WL_ON_REGISTERED_MESSAGE(idVariable, fn) \
  {::winlib::MapKind::RegisteredMessage, 0, &(idVariable), 0, 0, 0, WL_THUNK_(*result = WL_SELF_->fn(wParam, lParam); return TRUE;)},

// void fn(): menu commands, accelerators and BN_CLICKED (code 0)
#define WL_ON_COMMAND(id, fn) \
  {::winlib::MapKind::Command, 0, nullptr, 0, (id), (id), WL_THUNK_(WL_SELF_->fn(); return TRUE;)},
// void fn(UINT id)
#define WL_ON_COMMAND_RANGE(firstId, lastId, fn) \
  {::winlib::MapKind::Command, 0, nullptr, 0, (firstId), (lastId), WL_THUNK_(WL_SELF_->fn(LOWORD(wParam)); return TRUE;)},
// void fn(): a control notification sent as WM_COMMAND
#define WL_ON_CONTROL(code, id, fn) \
  {::winlib::MapKind::Command, 0, nullptr, (code), (id), (id), WL_THUNK_(WL_SELF_->fn(); return TRUE;)},
#define WL_ON_BN_CLICKED(id, fn) WL_ON_CONTROL(BN_CLICKED, id, fn)
#define WL_ON_EN_CHANGE(id, fn) WL_ON_CONTROL(EN_CHANGE, id, fn)
#define WL_ON_EN_KILLFOCUS(id, fn) WL_ON_CONTROL(EN_KILLFOCUS, id, fn)
#define WL_ON_CBN_SELCHANGE(id, fn) WL_ON_CONTROL(CBN_SELCHANGE, id, fn)
#define WL_ON_CBN_EDITCHANGE(id, fn) WL_ON_CONTROL(CBN_EDITCHANGE, id, fn)

// void fn(NMHDR*, LRESULT*)
#define WL_ON_NOTIFY(code, id, fn) \
  {::winlib::MapKind::Notify, 0, nullptr, (UINT)(code), (id), (id), WL_THUNK_(WL_SELF_->fn(reinterpret_cast<NMHDR*>(lParam), result); return TRUE;)},
#define WL_ON_NOTIFY_RANGE(code, firstId, lastId, fn) \
  {::winlib::MapKind::Notify, 0, nullptr, (UINT)(code), (firstId), (lastId), WL_THUNK_(WL_SELF_->fn(reinterpret_cast<NMHDR*>(lParam), result); return TRUE;)},

// Reflected notifications, handled by the control itself. void fn(NMHDR*, LRESULT*)
#define WL_ON_NOTIFY_REFLECT(code, fn) \
  {::winlib::MapKind::ReflectNotify, 0, nullptr, (UINT)(code), 0, 0xFFFF, WL_THUNK_(WL_SELF_->fn(reinterpret_cast<NMHDR*>(lParam), result); return TRUE;)},
// BOOL fn(NMHDR*, LRESULT*): FALSE lets the parent handle the notification as well.
#define WL_ON_NOTIFY_REFLECT_EX(code, fn) \
  {::winlib::MapKind::ReflectNotify, 0, nullptr, (UINT)(code), 0, 0xFFFF, WL_THUNK_(return WL_SELF_->fn(reinterpret_cast<NMHDR*>(lParam), result);)},
// void fn()
#define WL_ON_CONTROL_REFLECT(code, fn) \
  {::winlib::MapKind::ReflectCommand, 0, nullptr, (code), 0, 0xFFFF, WL_THUNK_(WL_SELF_->fn(); return TRUE;)},

// Common window messages with unpacked arguments.
// void fn(HWND newFocus)
#define WL_ON_WM_KILLFOCUS(fn) \
  {::winlib::MapKind::Message, WM_KILLFOCUS, nullptr, 0, 0, 0, WL_THUNK_(WL_SELF_->fn(reinterpret_cast<HWND>(wParam)); return TRUE;)},
// void fn(HWND oldFocus)
#define WL_ON_WM_SETFOCUS(fn) \
  {::winlib::MapKind::Message, WM_SETFOCUS, nullptr, 0, 0, 0, WL_THUNK_(WL_SELF_->fn(reinterpret_cast<HWND>(wParam)); return TRUE;)},
// void fn(UINT_PTR timerId)
#define WL_ON_WM_TIMER(fn) \
  {::winlib::MapKind::Message, WM_TIMER, nullptr, 0, 0, 0, WL_THUNK_(WL_SELF_->fn(static_cast<UINT_PTR>(wParam)); return TRUE;)},
// void fn(UINT type, int cx, int cy)
#define WL_ON_WM_SIZE(fn) \
  {::winlib::MapKind::Message, WM_SIZE, nullptr, 0, 0, 0, WL_THUNK_(WL_SELF_->fn(static_cast<UINT>(wParam), (short)LOWORD(lParam), (short)HIWORD(lParam)); return TRUE;)},
// void fn()
#define WL_ON_WM_PAINT(fn) \
  {::winlib::MapKind::Message, WM_PAINT, nullptr, 0, 0, 0, WL_THUNK_(WL_SELF_->fn(); return TRUE;)},
#define WL_ON_WM_DESTROY(fn) \
  {::winlib::MapKind::Message, WM_DESTROY, nullptr, 0, 0, 0, WL_THUNK_(WL_SELF_->fn(); return TRUE;)},
#define WL_ON_WM_CLOSE(fn) \
  {::winlib::MapKind::Message, WM_CLOSE, nullptr, 0, 0, 0, WL_THUNK_(WL_SELF_->fn(); return TRUE;)},
// void fn(UINT id, LPARAM lParam)
#define WL_ON_WM_SYSCOMMAND(fn) \
  {::winlib::MapKind::Message, WM_SYSCOMMAND, nullptr, 0, 0, 0, WL_THUNK_(WL_SELF_->fn(static_cast<UINT>(wParam), lParam); return TRUE;)},
// HCURSOR fn()
#define WL_ON_WM_QUERYDRAGICON(fn) \
  {::winlib::MapKind::Message, WM_QUERYDRAGICON, nullptr, 0, 0, 0, WL_THUNK_(*result = reinterpret_cast<LRESULT>(WL_SELF_->fn()); return TRUE;)},
// void fn(UINT flags, POINT point) with the point in client coordinates
#define WL_MOUSE_THUNK_(fn) \
  WL_THUNK_(POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)}; WL_SELF_->fn(static_cast<UINT>(wParam), pt); return TRUE;)
#define WL_ON_WM_LBUTTONDOWN(fn) {::winlib::MapKind::Message, WM_LBUTTONDOWN, nullptr, 0, 0, 0, WL_MOUSE_THUNK_(fn)},
#define WL_ON_WM_LBUTTONUP(fn) {::winlib::MapKind::Message, WM_LBUTTONUP, nullptr, 0, 0, 0, WL_MOUSE_THUNK_(fn)},
#define WL_ON_WM_LBUTTONDBLCLK(fn) {::winlib::MapKind::Message, WM_LBUTTONDBLCLK, nullptr, 0, 0, 0, WL_MOUSE_THUNK_(fn)},
#define WL_ON_WM_RBUTTONDOWN(fn) {::winlib::MapKind::Message, WM_RBUTTONDOWN, nullptr, 0, 0, 0, WL_MOUSE_THUNK_(fn)},
#define WL_ON_WM_MOUSEMOVE(fn) {::winlib::MapKind::Message, WM_MOUSEMOVE, nullptr, 0, 0, 0, WL_MOUSE_THUNK_(fn)},
