// The number, folder and file edits in a real dialog: their child controls, the number steps,
// and what the folder chooser and the file dialog are asked and give back.
#include "app/AppTestResource.h"

#include "NVXZenbar/ui/DirEdit.h"
#include "NVXZenbar/ui/FileEdit.h"
#include "NVXZenbar/ui/FolderBrowser.h"
#include "NVXZenbar/ui/NumberEdit.h"
#include "winlib/DataExchange.h"
#include "winlib/Dialog.h"
#include "winlib/DialogDriver.h"
#include "winlib/DialogSeam.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

namespace {

// A real dialog from the test resources; DDX_Control binds the four edits to its controls, and
// that binding is when they add their child controls.
class CEditsDlg : public CDialogEx
{
public:
    CEditsDlg() : CDialogEx(IDD_APP_TEST_EDITS) {}

    CNumberEdit m_Number;
    CNumberEdit m_NumberOff;
    CDirEdit m_Dir;
    CFileEdit m_File;
    std::vector<WPARAM> notifications;   // WM_NOTIFY the dialog received from the number edit

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_APP_TEST_NUMBER, m_Number);
        DDX_Control(dx, IDC_APP_TEST_NUMBER_OFF, m_NumberOff);
        DDX_Control(dx, IDC_APP_TEST_DIR, m_Dir);
        DDX_Control(dx, IDC_APP_TEST_FILE, m_File);
    }
    // Keeps the control id of each UDN_DELTAPOS notification, then hands every message on to the
    // normal handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS)
            notifications.push_back(wParam);
        return CDialogEx::WindowProc(message, wParam, lParam);
    }
};

// Gives the child's rectangle in the parent's client coordinates; a RECT is two POINTs, so both
// corners are mapped in one call.
RECT ChildRectIn(HWND parent, HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Digits are gathered wherever they stand ("1,5" gives 15, "12 34" gives 1234); a minus counts
// after blanks (" - 8" gives -8) but not after a letter ("x-3" gives 3) or after the digits ("5-"
// gives 5); text without digits gives 0.
TEST(ParseDigits64, Table)
{
    const struct
    {
        const char* text;
        int64_t value;
    } cases[] = {
        {"  -1.250", -1250}, {"12 34", 1234}, {"5-", 5}, {"+7", 7}, {"abc", 0}, {"", 0},
        {"\t\t42", 42}, {"1,5", 15}, {"x-3", 3}, {" - 8", -8}, {"9223372036854775807", INT64_MAX},
        {"18446744073709551617", 1},  // beyond 64 bits the digits wrap
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, ParseDigits64(c.text)) << "\"" << c.text << "\"";
}

TEST(NumberEdit, StepsAndChildControls)
{
    CEditsDlg dialog;
    dialog.m_NumberOff.m_bClamp = 0;
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        // The up-down control sits inside the edit's right edge; the disabled edit has none,
        // also once it is enabled.
        ASSERT_TRUE(dialog.m_Number.HasSpin());
        // The edit that is disabled at binding gets no spin, and enabling it later does not add
        // one.
        EXPECT_FALSE(dialog.m_NumberOff.HasSpin());
        dialog.m_NumberOff.EnableWindow(TRUE);
        EXPECT_FALSE(dialog.m_NumberOff.HasSpin());
        // The spin is a child of the edit, right-aligned and at the top of its client area;
        // WS_CLIPCHILDREN keeps the edit from painting over it.
        EXPECT_EQ(dialog.m_Number.m_hWnd, GetParent(dialog.m_Number.m_Spin.m_hWnd));
        RECT client, spin;
        dialog.m_Number.GetClientRect(&client);
        spin = ChildRectIn(dialog.m_Number.m_hWnd, dialog.m_Number.m_Spin.m_hWnd);
        EXPECT_EQ(client.right, spin.right);
        EXPECT_EQ(client.top, spin.top);
        EXPECT_LT(spin.right - spin.left, client.right - client.left);
        EXPECT_TRUE(dialog.m_Number.GetStyle() & WS_CLIPCHILDREN);

        // A negative delta counts up and a positive one counts down. An empty field stays 0 in
        // both directions, and "x" counts from 0. With clamp on, the value is held between 0 and
        // 60: 60 stays 60 and -3 becomes 0. Without clamp, -3 goes to -4.
        const struct
        {
            const char* text;
            int delta;
            bool clamp;
            const char* shown;
        } steps[] = {
            {"12", -1, false, "13"}, {"12", 1, false, "11"}, {"1,5", -1, false, "16"},
            {"", 1, false, "0"},     {"", -1, false, "0"},   {"x", -1, false, "1"},
            {"60", -1, true, "60"},  {"-3", 1, true, "0"},   {"30", -1, true, "31"},
            {"-3", 1, false, "-4"},
        };
        for (const auto& s : steps)
        {
            dialog.m_Number.m_bClamp = s.clamp ? 1 : 0;
            d.SetText(IDC_APP_TEST_NUMBER, s.text);
            dialog.m_Number.Step(s.delta);
            EXPECT_EQ(s.shown, d.Text(IDC_APP_TEST_NUMBER)) << s.text << " " << s.delta;
        }
        // Clamping is switched off again so the click below is not held by the last table row.
        dialog.m_Number.m_bClamp = 0;

        // A click on the upper arrow counts up and is passed on to the dialog.
        d.SetText(IDC_APP_TEST_NUMBER, "12");
        HWND spinWnd = dialog.m_Number.m_Spin.m_hWnd;
        RECT sc;
        GetClientRect(spinWnd, &sc);
        // The middle of the spin and 2 pixels down from its top, which lies on the upper arrow.
        LPARAM upper = MAKELPARAM((sc.right - sc.left) / 2, 2);
        SendMessageA(spinWnd, WM_LBUTTONDOWN, MK_LBUTTON, upper);
        SendMessageA(spinWnd, WM_LBUTTONUP, 0, upper);
        // Delivers the messages the click left in the queue before the text is checked.
        d.Pump();
        EXPECT_EQ("13", d.Text(IDC_APP_TEST_NUMBER));
        ASSERT_FALSE(dialog.notifications.empty());
        // The WM_NOTIFY wParam is the id of the spin control.
        EXPECT_EQ((WPARAM)CNumberEdit::IDC_NUMBER_SPIN, dialog.notifications.back());
        d.End(IDOK);
    });
    EXPECT_TRUE(run.scriptRan) << run.error;
    EXPECT_EQ(IDOK, run.result);
}

