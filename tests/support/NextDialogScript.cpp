/*
 * One global slot holds the armed script, and arming starts a 20 ms thread timer. Each tick checks
 * whether the current modal dialog is visible and is not the outer one. The first such tick kills
 * the timer, moves the script out and runs it on a driver for that dialog.
 */
#include "support/NextDialogScript.h"

#include <gtest/gtest.h>

#include "winlib/Dialog.h"

namespace {

struct NextDialog
{
    const CDialog* outer = nullptr;
    std::function<void(winlib::DialogDriver&)> script;
    UINT_PTR timer = 0;
    bool ran = false;
    bool mustEnd = false;
    DWORD doneTick = 0;   // when the script returned; 0 while it has not
};
NextDialog g_next;

void CALLBACK NextDialogTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    if (id != g_next.timer)
        return;
    CDialog* current = CDialog::CurrentModal();
    if (!current || current == g_next.outer || !current->m_hWnd || !IsWindowVisible(current->m_hWnd))
        return;
    KillTimer(nullptr, g_next.timer);
    g_next.timer = 0;
    // The flag is copied and the script moved out before running, because the script may arm a new
    // script and overwrite the slot.
    const bool mustEnd = g_next.mustEnd;
    if (!mustEnd)
        g_next.ran = true;
    auto script = std::move(g_next.script);
    winlib::DialogDriver driver(current->m_hWnd);
    script(driver);
    // The OR with 1 keeps a tick count of 0 from reading as not done.
    g_next.doneTick = GetTickCount() | 1;
    if (!mustEnd)
        return;
    g_next.ran = true;
    if (current->IsModal() && !current->IsModalEnded())
    {
        ADD_FAILURE() << "the script left the dialog open";
        current->EndDialog(IDCANCEL);
    }
}

}  // namespace

void ArmNextDialogScript(const CDialog* outer, std::function<void(winlib::DialogDriver&)> script,
                         bool mustEnd)
{
    if (g_next.timer)
        KillTimer(nullptr, g_next.timer);
    g_next.outer = outer;
    g_next.script = std::move(script);
    g_next.ran = false;
    g_next.mustEnd = mustEnd;
    g_next.doneTick = 0;
    g_next.timer = SetTimer(nullptr, 0, 20, &NextDialogTimer);
}

bool NextDialogScriptHasRun()
{
    return g_next.ran;
}

DWORD NextDialogScriptDoneTick()
{
    return g_next.doneTick;
}

void DisarmNextDialogScript()
{
    if (g_next.timer)
        KillTimer(nullptr, g_next.timer);
    g_next.timer = 0;
    g_next.script = nullptr;
}
