/*
 * Looks up the handler entry for a message in a chain of message maps. Each map's entries are
 * scanned in table order up to the End marker, then its base map's, so the first match in the most
 * derived class wins. FindMessageEntry matches plain messages, registered ids, commands and
 * notifications. FindReflectedEntry matches only the reflect kinds, by notification code alone.
 */
#include "winlib/MessageMap.h"

#include <commctrl.h>

namespace winlib {
namespace {

bool InRange(const MessageMapEntry& e, UINT id) { return id >= e.firstId && id <= e.lastId; }

// Menu commands carry code 0 and accelerators code 1 with no control handle; both reach
// the command entries of code 0.
bool MatchesCommand(const MessageMapEntry& e, WPARAM wParam, LPARAM lParam) {
  UINT code = HIWORD(wParam);
  // An accelerator (code 1 with lParam 0) is treated as a menu command, so entries with code 0
  // catch both. Code 1 sent by a real control keeps its code.
  if (code == 1 && lParam == 0) code = 0;
  return e.code == code && InRange(e, LOWORD(wParam));
}

// A map whose base function is null ends the chain.
const MessageMap* Base(const MessageMap* map) { return map->base ? map->base() : nullptr; }

}  // namespace

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  for (; map; map = Base(map)) {
    for (const MessageMapEntry* e = map->entries; e->kind != MapKind::End; ++e) {
      switch (e->kind) {
        case MapKind::Message:
          if (e->message == message) return e;
          break;
        case MapKind::RegisteredMessage:
          // A registered id still 0 (not yet registered, or registration failed) never matches,
          // even a message 0.
          if (*e->registered != 0 && *e->registered == message) return e;
          break;
        case MapKind::Command:
          if (message == WM_COMMAND && MatchesCommand(*e, wParam, lParam)) return e;
          break;
        case MapKind::Notify:
          if (message == WM_NOTIFY) {
            const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
            // The id range is checked against idFrom narrowed to UINT.
            if (hdr && hdr->code == e->code && InRange(*e, static_cast<UINT>(hdr->idFrom))) return e;
          }
          break;
        default:
          break;
      }
    }
  }
  return nullptr;
}

const MessageMapEntry* FindReflectedEntry(const MessageMap* map, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  for (; map; map = Base(map)) {
    for (const MessageMapEntry* e = map->entries; e->kind != MapKind::End; ++e) {
      // The control id is not checked: a reflected entry sits in the sending control's own map,
      // and its range is 0 to 0xFFFF anyway.
      if (e->kind == MapKind::ReflectCommand && message == WM_COMMAND &&
          e->code == HIWORD(wParam))
        return e;
      if (e->kind == MapKind::ReflectNotify && message == WM_NOTIFY) {
        const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr && hdr->code == e->code) return e;
      }
    }
  }
  return nullptr;
}

UINT RegisterMessage(const char* name) { return RegisterWindowMessageA(name); }

}  // namespace winlib
