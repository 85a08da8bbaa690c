// Format codes of export directories: which master lists the symbols and which file layout
// each symbol's price data uses. The codes are stored in the user's configuration and in
// nvxexp.mas, so their values never change.
#pragma once

#include <cstdint>

enum ExportFormat : int32_t {
    FORMAT_SAVANT = 0,
    FORMAT_MARKET_MAKER = 1,
    FORMAT_KOERSSTRATEEG = 2,
    FORMAT_COMPU_TRAC = 3,
    FORMAT_METASTOCK = 4,
    FORMAT_ASCII_COMMA = 5,
    FORMAT_JAAD_KOERSBASE = 6,
    FORMAT_OPTION_TRADER = 7,
    FORMAT_TOPVEST = 8,
    FORMAT_ASCII_TAB = 9,
    FORMAT_ASCII_EXCEL_DASH = 10,
    FORMAT_ASCII_EXCEL_SLASH = 11,
    FORMAT_VISION = 12,
    FORMAT_ASCII_13 = 13,
    FORMAT_ASCII_14 = 14,
    FORMAT_ASCII_COMMA_YYYYMMDD = 15,
    FORMAT_VISION_2000 = 16,
    FORMAT_HERMES = 17,
    FORMAT_MABEL = 18,
    FORMAT_DAVI_EFFECT = 19,
    FORMAT_METASTOCK_INTRADAY = 20,
    FORMAT_ASCII_COMMA_INTRADAY = 21,
    FORMAT_HERMES_KBT = 22,

    // Not formats: the initial value of data-file objects and lists, and the answer of
    // format detection for a folder that holds no master.
    FORMAT_NONE = 50,
    FORMAT_NOT_FOUND = 100,
};

// Number of entries in the name table (codes 0..22).
constexpr int FORMAT_NAME_COUNT = 23;

// Display names indexed by format code.
extern const char* const g_FormatNames[FORMAT_NAME_COUNT];

// Display name of a code, or "" for a code outside 0..22.
const char* GetFormatName(int format);

// The codes the format selectors offer, in their order.
constexpr int FORMAT_SELECTOR_COUNT = 7;
extern const int g_FormatSelectorCodes[FORMAT_SELECTOR_COUNT];

// The intraday intervals (minutes) the directory editor offers, in their order, and the default.
constexpr int INTERVAL_CHOICE_COUNT = 10;
extern const int g_IntervalChoices[INTERVAL_CHOICE_COUNT];
constexpr int DEFAULT_INTERVAL = 10;

// Most symbols a MetaStock directory can hold (file numbers 1..5745).
constexpr int MAX_METASTOCK_SYMBOLS = 5745;

// Formats whose symbols are listed in MASTER, EMASTER and XMASTER (4, 20).
bool IsMetaStockFormat(int format);
// Formats whose symbols are listed in nvxexp.mas (5, 9, 10, 11, 13, 14, 15, 21).
bool IsAsciiMasterFormat(int format);
// Formats that can be opened at all: a master of either kind, or format 17.
bool FormatHasMaster(int format);
// Formats whose updates ask the data server for intraday bars (20, 21).
bool IsIntradayFormat(int format);
