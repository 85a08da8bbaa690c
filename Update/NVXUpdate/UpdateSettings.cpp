/*
 * Finds the base address of the update server and checks it before use. ReadUpdateBaseUrl takes
 * the first non-empty value of the program folder's ini file, the machine-wide registry value and
 * the string table. IsAllowedBaseUrl checks, in turn, the characters, the scheme, a path ending in
 * "/", an optional port and the host's characters, and for plain http requires a loopback literal.
 */
#include "Update/NVXUpdate/UpdateSettings.h"

#include "Update/NVXUpdate/UpdateTexts.h"
#include "Update/NVXUpdate/resource.h"

#include <windows.h>
#include <cstring>

const char* const UPDATE_INI_NAME = "zelkupd.ini";
const char* const UPDATE_INI_SECTION = "Update";
const char* const UPDATE_INI_KEY = "BaseUrl";
const char* const UPDATE_REGISTRY_KEY = "SOFTWARE\\Korvane\\Korvane Vantrel Update";
const char* const UPDATE_REGISTRY_VALUE = "BaseUrl";

namespace
{

std::string ReadRegistryBaseUrl()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UPDATE_REGISTRY_KEY, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                      &key) != ERROR_SUCCESS)
        return std::string();
    char value[1024] = {};
    DWORD type = 0;
    // One byte is held back so that a stored string without a terminating null still gets one
    // below.
    DWORD size = sizeof(value) - 1;
    LONG result = RegQueryValueExA(key, UPDATE_REGISTRY_VALUE, nullptr, &type,
                                   reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return std::string();
    // `size` is the count of bytes written, any stored null included: "abc" stored with its null
    // gives 4, and value[4] is set to 0; the index never passes the last byte of the buffer.
    value[size < sizeof(value) ? size : sizeof(value) - 1] = 0;
    return value;
}

bool IsDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsPort(const std::string& text)
{
    // The length check comes before atoi, so no long digit run can overflow; "0" and "65536" are
    // refused.
    return IsDigits(text) && text.size() <= 5 && atoi(text.c_str()) >= 1 && atoi(text.c_str()) <= 65535;
}

bool IsLoopbackHost(const std::string& host)
{
    if (host == "[::1]")
        return true;
    // A dotted IPv4 literal in 127.0.0.0/8; names are refused, since a name can resolve anywhere.
    int parts = 0;
    size_t start = 0;
    while (start <= host.size())
    {
        size_t end = host.find('.', start);
        if (end == std::string::npos)
            end = host.size();
        std::string part = host.substr(start, end - start);
        if (!IsDigits(part) || part.size() > 3 || atoi(part.c_str()) > 255)
            return false;
        if (parts == 0 && part != "127")
            return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

bool IsHostName(const std::string& host)
{
    if (host.empty())
        return false;
    if (host.front() == '[')
        return host.size() > 2 && host.back() == ']' &&
               host.find_first_not_of("0123456789abcdefABCDEF:.", 1) == host.size() - 1;
    return host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
           std::string::npos;
}

}  // namespace

std::string ReadUpdateBaseUrl(const std::string& programFolder)
{
    std::string ini = programFolder + UPDATE_INI_NAME;
    char value[1024] = {};
    GetPrivateProfileStringA(UPDATE_INI_SECTION, UPDATE_INI_KEY, "", value, sizeof(value), ini.c_str());
    // A missing key or an empty value gives "" here, and the registry is asked next.
    if (value[0])
        return value;
    std::string fromRegistry = ReadRegistryBaseUrl();
    if (!fromRegistry.empty())
        return fromRegistry;
    return UpdateText(IDS_UPDATE_BASE_URL);
}

bool IsAllowedBaseUrl(const std::string& url)
{
    for (unsigned char c : url)
        if (c <= ' ' || c >= 127 || c == '\\' || c == '?' || c == '#' || c == '@')
            return false;

    bool secure;
    size_t authorityStart;
    if (_strnicmp(url.c_str(), "https://", 8) == 0)
    {
        secure = true;
        authorityStart = 8;
    }
    else if (_strnicmp(url.c_str(), "http://", 7) == 0)
    {
        secure = false;
        authorityStart = 7;
    }
    else
        return false;

    size_t pathStart = url.find('/', authorityStart);
    if (pathStart == std::string::npos || url.back() != '/')
        return false;
    std::string authority = url.substr(authorityStart, pathStart - authorityStart);

    std::string host = authority;
    size_t colon = authority.rfind(':');
    // A ']' after the last colon means that colon is inside an IPv6 literal: "[::1]" has no port,
    // "[::1]:8080" has port 8080.
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos)
    {
        if (!IsPort(authority.substr(colon + 1)))
            return false;
        host = authority.substr(0, colon);
    }
    if (!IsHostName(host))
        return false;
    return secure || IsLoopbackHost(host);
}
