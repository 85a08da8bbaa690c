/*
 * Reads a module's version from its version resource with the Windows version API and formats it
 * as four dot-separated numbers. This version is the basis of the identification text the requests
 * send.
 */
#include "NVXZenbar/net/ClientVersion.h"

#include <windows.h>
#include <cstdio>
#include <vector>

std::string GetFileVersionText(const char* path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return std::string();
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(path, 0, size, data.data()))
        return std::string();
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The root query returns the fixed file information. A missing or short block gives an empty
    // text.
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info
        || length < sizeof(VS_FIXEDFILEINFO))
        return std::string();
    char text[64];
    snprintf(text, sizeof text, "%ld.%ld.%ld.%ld", long(HIWORD(info->dwFileVersionMS)),
             long(LOWORD(info->dwFileVersionMS)), long(HIWORD(info->dwFileVersionLS)),
             long(LOWORD(info->dwFileVersionLS)));
    return text;
}

std::string GetClientVersion()
{
    char path[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path may have been cut short, so it is not used.
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    path[n] = 0;
    return GetFileVersionText(path);
}

std::string GetClientInfoText()
{
    return GetClientVersion() + ";6;NULL;";
}
