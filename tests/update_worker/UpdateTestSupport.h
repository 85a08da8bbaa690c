// Helpers of the update-run tests: a fake data server with the history handlers, account
// check and symbol lookup; export directories in a temporary folder (support/TestFolder.h);
// the bars a file must hold.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakeserver/FakeServer.h"
#include "fakeserver/handlers/HistoryHandlers.h"
#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/store/Periode.h"
#include "NVXZenbar/update/CatalogSync.h"
#include "NVXZenbar/update/UpdateProgress.h"
#include "support/TestFolder.h"

// Records what a run reports.
class RecordingProgress : public IUpdateProgress
{
public:
    void SetStatusText(const char* text) override { texts.push_back(text); }
    void SetProgressRange(int upper) override { range = upper; }
    void SetProgressPos(int pos) override
    {
        positions.push_back(pos);
        if (pos > maxPos)
            maxPos = pos;
    }
    bool Saw(const std::string& text) const;

    std::vector<std::string> texts;
    std::vector<int> positions;
    int range = -1;
    int maxPos = -1;
};

// The fake data server of these tests: history handlers (11, 4, 7) with a script, an
// account check (55) answering `session`, and a symbol lookup (131) that knows the symbols
// "Z<id>". The client's host and port point at it while it lives. Whatever the handlers
// found against the protocol fails the test when the server ends.
class UpdateServer
{
public:
    UpdateServer();
    ~UpdateServer();

    fake::FakeServer server;
    std::shared_ptr<synth::HistoryScript> script;
    int session = 4711;          // the account check's answer
    int lookupRequests = 0;
    bool lookupFails = false;    // the lookup's connection closes before any answer
    int lookupEndStatus = 0;     // not 0: the lookup's answer ends with this status and no record
};

// Catalog instruments with ids first .. first + count - 1.
std::vector<synth::Instrument> Instruments(int first, int count);
// A record of a received catalog list, as the synchronisation takes it: the symbol "Z<id>"
// unless another is given.
CatalogInstrument CatalogRecord(int32_t id, const char* symbol = nullptr);

// Shortens the wait-byte limit of every request while it lives; the product's limit comes back
// when it goes, also when a failed assertion ends the test early.
class ScopedWaitByteLimit
{
public:
    explicit ScopedWaitByteLimit(int milliseconds);
    ~ScopedWaitByteLimit();
    ScopedWaitByteLimit(const ScopedWaitByteLimit&) = delete;
    ScopedWaitByteLimit& operator=(const ScopedWaitByteLimit&) = delete;
};

// A new, empty export directory of a format on disk, and its configuration entry.
NVXZenbaroutInfo MakeDirectory(const std::string& folder, int format, double startDate,
                               int catalogId, int interval = 10);

// The OLE date of a day number.
double OleOf(int dayNumber);

// The bars a daily file must hold for instrument id from firstDay to lastDay: what the
// server sends, with the fix-ups the client and the store apply.
PeriodeArray ExpectedDaily(int id, int firstDay, int lastDay);
// The same for intraday bars as read back from an ASCII file.
PeriodeArray ExpectedIntraday(int id, int interval, int firstDay, int lastDay);

// The bars stored for the entry with that server id in the directory (empty when missing).
PeriodeArray StoredBars(const NVXZenbaroutInfo& dir, int id);

// Compares bars (prices to half a thousandth, as the ASCII files keep three decimals).
::testing::AssertionResult SameBars(const PeriodeArray& expected, const PeriodeArray& actual);

// The server id of an entry; MetaStock masters keep no id, so it is taken from the symbol
// text "Z<id>" there.
int IdOf(const ExportSymbolInfo& e);

// Symbols and ids of a directory as its master lists them.
std::vector<int> DirectoryIds(const NVXZenbaroutInfo& dir);
