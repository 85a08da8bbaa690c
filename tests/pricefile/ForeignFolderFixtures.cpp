/*
 * Builds byte images of MetaStock folders as another program leaves them, for tests to write to
 * disk and then compare with what the store saves. A master file is a header the size of one
 * record, followed by one fixed-size record per ForeignEntry (53, 192 or 150 bytes). Each record
 * starts as a string of zeros into which the Put helpers copy fields at fixed offsets. A data file
 * is a header record that counts itself, followed by records made of MBF singles. ChangedRanges
 * and ChangesOnlyWithin compare an image before and after a save, byte by byte.
 */
#include "ForeignFolderFixtures.h"

#include <cstdio>
#include <cstring>

#include "NVXZenbar/store/MbfFloat.h"

namespace {

// Copies raw bytes into a string that is already sized; the caller must keep at+n within r,
// because nothing grows it.
void Put(std::string& r, size_t at, const void* data, size_t n)
{
    std::memcpy(&r[at], data, n);
}

void PutU16(std::string& r, size_t at, int value)
{
    // Only the low 16 bits are stored, in host byte order.
    const uint16_t v = (uint16_t)value;
    Put(r, at, &v, 2);
}

void PutI32(std::string& r, size_t at, int32_t value)
{
    Put(r, at, &value, 4);
}

void PutMbf(std::string& r, size_t at, float value)
{
    uint8_t mbf[4];
    // The IEEE single is turned into the four MBF bytes that data file fields and MASTER dates
    // hold.
    IeeeToMbf(value, mbf);
    Put(r, at, mbf, 4);
}

// A text in a field of n bytes: the text, a NUL and then bytes of the other program (as left
// by an earlier, longer text), or the pad byte throughout when `pad` is given.
void PutText(std::string& r, size_t at, size_t n, const std::string& text, int pad = -1)
{
    // A text longer than the field is cut to n bytes and gets no NUL. Without pad, "ABC" in six
    // bytes becomes A, B, C, NUL, 'e', 'f', since each filler letter follows its byte's index.
    const size_t len = text.size() < n ? text.size() : n;
    std::memcpy(&r[at], text.data(), len);
    for (size_t i = len; i < n; ++i) {
        if (pad >= 0)
            r[at + i] = (char)pad;
        else
            r[at + i] = i == len ? '\0' : (char)('a' + i % 26);
    }
}

float DateValue(int32_t ymd)
{
    // 0 stays 0, meaning no date; otherwise 20050103 gives 1050103.
    return ymd == 0 ? 0.0f : (float)(ymd - 19000000);
}

int FieldMask(int fields)
{
    // Sets the low `fields` bits for 5 to 7 fields; 8 and any other count get all eight bits.
    switch (fields) {
    case 5: return 0x1F;
    case 6: return 0x3F;
    case 7: return 0x7F;
    default: return 0xFF;
    }
}

} // namespace

ForeignEntry MakeForeignEntry(int fileNumber, const char* symbol, const char* name, int32_t first, int32_t last,
                              int fields, char period, int interval)
{
    ForeignEntry e;
    e.fileNumber = fileNumber;
    e.symbol = symbol;
    e.name = name;
    e.first = first;
    e.last = last;
    e.fields = fields;
    e.period = period;
    e.interval = interval;
    return e;
}

float MsDate(int year, int month, int day)
{
    return (float)((year - 1900) * 10000 + month * 100 + day);
}

std::string ForeignMasterRecord(const ForeignEntry& e)
{
    std::string r(53, '\0');
    // Only the low byte of the file number fits here, so numbers above 255 wrap.
    r[0] = (char)e.fileNumber;
    r[1] = 0x65;
    r[2] = 0x00;
    r[3] = 0x1C;
    r[4] = (char)e.fields;
    r[5] = 0x03;  // bytes the other program keeps where our template holds zeros
    r[6] = 0x01;
    // Name and symbol are padded with spaces here, unlike the EMASTER and XMASTER texts.
    PutText(r, 7, 16, e.name, ' ');
    r[23] = 0x02;
    PutMbf(r, 25, DateValue(e.first));
    PutMbf(r, 29, DateValue(e.last));
    r[33] = e.period;
    r[34] = (char)e.interval;
    r[35] = 0x7E;
    PutText(r, 36, 16, e.symbol, ' ');
    r[52] = 0x44;
    return r;
}

std::string ForeignEMasterRecord(const ForeignEntry& e)
{
    std::string r(192, '\0');
    r[0] = '6';
    r[1] = '6';
    r[2] = (char)e.fileNumber;
    r[6] = (char)e.fields;
    r[7] = 0x7F;
    r[9] = ' ';
    PutText(r, 11, 14, e.symbol, 0);
    PutText(r, 32, 16, e.name);
    r[60] = e.period;
    // Dates are stored as IEEE singles here rather than MBF, and the full yyyymmdd also goes in as
    // an integer at byte 126.
    const float first = DateValue(e.first), last = DateValue(e.last);
    Put(r, 64, &first, 4);
    Put(r, 72, &last, 4);
    PutI32(r, 126, e.first);
    PutText(r, 139, 45, e.name);
    r[186] = 0x11;
    return r;
}

