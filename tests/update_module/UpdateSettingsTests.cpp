// The base address of the update server: https to any host, plain http only to this computer,
// and read only from the program folder's configuration or the machine-wide registry.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/UpdateSettings.h"

#include <gtest/gtest.h>

TEST(UpdateSettingsTest, OnlyHttpsOrLoopbackHttpIsAllowed)
{
    // Each case pairs a base address with whether it may be used.
    struct Case { const char* url; bool allowed; };
    // Allowed: https to any host, with a case-insensitive scheme and an IPv6 literal host. Plain
    // http is allowed only to a full dotted 127.x.x.x address with each part at most 255, or to
    // [::1]. "localhost", user info, a path without a trailing '/', a query, a space, port 0 or a
    // port above 65535, and an empty host are all refused.
    const Case cases[] = {
        {"https://update.korvane-vantrel.example/update/", true},
        {"HTTPS://update.korvane-vantrel.example:8443/update/", true},
        {"https://[2001:db8::1]/update/", true},
        {"http://127.0.0.1:8080/update/", true},
        {"http://127.1.2.3/update/", true},
        {"http://[::1]:8080/update/", true},
        {"http://update.korvane-vantrel.example/update/", false},
        {"http://localhost/update/", false},
        {"http://128.0.0.1/update/", false},
        {"http://127.0.0.1.example/update/", false},
        {"http://127.0.0/update/", false},
        {"http://127.0.0.256/update/", false},
        {"http://user@127.0.0.1/update/", false},
        {"https://update.example/update", false},
        {"https://update.example", false},
        {"https://update.example/update/?x=", false},
        {"https://update.example/up date/", false},
        {"https://update.example:0/update/", false},
        {"https://update.example:99999/update/", false},
        {"https:///update/", false},
        {"ftp://127.0.0.1/update/", false},
        {"file:///C:/update/", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsAllowedBaseUrl(c.url), c.allowed);
    }
}

namespace
{

void SetMachineValue(const char* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, UPDATE_REGISTRY_KEY, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminating NUL that a REG_SZ value carries.
    RegSetValueExA(key, UPDATE_REGISTRY_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), (DWORD)strlen(value) + 1);
    RegCloseKey(key);
}

void RemoveKey(HKEY root, REGSAM view)
{
    // The result is ignored, so removing a key that is not there does no harm.
    RegDeleteKeyExA(root, UPDATE_REGISTRY_KEY, view, 0);
}

}  // namespace

TEST(UpdateSettingsTest, ProgramFolderThenMachineRegistryThenBuiltIn)
{
    TestFolder folder("settings");
    // Any machine value left by an earlier run is cleared first, so the built-in address is what
    // the first read sees.
    RemoveKey(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
    // A value in the user's own registry is never read: the user could point an elevated
    // program at any server.
    HKEY user = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, UPDATE_REGISTRY_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &user, nullptr),
              ERROR_SUCCESS);
    const char* userValue = "http://127.0.0.9/user/";
    RegSetValueExA(user, UPDATE_REGISTRY_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(userValue), (DWORD)strlen(userValue) + 1);
    RegCloseKey(user);

    // Neither the folder nor the machine key holds a value, and the user's value is skipped, so
    // the built-in address comes back.
    EXPECT_EQ(ReadUpdateBaseUrl(folder.Path()), "https://update.korvane-vantrel.example/update/");

    SetMachineValue("https://machine.example/update/");
    EXPECT_EQ(ReadUpdateBaseUrl(folder.Path()), "https://machine.example/update/");

    PointFolderAtServer(folder.Path(), "http://127.0.0.1:1234/update/");
    // The folder's configuration wins over the machine value that is still set.
    EXPECT_EQ(ReadUpdateBaseUrl(folder.Path()), "http://127.0.0.1:1234/update/");

    RemoveKey(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
    // The user key was created without a WOW64 flag, so it is removed with view 0.
    RemoveKey(HKEY_CURRENT_USER, 0);
}
