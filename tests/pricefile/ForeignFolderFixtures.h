// Writers of folders as other programs leave them: MetaStock masters with bytes after the NUL of
// their texts, template bytes of their own, XMASTER first-date placeholders, short or stale
// companion files, long symbols and intraday entries; MetaStock data files with open interest,
// fractional volumes, zero and negative prices, bars before 1970 and records whose date does not
// decode; ASCII files with a column-header line and more decimals than ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One symbol of a foreign master.
struct ForeignEntry {
    int fileNumber = 1;
    std::string symbol;        // may be longer than 8 characters (then it fills further bytes)
    std::string name;
    char period = 'D';
    int interval = 0;
    int fields = 7;
    int32_t first = 0;         // yyyymmdd, 0 for none
    int32_t last = 0;
    // XMASTER: 19000101 at byte 104 and the first date at byte 108, as real folders hold them.
    bool placeholderFirstDate = false;
};

ForeignEntry MakeForeignEntry(int fileNumber, const char* symbol, const char* name, int32_t first, int32_t last,
                              int fields = 7, char period = 'D', int interval = 0);

// Records of 53, 192 and 150 bytes. Texts carry bytes after their NUL, and the template bytes
// differ from ours where other programs put something there.
std::string ForeignMasterRecord(const ForeignEntry& e);
std::string ForeignEMasterRecord(const ForeignEntry& e);
std::string ForeignXMasterRecord(const ForeignEntry& e);

// Whole files: a header (with the count and, for MASTER and EMASTER, a second count, and bytes
// of the other program further on) followed by the records.
std::string ForeignMasterFile(const std::vector<ForeignEntry>& entries, int secondCount);
std::string ForeignEMasterFile(const std::vector<ForeignEntry>& entries, int secondCount);
std::string ForeignXMasterFile(const std::vector<ForeignEntry>& entries);

// A data file record of `fields` MBF singles from the values given (missing ones 0), and the raw
// form for fields that hold something else than a number (a date that does not decode).
std::string MsRecord(int fields, const std::vector<float>& values);
// The whole data file: a header record counting the records, with a byte of the other program
// at its end, and the records.
std::string MsDataFile(int fields, const std::vector<std::string>& records);

// MetaStock date value of a calendar date (yyyymmdd - 19000000).
float MsDate(int year, int month, int day);

// Offsets of the bytes in which two images differ (a longer `after` counts from where `before`
// ends), as ranges "a-b"; empty when they are the same.
std::string ChangedRanges(const std::string& before, const std::string& after);
// Whether every difference lies inside the given ranges (pairs of first offset, length).
bool ChangesOnlyWithin(const std::string& before, const std::string& after,
                       const std::vector<std::pair<size_t, size_t>>& allowed, std::string* detail = nullptr);
