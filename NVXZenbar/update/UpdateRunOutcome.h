// What an update run left undone, by name: the directories and symbols it skipped, the lists
// the server ended with an error status, the requests that failed on their connection, the
// masters it found damaged in part and kept aside, the masters it could not write, and the data
// files of removed symbols that it kept because another entry still names them. The
// update dialog collects it (the directories it could not add, then what its worker met), shows
// a summary as its last status, and an unattended run reports each line on the standard error
// output and ends with "update incomplete".
#pragma once

#include <set>
#include <string>
#include <vector>

struct UpdateRunOutcome
{
    int skippedDirectories = 0;
    int skippedSymbols = 0;
    int failedLists = 0;          // catalog or history lists that ended with an error status
    int failedConnections = 0;
    int repairedMasters = 0;      // masters found damaged in part, kept aside and written anew
    int unwrittenMasters = 0;     // masters that could not be written: they are as they were
    int refusedAccounts = 0;      // the account check gave no session: nothing was updated
    int keptDataFiles = 0;        // data files of removed symbols not deleted: another entry names them
    std::vector<std::string> lines;   // one per item, naming the directory or symbol

    // A directory (table index, folder) none of whose symbols was updated; counted once per index.
    void SkipDirectory(int index, const std::string& folder, const std::string& why);
    // A symbol of a directory whose file was not updated.
    void SkipSymbol(const std::string& symbol, const std::string& folder, const std::string& why);
    // Symbols of one directory that were not updated for one reason, named together on a line.
    void SkipSymbols(int count, const std::string& line);
    // A list that ended with an error status; the line says which and what it means.
    void ListFailed(const std::string& line);
    void ConnectionFailed(const std::string& what, const std::string& error);
    // A master of a directory that opened but was damaged in part (the store's warning says
    // what was kept aside); the same warning is counted once.
    void MasterRepaired(const std::string& folder, const std::string& warning);
    // A master of a directory that could not be written (the store's reason names the file),
    // and what that leaves undone.
    void MasterNotWritten(const std::string& folder, const std::string& why, const std::string& consequence);
    // The data server refused the account; the line says with which answer.
    void AccountRefused(const std::string& line);
    // A symbol was removed, but its data file was not deleted, as another entry still names it.
    void DataFileKept(const std::string& line);
    // Appends another outcome (the worker's to the dialog's).
    void Add(const UpdateRunOutcome& other);

    bool Incomplete() const
    {
        return skippedDirectories > 0 || skippedSymbols > 0 || failedLists > 0 || failedConnections > 0 ||
               repairedMasters > 0 || unwrittenMasters > 0 || refusedAccounts > 0 || keptDataFiles > 0;
    }
    // "1 directory and 2 symbols skipped, 1 list failed", "the account was refused", ...;
    // empty when nothing was left undone.
    std::string Summary() const;

private:
    std::set<int> m_skippedIndexes;
    std::set<std::string> m_repairLines;
};

// The text of an end-of-list status (-1 database error, -2 cancelled, other: error).
std::string ListStatusText(int status);
