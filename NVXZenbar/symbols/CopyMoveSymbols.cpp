#include "NVXZenbar/symbols/CopyMoveSymbols.h"

#include "NVXZenbar/net/SymbolLookup.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/SafeFileWrite.h"
#include "filelib/PathCase.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

// Most symbol lines the closing message lists; the rest is counted.
const size_t kMessageLines = 20;

std::string SymbolText(const ExportSymbolInfo& entry)
{
    return std::string(entry.symbol, strnlen(entry.symbol, sizeof(entry.symbol)));
}

// A folder in the form two records of the same folder share: backslashes, one at the end,
// letters in one case.
std::string FolderKey(const char* path)
{
    std::string key(path, strnlen(path, sizeof(NVXZenbaroutInfo::path)));
    for (char& c : key)
        c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key.empty() || key.back() != '\\')
        key += '\\';
    return key;
}

bool OpenDirectory(CExportDirectory& directory, const NVXZenbaroutInfo& record, std::string& error)
{
    directory.Init(FORMAT_ASCII_COMMA);
    if (directory.Open(record.path, record.format, record.interval))
        return true;
    error = std::string("The directory ") + record.path + " cannot be read: " + directory.LastError();
    return false;
}

// Drops whatever the run changed in a directory object, so that its destructor writes nothing.
void Discard(CExportDirectory& directory)
{
    directory.Init(FORMAT_ASCII_COMMA);
}

double BarOleDate(const PERIODE& bar)
{
    return DayNumberToOleDate(bar.day, bar.time).GetValue();
}

std::string OrUnknown(const std::string& reason)
{
    return reason.empty() ? std::string("for a reason the store does not name") : reason;
}

enum EntryMatch {
    SAME_HISTORY,   // an entry that takes the dragged entry's bars
    SAME_ENTRY,     // the dragged entry itself, in the directory it was dragged from
};

// Index of the first entry of the directory that matches the dragged one, or -1. An entry holds
// the history of one symbol text, exactly (abc is not ABC), and of one period: the daily and
// the weekly entry of a symbol are two histories, and neither takes the other's bars. The
// dragged entry itself also has its file number, as a folder may list one symbol twice.
int FindEntry(const CExportDirectory& directory, const ExportSymbolInfo& dragged, EntryMatch match)
{
    const std::string symbol = SymbolText(dragged);
    for (int at = directory.FindSymbol(symbol.c_str()); at >= 0; at = directory.FindSymbol(symbol.c_str(), at + 1)) {
        const ExportSymbolInfo& entry = directory.m_symbols[(size_t)at];
        if (entry.period == dragged.period && (match == SAME_HISTORY || entry.fileNumber == dragged.fileNumber))
            return at;
    }
    return -1;
}

// A data file the run wrote in the target, and what it held before, so that it can be put
// back when the target's master cannot be written.
struct WrittenFile
{
    std::string symbol;
    ExportSymbolInfo sourceEntry;
    std::string sourcePath;
    std::string path;
    bool existed = false;
    std::string bytes;
};

// Whether the run wrote the target's data file `path` as a copy of the source's data file
// `sourcePath`.
bool WroteCopyOf(const std::vector<WrittenFile>& written, const std::string& path, const std::string& sourcePath)
{
    const std::string target = filelib::PathInOneCase(path), source = filelib::PathInOneCase(sourcePath);
    for (const WrittenFile& file : written)
        if (filelib::PathInOneCase(file.path) == target && filelib::PathInOneCase(file.sourcePath) == source)
            return true;
    return false;
}

}  // namespace

