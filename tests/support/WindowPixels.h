// What a window shows, as 32-bit pixels of its client area: as the screen holds it now (the
// window's own surface), or as the window draws itself anew into a bitmap (WM_PRINTCLIENT),
// and what of it the screen shows stale.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace windowpixels {

// The client area from row `top` down, row by row.
inline std::vector<DWORD> ClientPixels(HWND window, int top, bool drawnAnew)
{
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    std::vector<DWORD> rows;
    if (width <= 0 || top >= height)
        return rows;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (drawnAnew)
        SendMessageA(window, WM_PRINTCLIENT, (WPARAM)memory, PRF_CLIENT | PRF_ERASEBKGND);
    else
        BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    if (pixels)
        rows.assign(pixels + top * width, pixels + width * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return rows;
}

// How many pixels of two equally large pictures differ.
inline size_t DifferingPixels(const std::vector<DWORD>& a, const std::vector<DWORD>& b)
{
    size_t differ = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        differ += a[i] != b[i];
    return differ;
}

// What of the window the screen shows other than the window draws now, by part: empty when
// it shows whole, current contents. A list view's rows are compared below its header, and the
// header on its own.
inline std::string StaleDrawing(HWND window)
{
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    HWND header = lstrcmpiA(className, WC_LISTVIEWA) == 0 ? (HWND)SendMessageA(window, LVM_GETHEADER, 0, 0) : nullptr;
    RECT headerRect = {};
    if (header)
        GetClientRect(header, &headerRect);
    struct Part
    {
        const char* name;
        HWND window;
        int top;
    };
    std::vector<Part> parts = {{header ? "rows" : "items", window, headerRect.bottom}};
    if (header)
        parts.push_back({"header", header, 0});
    std::string stale;
    for (const Part& part : parts)
    {
        const std::vector<DWORD> shown = ClientPixels(part.window, part.top, false);
        const std::vector<DWORD> drawn = ClientPixels(part.window, part.top, true);
        const size_t differ = DifferingPixels(shown, drawn);
        if (differ || shown.empty())
            stale += std::string(stale.empty() ? "" : ", ") + part.name + ": " + std::to_string(differ) + " of " +
                     std::to_string(shown.size()) + " pixels";
    }
    return stale;
}

}  // namespace windowpixels
