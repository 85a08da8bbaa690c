// The command-line run of the main dialog, posted by the client-info worker once the data
// server has no objection: log on, update the directories the switch names in an update
// dialog that starts by itself, and end the program when the update has run. Its outcome is
// the program's exit code (CommandLineResult.h).
#include "NVXZenbar/ui/CommandLine.h"
#include "NVXZenbar/ui/CommandLineResult.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"

#include "NVXZenbar/update/DownloadProgressDlg.h"
#include "NVXZenbar/update/UpdateRun.h"

namespace {

// More lines than this would bury the summary; the rest is counted.
const size_t kMostOutcomeLines = 50;

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Each directory, symbol, list and connection the run left undone, one line each.
void ReportOutcome(const UpdateRunOutcome& outcome)
{
    for (size_t i = 0; i < outcome.lines.size() && i < kMostOutcomeLines; ++i)
        ReportStatusText(outcome.lines[i]);
    if (outcome.lines.size() > kMostOutcomeLines)
        ReportStatusText("... and " + std::to_string(outcome.lines.size() - kMostOutcomeLines) + " more.");
}

}  // namespace

void CNVXZenbarDlg::RunCommandLine()
{
    if (command.empty())
        return;

    if (!LogonGate())
    {
        // The log-on's own message has been shown; the window stays open for the user.
        SetCommandLineResult(ZELK_EXIT_LOGON_FAILED,
                             "The log-on to the data server failed; " + Quoted(command) + " did not run.");
        return;
    }

    CommandLineChoice choice = ChooseDirectories(command, argument, m_Directories, m_Lists);
    if (!choice.error.empty())
    {
        SetCommandLineResult(ZELK_EXIT_ARGUMENT_REFUSED, choice.error);
        OnCancel();
        return;
    }

    if (!choice.knownSwitch || choice.directories.empty())
    {
        const std::string why = !choice.knownSwitch
                                    ? Quoted(command) + " is not a command of this program."
                                    : "No export directory matches " + Quoted(command) +
                                          (argument.empty() ? std::string() : " " + Quoted(argument)) + ".";
        SetCommandLineResult(ZELK_EXIT_NOTHING_TO_UPDATE, why + " Nothing was updated.");
        OnCancel();
        return;
    }

    std::unique_ptr<CDownloadProgressDlg> update = MakeUpdateDialog(choice.directories, choice.mode, true);
    CDownloadProgressDlg& dialog = *update;
    if (choice.realtime)
        dialog.m_bAutoStartRealtime = 1;

    if (RunUpdateDialog(dialog, false) != IDOK)
    {
        SetCommandLineResult(ZELK_EXIT_UPDATE_CANCELLED, "The update was cancelled.");
        return;
    }

    // The update dialog opened the directories before its run: none of them could be.
    if (dialog.m_nDirectories == 0)
    {
        ReportOutcome(dialog.m_RunOutcome);
        SetCommandLineResult(ZELK_EXIT_NOTHING_TO_UPDATE, "The export directories of " + Quoted(command) +
                                                              " cannot be opened. Nothing was updated.");
        OnCancel();
        return;
    }

    const UpdateRunOutcome& outcome = dialog.m_RunOutcome;
    // The run's last line says with which answer the server refused the account.
    if (dialog.m_nRunResult == UPDATE_RUN_ACCOUNT_FAILED)
        SetCommandLineResult(ZELK_EXIT_ACCOUNT_REFUSED,
                             outcome.refusedAccounts > 0 ? outcome.lines.back()
                                                         : "The data server refused the account; no directory was updated.");
    else if (dialog.m_nRunResult != UPDATE_RUN_FINISHED || dialog.m_nRunConnectionErrors > 0 ||
             outcome.Incomplete())
    {
        // Exit 0 means every directory asked for was updated whole: anything skipped is named.
        ReportOutcome(outcome);
        const std::string summary = outcome.Summary();
        SetCommandLineResult(ZELK_EXIT_UPDATE_INCOMPLETE,
                             "The update is incomplete" + (summary.empty() ? std::string() : " (" + summary + ")") +
                                 "; not every directory is up to date.");
    }
    else
    {
        // Still 7 when the configuration lost a directory or list or could not be written
        // (NoteLeftUndone), also by the save that follows.
        SetCommandLineResult(ZELK_EXIT_OK, "");
    }
    OnCancel();
}
