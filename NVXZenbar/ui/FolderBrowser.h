// CFolderBrowser: the shell's folder chooser, opened on an initial folder. Lives for one call.
#pragma once

#include <windows.h>

#include <string>

class CWnd;

class CFolderBrowser
{
public:
    CFolderBrowser() = default;

    // TRUE when the user chose a folder of the file system and its path was obtained. An empty
    // title shows "Open"; an empty initial folder opens the chooser at the desktop.
    BOOL BrowseForFolder(CWnd* owner, const std::string& initialFolder, const std::string& title);
    std::string GetPath() const { return m_strPath; }

    const std::string& InitialFolder() const { return m_strInitialFolder; }

    // The chooser's callback: selects the initial folder once the chooser is ready.
    static int CALLBACK BrowseCallbackProc(HWND window, UINT message, LPARAM lParam, LPARAM data);

private:
    std::string m_strInitialFolder;
    std::string m_strPath;
};