TEST(NumberEdit, NoSpinWhenSwitchedOffBeforeBinding)
{
    CEditsDlg dialog;
    // Switched off before the dialog exists, the call returns 0 and binding then creates no spin.
    EXPECT_EQ(0, dialog.m_Number.EnableSpin(0));
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        EXPECT_FALSE(dialog.m_Number.HasSpin());
        d.End(IDOK);
    });
    EXPECT_TRUE(run.scriptRan) << run.error;
}

// Records the messages the chooser's callback sends to the chooser window.
struct FakeChooser
{
    // Static, because a window procedure cannot capture; it is set only while the chooser callback
    // runs, and messages that arrive while it is null are not recorded.
    static std::vector<std::string>* selections;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Only selections given as a path are recorded, which is what wParam TRUE means for
        // BFFM_SETSELECTION.
        if (message == BFFM_SETSELECTIONA && selections && wParam == TRUE)
            selections->push_back(reinterpret_cast<const char*>(lParam));
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    HWND Create()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZelkFakeChooser";
        // A second registration of the class fails, but the class is already registered, so
        // CreateWindowA still succeeds in later tests.
        RegisterClassA(&wc);
        return CreateWindowA("ZelkFakeChooser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             wc.hInstance, nullptr);
    }
};
std::vector<std::string>* FakeChooser::selections = nullptr;

// What the folder chooser was asked, as the answerer saw it.
struct ChooserCall
{
    std::string title;
    UINT flags = 0;
    bool rooted = false;
    std::vector<std::string> selections;
};