CopyMoveOutcome CopyOrMoveSymbols(const NVXZenbaroutInfo& source, const std::vector<ExportSymbolInfo>& symbols,
                                  const NVXZenbaroutInfo& target, bool move)
{
    CopyMoveOutcome outcome;
    if (FolderKey(source.path) == FolderKey(target.path)) {
        outcome.error = "The source and the target are the same directory.";
        return outcome;
    }
    if (move && source.catalogId != 0) {
        outcome.error = "Symbols cannot be moved out of a directory that is linked to a catalog.";
        return outcome;
    }

    CExportDirectory sourceDir, targetDir;
    if (!OpenDirectory(sourceDir, source, outcome.error) || !OpenDirectory(targetDir, target, outcome.error)) {
        Discard(sourceDir);
        Discard(targetDir);
        return outcome;
    }
    // These formats keep no server ids, and adding an entry compares ids.
    if ((target.format == FORMAT_METASTOCK || target.format == FORMAT_HERMES) &&
        LookupDirectorySymbols(targetDir) != LOOKUP_DONE)
        outcome.notes.push_back("The data server did not give the ids of the target's symbols: an instrument the "
                                "target already holds under another symbol may have been added again.");

    // Outside MetaStock, whose new entry gets a file number no entry uses, the symbol text names
    // the data file. The target's files are named once, with the entries this run adds after
    // them: named anew for every symbol, the files of a target of thousands would cost more than
    // the copy.
    const bool textNamesFile = !IsMetaStockFormat(target.format);
    std::unordered_map<std::string, int> targetFiles;
    if (textNamesFile)
        targetFiles = targetDir.NamedDataFiles();

    std::vector<WrittenFile> written;
    for (const ExportSymbolInfo& dragged : symbols) {
        const std::string symbol = SymbolText(dragged);
        auto skip = [&](const std::string& reason) { outcome.skipped.push_back({symbol, reason}); };

        // The source's own entry names its data file (for MetaStock through its file number).
        const int at = FindEntry(sourceDir, dragged, SAME_ENTRY);
        if (at < 0) {
            skip("it is no longer in the source directory");
            continue;
        }
        const ExportSymbolInfo sourceEntry = *sourceDir.GetSymbol(at);
        // Read as the store reads every file, with its fix-ups: a file of the same layout is
        // still copied byte for byte, and another layout gets the bars every reader sees (a
        // missing open is the close, not 0).
        CExportDataFile sourceFile;
        if (!sourceFile.LoadBars(sourceDir.m_directory, &sourceEntry, sourceDir.m_format)) {
            // Copying nothing would replace the target's history with an empty one.
            skip("its price history in the source cannot be loaded: " +
                 (sourceFile.LastError().empty() ? std::string("the source's format has no readable data files")
                                                 : sourceFile.LastError()));
            continue;
        }

        bool added = false;
        std::string fileKey;   // of an entry added, where the symbol text names its data file
        if (FindEntry(targetDir, dragged, SAME_HISTORY) < 0) {
            ExportSymbolInfo entry = dragged;
            entry.interval = target.interval;
            entry.firstDate = target.startDate;
            entry.lastDate = target.startDate;
            // Where the symbol text names the data file, the weekly entry of the symbol, or ABC
            // beside abc, would lose its history to the new entry's. Only where the run wrote that
            // file from this entry's own source file (the daily and the weekly entry of a symbol
            // both dragged) do the entries share it, as they did in the source.
            if (textNamesFile) {
                fileKey = targetDir.DataFileKey(entry);
                const auto holder = targetFiles.find(fileKey);
                CExportDataFile named;
                named.MakeFileName(targetDir.m_directory, &entry, targetDir.m_format);
                if (holder != targetFiles.end() && !WroteCopyOf(written, named.m_fileName, sourceFile.m_fileName)) {
                    skip(std::string("a new entry would share the target's data file ") + named.m_fileName +
                         " with " + EntryDescription(*targetDir.GetSymbol(holder->second)));
                    continue;
                }
            }
            const int before = targetDir.GetSymbolCount();
            if (!targetDir.AddSymbol(&entry, CExportDirectory::ONE_ENTRY_PER_ID_AND_PERIOD)) {
                skip("the target does not take it: " + OrUnknown(targetDir.LastError()));
                continue;
            }
            added = targetDir.GetSymbolCount() > before;
            if (added && !fileKey.empty())
                targetFiles.emplace(fileKey, before);
        }
        const int k = FindEntry(targetDir, dragged, SAME_HISTORY);
        if (k < 0) {
            skip("the target already holds its instrument (id " + std::to_string(dragged.id) +
                 ") under another symbol");
            continue;
        }
        auto undoAdd = [&]() {
            if (!added)
                return;
            // The entry added last names its file only when no entry before it did.
            const auto named = targetFiles.find(fileKey);
            if (named != targetFiles.end() && named->second == k)
                targetFiles.erase(named);
            targetDir.RemoveSymbolAt(k);
        };

        const ExportSymbolInfo targetEntry = *targetDir.GetSymbol(k);
        CExportDataFile targetFile;
        targetFile.LoadBars(targetDir.m_directory, &targetEntry, targetDir.m_format);
        if (targetFile.LoadStatus() == DATAFILE_UNREADABLE || targetFile.m_fileName[0] == 0) {
            undoAdd();
            skip("its data file in the target cannot be read, so it is left as it is: " +
                 OrUnknown(targetFile.LastError()));
            continue;
        }
        WrittenFile file;
        file.symbol = symbol;
        file.sourceEntry = sourceEntry;
        file.sourcePath = sourceFile.m_fileName;
        file.path = targetFile.m_fileName;
        file.existed = FileExists(file.path.c_str());
        std::string readError;
        if (file.existed && !ReadWholeFile(file.path.c_str(), file.bytes, &readError)) {
            undoAdd();
            skip("its data file in the target cannot be read: " + readError);
            continue;
        }

        const PeriodeArray& bars = sourceFile.m_bars;
        const double firstDate = bars.empty() ? 0.0 : BarOleDate(bars.front());
        const double lastDate = bars.empty() ? 0.0 : BarOleDate(bars.back());
        if (!targetFile.SaveAsCopyOf(sourceFile)) {
            undoAdd();
            skip("its data file in the target cannot be written: " + OrUnknown(targetFile.LastError()));
            continue;
        }
        if (!targetFile.LastError().empty())
            outcome.notes.push_back(symbol + ": " + targetFile.LastError());

        ExportSymbolInfo* stored = targetDir.GetSymbol(k);
        stored->firstDate = firstDate;
        stored->lastDate = lastDate;
        targetDir.m_modified = 1;
        written.push_back(file);
    }

    if (written.empty()) {
        // Entries added and taken back again leave nothing to write.
        Discard(targetDir);
        Discard(sourceDir);
        return outcome;
    }
    if (!targetDir.Save()) {
        outcome.unwrittenMasters.push_back(std::string("The master of the target ") + target.path +
                                           " could not be written: " + OrUnknown(targetDir.LastError()));
        // Newest first: a symbol dragged twice was written twice.
        for (auto it = written.rbegin(); it != written.rend(); ++it) {
            const WrittenFile& file = *it;
            bool restored = file.existed ? WriteFileReplacing(file.path.c_str(), file.bytes.data(), file.bytes.size())
                                         : (DeleteFileA(file.path.c_str()) || !FileExists(file.path.c_str()));
            outcome.skipped.push_back({file.symbol, "the target's master cannot be written"});
            if (!restored)
                outcome.notes.push_back(file.symbol + ": the data file " + file.path +
                                        " could not be put back as it was before the copy");
        }
        Discard(targetDir);
        Discard(sourceDir);
        return outcome;
    }
    for (const WrittenFile& file : written)
        outcome.copied.push_back(file.symbol);

    if (!move) {
        Discard(sourceDir);
        return outcome;
    }
    // Only now that the target holds them on disk do the symbols leave the source: first from
    // its master, then their data files.
    std::vector<ExportSymbolInfo> leaving;
    for (const WrittenFile& file : written) {
        const int at = FindEntry(sourceDir, file.sourceEntry, SAME_ENTRY);
        if (at < 0)
            continue;   // dragged twice, and gone already
        leaving.push_back(*sourceDir.GetSymbol(at));
        sourceDir.RemoveSymbolAt(at);
    }
    if (!sourceDir.Save()) {
        outcome.unwrittenMasters.push_back(std::string("The master of the source ") + source.path +
                                           " could not be written: " + OrUnknown(sourceDir.LastError()));
        for (const ExportSymbolInfo& entry : leaving)
            outcome.skipped.push_back({SymbolText(entry), "it was copied, but the source's master cannot be written, "
                                                          "so it stays in the source"});
        Discard(sourceDir);
        return outcome;
    }
    // A file that an entry staying in the source names stays with it, and one that two leaving
    // entries name is deleted once (the daily and the weekly entry of one ASCII symbol name one
    // file).
    const std::vector<int> holders = sourceDir.EntriesNamingDataFilesOf(leaving);
    std::unordered_set<std::string> triedFiles;
    for (size_t k = 0; k < leaving.size(); ++k) {
        const ExportSymbolInfo& entry = leaving[k];
        const std::string symbol = SymbolText(entry);
        outcome.removed.push_back(symbol);
        CExportDataFile file;
        if (!file.MakeFileName(sourceDir.m_directory, &entry, sourceDir.m_format)) {
            outcome.notes.push_back(symbol + ": its data file in the source could not be deleted: " +
                                    OrUnknown(file.LastError()));
            continue;
        }
        if (holders[k] >= 0)
            outcome.notes.push_back(symbol + ": its data file in the source, " + file.m_fileName + ", was kept, as " +
                                    EntryDescription(*sourceDir.GetSymbol(holders[k])) + " still names it");
        else if (triedFiles.insert(filelib::PathInOneCase(file.m_fileName)).second && !file.DeleteDataFile())
            outcome.notes.push_back(symbol + ": its data file in the source could not be deleted: " +
                                    OrUnknown(file.LastError()));
    }
    return outcome;
}

