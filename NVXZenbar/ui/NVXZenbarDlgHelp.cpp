// The main dialog's "?" menu: the user manuals (PDF files beside the program), the two ways of
// remote support and the about box. Everything is found by its full path in the program's own
// folder, never in the current folder, where anybody's file of the same name might lie.
#include "NVXZenbar/ui/NVXZenbarDlg.h"

#include "NVXZenbar/resource.h"
#include "NVXZenbar/ui/AboutDlg.h"
#include "NVXZenbar/ui/ProgramFolder.h"
#include "NVXZenbar/ui/ResourceText.h"
#include "NVXZenbar/ui/UpdateRunner.h"
#include "winlib/DialogSeam.h"
#include "winlib/ProgramStart.h"

namespace {

struct Manual
{
    UINT command;
    const char* file;
    UINT menuText;   // string of the menu entry; 0 for the main manual, which menu 130 names
};

const Manual kManuals[] = {
    {ID_MAIN_MANUAL, "Korvane Vantrel manual.pdf", 0},
    {ID_MAIN_MANUAL_BE, "Korvane Vantrel manual BE.pdf", IDS_MANUAL_BE},
    {ID_MAIN_MANUAL_NL, "Korvane Vantrel manual NL.pdf", IDS_MANUAL_NL},
    {ID_MAIN_MANUAL_DE, "Korvane Vantrel manual DE.pdf", IDS_MANUAL_DE},
    {ID_MAIN_MANUAL_FR, "Korvane Vantrel manual FR.pdf", IDS_MANUAL_FR},
};

const char kRemoteViewProgram[] = "TeamViewerQS.exe";

// The remote-support web page: setting RemoteSupportAddress of section [NVXZenbar] in
// NVXZenbar.ini, else this address.
const char kRemoteSupportKey[] = "RemoteSupportAddress";
const char kDefaultRemoteSupportAddress[] = "https://remote-support.korvane.example/";

bool IsFile(const std::string& path)
{
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The manual's full path when its file lies beside the program.
bool FindManual(const Manual& manual, std::string& path)
{
    return ProgramFolderFile(manual.file, path) && IsFile(path);
}

}  // namespace

void CNVXZenbarDlg::InsertManualEntries()
{
    HMENU menu = ::GetMenu(m_hWnd);
    HMENU help = menu ? ::GetSubMenu(menu, 1) : nullptr;
    if (!help)
        return;
    // Each entry goes in below the main manual, so the last one inserted comes first.
    for (const Manual& manual : kManuals)
    {
        std::string path;
        if (manual.menuText == 0 || !FindManual(manual, path))
            continue;
        std::string text = LoadResourceText(manual.menuText, manual.file);
        ::InsertMenuA(help, 1, MF_BYPOSITION | MF_STRING, manual.command, text.c_str());
    }
}

void CNVXZenbarDlg::OnHelpManual(UINT id)
{
    for (const Manual& manual : kManuals)
    {
        if (manual.command != id)
            continue;
        std::string path;
        if (!FindManual(manual, path))
        {
            winlib::AppMessageBox("Help-File not found..", MB_OK);
            return;
        }
        // The program the user chose for PDF files shows it; it says so itself if it cannot.
        winlib::OpenDocument(m_hWnd, path, SW_SHOWNORMAL);
        return;
    }
}

void CNVXZenbarDlg::OnStartRemoteSupport()
{
    std::string address = kDefaultRemoteSupportAddress;
    if (m_bConfigFolderFound)
    {
        const std::string ini = m_Config.Folder() + CONFIG_INI_FILE;
        char setting[1024] = "";
        ::GetPrivateProfileStringA("NVXZenbar", kRemoteSupportKey, "", setting, sizeof(setting), ini.c_str());
        // Only a web page is handed to the shell, never a program or document.
        if (IsWebAddress(setting))
            address = setting;
    }
    winlib::OpenDocument(m_hWnd, address, SW_SHOWNORMAL);
}

void CNVXZenbarDlg::OnStartTeamViewer()
{
    std::string path;
    if (!ProgramFolderFile(kRemoteViewProgram, path) || !IsFile(path))
    {
        winlib::AppMessageBox("Remoteview-Tool not found..", MB_OK);
        return;
    }
    if (!winlib::StartProgram(path, "\"" + path + "\"", SW_SHOWNORMAL))
        winlib::AppMessageBox("Error starting Remoteview-Tool.", MB_OK);
}

void CNVXZenbarDlg::OnAbout()
{
    CAboutDlg dialog(this);
    RunChildDialog(dialog);
}
