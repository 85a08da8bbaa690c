// Symbol entries and the MetaStock master records they come from: decoding a record (and its
// EMASTER partner) into an entry, pairing EMASTER records with MASTER records, and rebuilding
// only those fields of a record that the entry changed, so that every other byte of a master
// written by another program stays as it was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "NVXZenbar/store/ExportSymbolInfo.h"

// The entry values that the master records carry and a save may write.
enum MasterFieldMask : unsigned {
    MASTERFIELD_SYMBOL = 1u << 0,
    MASTERFIELD_NAME = 1u << 1,
    MASTERFIELD_FIELD_COUNT = 1u << 2,
    MASTERFIELD_FILE_NUMBER = 1u << 3,
    MASTERFIELD_FIRST_DATE = 1u << 4,
    MASTERFIELD_LAST_DATE = 1u << 5,
    // The period letter and, for an intraday entry, its interval (the time base).
    MASTERFIELD_PERIOD = 1u << 6,
    MASTERFIELD_ALL = (1u << 7) - 1,
};

// The placeholder some programs keep in the first of XMASTER's two first-date fields.
constexpr int32_t XMASTER_FIRST_DATE_PLACEHOLDER = 19000101;

// The whole symbol texts of the records: up to the first NUL, trailing blanks removed. MASTER
// holds a symbol in bytes 36..51, EMASTER in 11..31, XMASTER in 1..15; the table keeps 8
// characters of them.
std::string MasterRecordSymbol(const uint8_t* record);
std::string EMasterRecordSymbol(const uint8_t* record);
std::string XMasterRecordSymbol(const uint8_t* record);

// What a MASTER record, or an EMASTER record standing in for a lost one, says of its symbol:
// read the same way from either, so that the entry of a record that came back from EMASTER is
// the entry its MASTER record gives.
struct MasterRecordValues {
    std::string symbol;          // the whole text (MasterRecordSymbol, EMasterRecordSymbol)
    std::string name;            // the long name when there is one, else the 16-byte name; trimmed
    char period = 'D';           // the letter as stored
    uint8_t interval = 0;
    int fieldCount = 0;
    int fileNumber = 0;
    int32_t firstYmd = 0;        // yyyymmdd; 0 for none
    int32_t lastYmd = 0;
    bool datesDecode = true;     // every date stored (not zero) names a day of 1900..2099
};

// The values of a MASTER record; the long name from its EMASTER partner when one is given.
MasterRecordValues ReadMasterRecordValues(const uint8_t* masterRecord, const uint8_t* emasterPartner);
// The values of an EMASTER record alone (names from bytes 139..183, else 32..47; dates from the
// two IEEE singles at 64 and 72).
MasterRecordValues ReadEMasterRecordValues(const uint8_t* emasterRecord);

// Why the values break a rule that readers of a MASTER record hold it to (a field count of 5 to
// 8, a known period letter, a file number of 1..255, a symbol of printable characters, dates that
// decode); empty when they keep every one.
std::string MasterRecordFault(const MasterRecordValues& values);
// Whether a symbol text is one a reader shows: not empty, of printable characters only.
bool IsPrintableSymbol(const std::string& symbol);

// Sets symbol, name, period, interval, field count, file number, first and last date and the
// kept-as-is mark from the values.
void TakeMasterRecordValues(ExportSymbolInfo& entry, const MasterRecordValues& values);

// TakeMasterRecordValues of the entry's MASTER image (names from its EMASTER image when
// emasterRead is set and it holds a long name).
void DecodeMasterEntry(ExportSymbolInfo& entry);
// The same from the entry's XMASTER image. The first date is read from byte 108 when byte 104
// holds the placeholder 19000101 or no valid date.
void DecodeXMasterEntry(ExportSymbolInfo& entry);

// Whether the entry came from a record of its master (as opposed to one added since).
bool HasMasterRecord(const ExportSymbolInfo& entry);

// The fields whose values differ between the entry and what its record images hold;
// MASTERFIELD_ALL for an entry that has no record yet. Dates count as changed only when they
// are stored differently, so a date the records cannot hold is never written over.
unsigned ChangedMasterFields(const ExportSymbolInfo& entry);

// The date fields of the entry's EMASTER image that do not hold the entry's dates (as MASTER
// holds them): a set left mixed by a kill between the replacements of MASTER and EMASTER has
// EMASTER records with the dates of the save before.
unsigned StaleEMasterFields(const ExportSymbolInfo& entry);

// Rebuilds the given fields of the entry's record images; every other byte stays as it is.
void BuildMasterRecords(ExportSymbolInfo& entry, unsigned fields);

// The EMASTER partner of each MASTER record (records without their header, back to back): the
// index of the EMASTER record with the same file number and symbol text, or -1. A record at the
// same position is preferred; no EMASTER record serves two MASTER records.
std::vector<int> PairEMasterRecords(const uint8_t* master, size_t masterCount, const uint8_t* emaster,
                                    size_t emasterCount);

// yyyymmdd of an OLE date in the years the data files hold, 1900..2099; 0 for none.
int32_t OleToYmdValue(double date);
// OLE date (midnight) of a yyyymmdd value (or a MetaStock date value yyyymmdd - 19000000) in
// 1900..2099; 0.0 for none.
double YmdValueToOle(int32_t value);