// Answers the folder chooser: runs its callback as the chooser would, then gives `answer`
// (empty: cancel).
void AnswerFolderChooser(ChooserCall& call, const std::string& answer)
{
    // `call` is held by reference, so it must outlive every browse until the answerer is set back
    // to null.
    winlib::SetFolderDialogAnswerer([&call, answer](const BROWSEINFOA& info, std::string& path) {
        call.title = info.lpszTitle ? info.lpszTitle : "";
        call.flags = info.ulFlags;
        call.rooted = info.pidlRoot != nullptr;
        FakeChooser chooser;
        HWND window = chooser.Create();
        FakeChooser::selections = &call.selections;
        // Runs the edit's callback as the chooser would after it opens, so the selection that
        // callback sets is recorded on the fake window.
        if (info.lpfn)
            info.lpfn(window, BFFM_INITIALIZED, 0, info.lParam);
        FakeChooser::selections = nullptr;
        DestroyWindow(window);
        // With no answer, the chooser reports a cancel and `path` is left as it was.
        if (answer.empty())
            return false;
        path = answer;
        return true;
    });
}

TEST(DirEdit, BrowseOpensOnTheFolderAndTakesTheChoice)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string existing = temp;
    CEditsDlg dialog;
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        HWND button = GetDlgItem(dialog.m_Dir.m_hWnd, CDirEdit::IDC_DIREDIT_BROWSE);
        ASSERT_NE(nullptr, button);
        RECT client;
        dialog.m_Dir.GetClientRect(&client);
        RECT r = ChildRectIn(dialog.m_Dir.m_hWnd, button);
        EXPECT_EQ(client.right, r.right);
        // The browse button is 20 pixels wide and sits at the edit's right edge.
        EXPECT_EQ(20, r.right - r.left);

        ChooserCall call;
        AnswerFolderChooser(call, "D:\\Chosen");
        d.SetText(IDC_APP_TEST_DIR, existing.c_str());
        SendMessageA(dialog.m_Dir.m_hWnd, WM_COMMAND, MAKEWPARAM(CDirEdit::IDC_DIREDIT_BROWSE, BN_CLICKED),
                     (LPARAM)button);
        EXPECT_EQ("Select old bzk-Vantrel directory", call.title);
        EXPECT_EQ((UINT)(BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS), call.flags);
        EXPECT_FALSE(call.rooted);
        // The folder already in the field is preselected once, through the callback.
        EXPECT_EQ(std::vector<std::string>{existing}, call.selections);
        EXPECT_EQ("D:\\Chosen", d.Text(IDC_APP_TEST_DIR));

        // An empty field opens at the desktop with nothing preselected; a cancel keeps the text.
        ChooserCall cancelled;
        AnswerFolderChooser(cancelled, "");
        d.SetText(IDC_APP_TEST_DIR, "");
        SendMessageA(dialog.m_Dir.m_hWnd, WM_COMMAND, MAKEWPARAM(CDirEdit::IDC_DIREDIT_BROWSE, BN_CLICKED),
                     (LPARAM)button);
        EXPECT_TRUE(cancelled.selections.empty());
        EXPECT_EQ("", d.Text(IDC_APP_TEST_DIR));
        // The answerer is reset here and again after the run, because a failed ASSERT would leave
        // the script before this line.
        winlib::SetFolderDialogAnswerer(nullptr);
        d.End(IDOK);
    });
    winlib::SetFolderDialogAnswerer(nullptr);
    EXPECT_TRUE(run.scriptRan) << run.error;
}

TEST(FolderBrowser, EmptyTitleShowsOpen)
{
    ChooserCall call;
    AnswerFolderChooser(call, "");
    CFolderBrowser browser;
    // With an empty title the chooser is still opened, titled "Open", and a cancel gives false.
    EXPECT_FALSE(browser.BrowseForFolder(nullptr, "", ""));
    EXPECT_EQ("Open", call.title);
    winlib::SetFolderDialogAnswerer(nullptr);
}

// The entries of a filter with NUL separators: caption, pattern, caption, pattern...
std::vector<std::string> FilterEntries(const char* filter)
{
    std::vector<std::string> entries;
    // Stops at the empty string that ends the list; a null filter gives no entries.
    for (const char* p = filter; p && *p; p += strlen(p) + 1)
        entries.push_back(p);
    return entries;
}