std::string ForeignXMasterRecord(const ForeignEntry& e)
{
    std::string r(150, '\0');
    r[0] = 0x01;
    PutText(r, 1, 15, e.symbol, 0);
    // The symbol is padded with zeros; if it is shorter than 8 characters, byte 9 becomes a space
    // instead.
    if (e.symbol.size() < 8)
        r[9] = ' ';
    PutText(r, 16, 45, e.name);
    r[62] = e.period;
    r[63] = (char)e.interval;
    PutU16(r, 65, e.fileNumber);
    r[70] = (char)FieldMask(e.fields);
    const uint8_t t80[8] = {0xA8, 0x55, 0x31, 0x01, 0xA8, 0x55, 0x41, 0x00};
    Put(r, 80, t80, 8);
    r[92] = 0x09;
    // With placeholderFirstDate, byte 104 gets 19000101 while byte 108 keeps the real first date.
    PutI32(r, 104, e.placeholderFirstDate ? 19000101 : e.first);
    PutI32(r, 108, e.first);
    PutI32(r, 116, e.last);
    r[125] = 0x33;
    return r;
}

std::string ForeignMasterFile(const std::vector<ForeignEntry>& entries, int secondCount)
{
    std::string h(53, '\0');
    // The first count is the number of records; the second is taken from the caller as given and
    // may exceed it.
    PutU16(h, 0, (int)entries.size());
    PutU16(h, 2, secondCount);
    for (size_t i = 4; i < 53; i += 7)
        h[i] = 0x5A;
    for (const ForeignEntry& e : entries)
        h += ForeignMasterRecord(e);
    return h;
}

std::string ForeignEMasterFile(const std::vector<ForeignEntry>& entries, int secondCount)
{
    std::string h(192, '\0');
    PutU16(h, 0, (int)entries.size());
    PutU16(h, 2, secondCount);
    for (size_t i = 5; i < 192; i += 11)
        h[i] = 0x3C;
    for (const ForeignEntry& e : entries)
        h += ForeignEMasterRecord(e);
    return h;
}

std::string ForeignXMasterFile(const std::vector<ForeignEntry>& entries)
{
    std::string h(150, '\0');
    const uint8_t signature[6] = {0x5D, 0xFE, 0x58, 0x4D, 0x8B, 0x02};
    Put(h, 0, signature, 6);
    h[7] = 0x21;
    PutU16(h, 10, (int)entries.size());
    h[12] = 0x4B;
    // Where other programs keep the next file number rather than the count.
    int next = 256;
    // The stored number is at least 256 and one above the highest file number, so {300} gives 301.
    for (const ForeignEntry& e : entries)
        next = e.fileNumber + 1 > next ? e.fileNumber + 1 : next;
    PutU16(h, 14, next);
    for (size_t i = 16; i < 150; i += 13)
        h[i] = 0x77;
    for (const ForeignEntry& e : entries)
        h += ForeignXMasterRecord(e);
    return h;
}

std::string MsRecord(int fields, const std::vector<float>& values)
{
    std::string r(4 * (size_t)fields, '\0');
    // Values beyond `fields` are dropped, and missing ones stay as zero bytes.
    for (size_t i = 0; i < values.size() && i < (size_t)fields; ++i)
        PutMbf(r, 4 * i, values[i]);
    return r;
}

std::string MsDataFile(int fields, const std::vector<std::string>& records)
{
    std::string h(4 * (size_t)fields, '\0');
    // The count includes the header record itself, so two records give 3.
    PutU16(h, 2, (int)records.size() + 1);
    h[h.size() - 1] = 0x01;
    for (const std::string& r : records)
        h += r;
    return h;
}

std::string ChangedRanges(const std::string& before, const std::string& after)
{
    std::string out;
    const size_t n = before.size() > after.size() ? before.size() : after.size();
    size_t i = 0;
    while (i < n) {
        // Past the end of the shorter image, every byte counts as differing.
        const bool differs = i >= before.size() || i >= after.size() || before[i] != after[i];
        if (!differs) {
            ++i;
            continue;
        }
        size_t j = i;
        // Ranges are inclusive: "abcd" against "aXcdEF" gives "1-1 4-5".
        while (j + 1 < n && (j + 1 >= before.size() || j + 1 >= after.size() || before[j + 1] != after[j + 1]))
            ++j;
        char text[48];
        std::snprintf(text, sizeof(text), "%s%u-%u", out.empty() ? "" : " ", (unsigned)i, (unsigned)j);
        out += text;
        i = j + 1;
    }
    return out;
}

bool ChangesOnlyWithin(const std::string& before, const std::string& after,
                       const std::vector<std::pair<size_t, size_t>>& allowed, std::string* detail)
{
    const size_t n = before.size() > after.size() ? before.size() : after.size();
    for (size_t i = 0; i < n; ++i) {
        const bool differs = i >= before.size() || i >= after.size() || before[i] != after[i];
        if (!differs)
            continue;
        bool inside = false;
        // Allowed ranges are half-open, from first up to first+length. The check stops at the
        // first byte outside them, and only then fills detail, when one is given.
        for (const auto& range : allowed)
            inside = inside || (i >= range.first && i < range.first + range.second);
        if (!inside) {
            if (detail)
                *detail = "byte " + std::to_string(i) + " changed; all changes: " + ChangedRanges(before, after);
            return false;
        }
    }
    return true;
}
