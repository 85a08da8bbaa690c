/*
 * Each recording method raises one counter and appends one line, so the counters and the lines
 * stay in step. Two private sets keep a directory skip to once per table index and a repair
 * warning to once per full line text. Add merges a second outcome under those same rules. Summary
 * turns the counters into one short status text, and ListStatusText names the end status of a list
 * for the lines.
 */
#include "NVXZenbar/update/UpdateRunOutcome.h"

namespace {

// Only n == 1 takes the singular, so Counted(1, "directory", "directories") gives "1 directory",
// while 0 or 3 give "0 directories" or "3 directories".
std::string Counted(int n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void UpdateRunOutcome::SkipDirectory(int index, const std::string& folder, const std::string& why)
{
    // insert reports false for an index already present, so a second skip of index 4 adds neither
    // count nor line, even when its reason differs.
    if (!m_skippedIndexes.insert(index).second)
        return;
    ++skippedDirectories;
    lines.push_back("The export directory " + folder + " was skipped: " + why);
}

void UpdateRunOutcome::SkipSymbol(const std::string& symbol, const std::string& folder, const std::string& why)
{
    ++skippedSymbols;
    lines.push_back("The symbol " + symbol + " of " + folder + " was skipped: " + why);
}

void UpdateRunOutcome::SkipSymbols(int count, const std::string& line)
{
    skippedSymbols += count;
    lines.push_back(line);
}

void UpdateRunOutcome::ListFailed(const std::string& line)
{
    ++failedLists;
    lines.push_back(line);
}

void UpdateRunOutcome::ConnectionFailed(const std::string& what, const std::string& error)
{
    ++failedConnections;
    lines.push_back(what + " failed: " + error);
}

void UpdateRunOutcome::MasterRepaired(const std::string& folder, const std::string& warning)
{
    const std::string line = "A master of the export directory " + folder + " was damaged: " + warning;
    // The set holds the whole line with the folder in it, so one warning from two directories
    // counts twice, and a repeat from one directory counts once.
    if (!m_repairLines.insert(line).second)
        return;
    ++repairedMasters;
    lines.push_back(line);
}

void UpdateRunOutcome::MasterNotWritten(const std::string& folder, const std::string& why,
                                        const std::string& consequence)
{
    ++unwrittenMasters;
    // An empty reason is replaced by a fixed phrase, so the line never reads "written: ;".
    lines.push_back("The master of the export directory " + folder + " could not be written: " +
                    (why.empty() ? std::string("for a reason the store does not name") : why) + "; " + consequence);
}

void UpdateRunOutcome::AccountRefused(const std::string& line)
{
    ++refusedAccounts;
    lines.push_back(line);
}

void UpdateRunOutcome::DataFileKept(const std::string& line)
{
    ++keptDataFiles;
    lines.push_back(line);
}

void UpdateRunOutcome::Add(const UpdateRunOutcome& other)
{
    skippedSymbols += other.skippedSymbols;
    failedLists += other.failedLists;
    failedConnections += other.failedConnections;
    unwrittenMasters += other.unwrittenMasters;
    refusedAccounts += other.refusedAccounts;
    keptDataFiles += other.keptDataFiles;
    // Directories are counted from the union of the index sets, not by adding the other's count:
    // if both outcomes skipped index 2, it counts only once.
    for (int index : other.m_skippedIndexes)
        if (m_skippedIndexes.insert(index).second)
            ++skippedDirectories;
    for (const std::string& line : other.lines)
    {
        // A line found in the other's repair set is a repair line, and one this outcome already
        // holds is dropped. Every other line is appended even if its text is already here.
        if (other.m_repairLines.count(line) > 0)
        {
            if (!m_repairLines.insert(line).second)
                continue;   // already said
            ++repairedMasters;
        }
        lines.push_back(line);
    }
}

std::string UpdateRunOutcome::Summary() const
{
    // Short enough for the dialog's status line: "2 directories and 5 symbols skipped, 1 list
    // and 1 connection failed".
    std::string skipped;
    if (skippedDirectories > 0)
        skipped = Counted(skippedDirectories, "directory", "directories");
    if (skippedSymbols > 0)
        skipped += (skipped.empty() ? "" : " and ") + Counted(skippedSymbols, "symbol", "symbols");
    std::string failed;
    if (failedLists > 0)
        failed = Counted(failedLists, "list", "lists");
    if (failedConnections > 0)
        failed += (failed.empty() ? "" : " and ") + Counted(failedConnections, "connection", "connections");
    // For example, with only failedConnections = 2 and refusedAccounts = 1, skipped stays empty
    // and the text becomes "2 connections failed, the account was refused".
    std::string text = skipped.empty() ? std::string() : skipped + " skipped";
    if (!failed.empty())
        text += (text.empty() ? "" : ", ") + failed + " failed";
    if (repairedMasters > 0)
        text += (text.empty() ? "" : ", ") + Counted(repairedMasters, "damaged master", "damaged masters") + " kept aside";
    if (unwrittenMasters > 0)
        text += (text.empty() ? "" : ", ") + Counted(unwrittenMasters, "master", "masters") + " not written";
    if (keptDataFiles > 0)
        text += (text.empty() ? "" : ", ") +
                Counted(keptDataFiles, "data file of a removed symbol", "data files of removed symbols") + " kept";
    if (refusedAccounts > 0)
        text += (text.empty() ? "" : ", ") + std::string("the account was refused");
    return text;
}

std::string ListStatusText(int status)
{
    switch (status)
    {
    case -1: return "status -1, a database error of the server";
    case -2: return "status -2, cancelled by the server";
    // Any status besides -1 and -2 gets the generic text, so -3 gives "the error status -3".
    default: return "the error status " + std::to_string(status);
    }
}