TEST(FileEdit, ButtonsAndFileDialog)
{
    CEditsDlg dialog;
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        // The extension given here is used for the file dialog's filter and default extension.
        dialog.m_File.SetExtension("txt");
        HWND browse = GetDlgItem(dialog.m_File.m_hWnd, CFileEdit::IDC_FILEEDIT_BROWSE);
        HWND open = GetDlgItem(dialog.m_File.m_hWnd, CFileEdit::IDC_FILEEDIT_OPEN);
        ASSERT_NE(nullptr, browse);
        ASSERT_NE(nullptr, open);
        RECT client;
        dialog.m_File.GetClientRect(&client);
        RECT b = ChildRectIn(dialog.m_File.m_hWnd, browse);
        RECT o = ChildRectIn(dialog.m_File.m_hWnd, open);
        EXPECT_EQ(client.right, b.right);
        // The Open button sits directly left of the browse button and is also 20 pixels wide.
        EXPECT_EQ(b.left, o.right);
        EXPECT_EQ(20, o.right - o.left);
        char caption[32] = {};
        GetWindowTextA(open, caption, sizeof(caption));
        EXPECT_STREQ("Open", caption);
        GetWindowTextA(browse, caption, sizeof(caption));
        EXPECT_STREQ("", caption);
        // The browse button shows a bitmap and no text; both buttons carry an image.
        EXPECT_TRUE(GetWindowLongA(browse, GWL_STYLE) & BS_BITMAP);
        EXPECT_NE(0, SendMessageA(browse, BM_GETIMAGE, IMAGE_BITMAP, 0));
        EXPECT_NE(0, SendMessageA(open, BM_GETIMAGE, IMAGE_BITMAP, 0));

        std::vector<std::string> filter;
        std::string initial;
        DWORD flags = 0;
        std::string defExt;
        bool openDialog = false;
        std::string answer = "C:\\picked\\defs.txt";
        winlib::SetFileDialogAnswerer([&](OPENFILENAMEA& ofn, bool isOpen) {
            openDialog = isOpen;
            filter = FilterEntries(ofn.lpstrFilter);
            // The file dialog starts with the text of the field as its file name.
            initial = ofn.lpstrFile;
            flags = ofn.Flags;
            defExt = ofn.lpstrDefExt ? ofn.lpstrDefExt : "";
            if (answer.empty())
                return false;
            strcpy(ofn.lpstrFile, answer.c_str());
            return true;
        });
        d.SetText(IDC_APP_TEST_FILE, "input.txt");
        SendMessageA(dialog.m_File.m_hWnd, WM_COMMAND,
                     MAKEWPARAM(CFileEdit::IDC_FILEEDIT_BROWSE, BN_CLICKED), (LPARAM)browse);
        EXPECT_TRUE(openDialog);
        // The first pattern keeps a trailing semicolon, and "All files" is always added after it.
        EXPECT_EQ((std::vector<std::string>{"Files (*.txt)", "*.txt;", "All files (*.*)", "*.*"}), filter);
        EXPECT_EQ("input.txt", initial);
        // Only these bits are compared; other flags may also be set.
        EXPECT_EQ((DWORD)0x1080E, flags & 0x1080E);
        EXPECT_EQ("txt", defExt);
        EXPECT_EQ("C:\\picked\\defs.txt", d.Text(IDC_APP_TEST_FILE));

        // An empty answer is a cancel, and the field keeps the last chosen name.
        answer.clear();
        SendMessageA(dialog.m_File.m_hWnd, WM_COMMAND,
                     MAKEWPARAM(CFileEdit::IDC_FILEEDIT_BROWSE, BN_CLICKED), (LPARAM)browse);
        EXPECT_EQ("C:\\picked\\defs.txt", d.Text(IDC_APP_TEST_FILE));
        winlib::SetFileDialogAnswerer(nullptr);
        d.End(IDOK);
    });
    // Reset again in case an ASSERT left the script before the reset inside it.
    winlib::SetFileDialogAnswerer(nullptr);
    EXPECT_TRUE(run.scriptRan) << run.error;
}

}  // namespace