std::string DescribeCopyMoveOutcome(const CopyMoveOutcome& outcome, bool move)
{
    if (!outcome.error.empty())
        return outcome.error;
    // The master first, once: the symbols below name it only by its side.
    std::string text;
    for (const std::string& master : outcome.unwrittenMasters)
        text += (text.empty() ? "" : "\r\n") + master;
    if (!outcome.skipped.empty()) {
        if (!text.empty())
            text += "\r\n\r\n";
        text += std::to_string(outcome.skipped.size()) + (outcome.skipped.size() == 1 ? " symbol was" : " symbols were") +
               (move ? " not moved:" : " not copied:");
        for (size_t i = 0; i < outcome.skipped.size() && i < kMessageLines; ++i)
            text += "\r\n" + outcome.skipped[i].symbol + ": " + outcome.skipped[i].reason;
        if (outcome.skipped.size() > kMessageLines)
            text += "\r\n... and " + std::to_string(outcome.skipped.size() - kMessageLines) + " more";
    }
    if (!outcome.notes.empty()) {
        if (!text.empty())
            text += "\r\n\r\n";
        text += "Remarks:";
        for (size_t i = 0; i < outcome.notes.size() && i < kMessageLines; ++i)
            text += "\r\n" + outcome.notes[i];
        if (outcome.notes.size() > kMessageLines)
            text += "\r\n... and " + std::to_string(outcome.notes.size() - kMessageLines) + " more";
    }
    return text;
}
