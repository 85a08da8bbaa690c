/*
 * Runs the folder chooser once. The object's address travels in the chooser's lParam so the
 * callback can select the stored initial folder, and the chosen path is kept for GetPath.
 */
#include "NVXZenbar/ui/FolderBrowser.h"

#include "winlib/DialogSeam.h"
#include "winlib/Wnd.h"

#include <shlobj.h>

BOOL CFolderBrowser::BrowseForFolder(CWnd* owner, const std::string& initialFolder,
                                     const std::string& title)
{
    m_strInitialFolder = initialFolder;

    IMalloc* allocator = nullptr;
    // Without an allocator nothing is shown and the result is FALSE.
    if (FAILED(::SHGetMalloc(&allocator)) || !allocator)
        return FALSE;

    char displayName[MAX_PATH] = {};
    std::string shownTitle = title.empty() ? "Open" : title;
    BROWSEINFOA info = {};
    info.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = shownTitle.c_str();
    // Only folders of the file system can be confirmed, so the choice can become a path.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    info.lpfn = &CFolderBrowser::BrowseCallbackProc;
    info.lParam = reinterpret_cast<LPARAM>(this);

    // The seam runs the chooser, converts the chosen item to its path and frees the item.
    std::string path;
    bool chosen = winlib::ShowFolderDialog(info, path);
    allocator->Release();
    if (!chosen)
        return FALSE;
    m_strPath = displayName;
    // A path of MAX_PATH characters or more gives FALSE, and the stored path then holds the
    // chooser's display name.
    if (path.size() >= MAX_PATH)
        return FALSE;
    m_strPath = path;
    return TRUE;
}

int CALLBACK CFolderBrowser::BrowseCallbackProc(HWND window, UINT message, LPARAM, LPARAM data)
{
    const CFolderBrowser* browser = reinterpret_cast<const CFolderBrowser*>(data);
    if (message == BFFM_INITIALIZED && browser && !browser->m_strInitialFolder.empty())
        ::SendMessageA(window, BFFM_SETSELECTIONA, TRUE,
                       reinterpret_cast<LPARAM>(browser->m_strInitialFolder.c_str()));
    return 0;
}
