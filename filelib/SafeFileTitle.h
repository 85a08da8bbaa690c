// Whether a text can name a file of its own in a folder. The store names price files after
// symbols and the update module names program files after its list: both refuse the same
// names, above all those that Windows opens as devices.
#pragma once

namespace filelib {

// A name Windows opens as a device whatever extension follows it, also with blanks before
// the extension, in any letter case: CON, PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM and LPT
// followed by one digit 0..9 or by one of the superscript digits 1, 2 and 3 of the ANSI code
// page ("COM\xB9", "LPT\xB2.txt").
bool IsDeviceName(const char* name);

// A file title (a name without folder) that stays a file of its own in the folder: not
// empty, no character below 32 or any of < > : " / \ | ? *, no "..", not ".", and no device
// name.
bool IsSafeFileTitle(const char* title);

}  // namespace filelib
