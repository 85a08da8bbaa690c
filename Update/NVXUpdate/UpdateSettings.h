// The address of the update server. The module writes program code with administrator rights,
// so the address is read only from places that only an administrator can change: the
// configuration file in the program folder, then the machine-wide registry; otherwise the
// built-in address of the string table applies.
#pragma once

#include <string>

// "<program folder>zelkupd.ini", section "Update", key "BaseUrl".
extern const char* const UPDATE_INI_NAME;
extern const char* const UPDATE_INI_SECTION;
extern const char* const UPDATE_INI_KEY;
// HKEY_LOCAL_MACHINE, the 32-bit view (as the 32-bit program's installer writes it), value
// "BaseUrl" of this key.
extern const char* const UPDATE_REGISTRY_KEY;
extern const char* const UPDATE_REGISTRY_VALUE;

std::string ReadUpdateBaseUrl(const std::string& programFolder);

// Whether the module may fetch program files from this base address: https to any host, plain
// http only to this computer's loopback address (127.x.x.x or [::1]); the path ends with "/"
// and the address holds no user name, query or fragment.
bool IsAllowedBaseUrl(const std::string& url);
