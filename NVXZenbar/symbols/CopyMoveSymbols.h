// Copy and move of symbols between two export directories, with their price history. The
// target's history of a copied symbol is replaced by the source's; a move then removes the
// symbol and its data file from the source (a data file that an entry staying in the source
// names stays, with a remark). Entries of one symbol are told apart by their period: a move
// removes the entry that was dragged, and its bars go only into the target's entry of that
// period. No window code: the copy/move dialog and the main dialog call this and show its
// outcome.
//
// Nothing is lost on the way: a symbol whose source history cannot be loaded is skipped (the
// target keeps its own history), a symbol leaves the source only after the target took it
// and wrote its data file and master, and when the target's master cannot be written every
// data file the run wrote there is put back as it was.
#pragma once

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"

#include <string>
#include <vector>

struct CopyMoveOutcome
{
    struct Skipped
    {
        std::string symbol;
        std::string reason;
    };

    // The run could not start (a directory that cannot be opened, the same folder twice):
    // nothing was changed. Empty when the run went through the symbols.
    std::string error;
    // Symbols the target took and saved.
    std::vector<std::string> copied;
    // Of those, the symbols removed from the source (a move only).
    std::vector<std::string> removed;
    // Symbols left out, each with its reason; for a move they stay in the source.
    std::vector<Skipped> skipped;
    // Further remarks that lost nothing (bars a format cannot hold, a source data file that
    // could not be deleted after its symbol was moved, or that was kept because an entry that
    // stays in the source names it, the target's ids not given).
    std::vector<std::string> notes;
    // A master that could not be written (the target's, or for a move the source's), named
    // with the store's reason once; the symbols it left out are in `skipped`.
    std::vector<std::string> unwrittenMasters;

    bool Complete() const { return error.empty() && skipped.empty() && notes.empty() && unwrittenMasters.empty(); }
};

// Copies (move false) or moves the symbols, given as entries of the source directory, from the
// source directory into the target directory. For a MetaStock (4) or format-17 target the data
// server is asked for its symbols' ids first, with the log-on's session; a remark tells when it
// did not give them.
CopyMoveOutcome CopyOrMoveSymbols(const NVXZenbaroutInfo& source, const std::vector<ExportSymbolInfo>& symbols,
                                  const NVXZenbaroutInfo& target, bool move);

// The one message that tells the user what was not done; empty when everything was done.
std::string DescribeCopyMoveOutcome(const CopyMoveOutcome& outcome, bool move);
