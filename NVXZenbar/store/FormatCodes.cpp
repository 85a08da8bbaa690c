/*
 * Maps each format code to its display name, lists the codes and intervals the selectors offer,
 * and sorts codes into the master kinds the store opens. FormatHasMaster builds on the MetaStock
 * and ASCII tests, so a code added to either test becomes openable too.
 */
#include "NVXZenbar/store/FormatCodes.h"

// Indexed by format code, so the order must follow the enum; codes 13 and 14 share the name
// "Ascii:".
const char* const g_FormatNames[FORMAT_NAME_COUNT] = {
    "Savant Technical Investor",
    "Market Maker",
    "KoersStrateeg",
    "Compu Trac",
    "MetaStock",
    "Ascii: Comma Delimited",
    "Jaad Koersbase II",
    "The Option Trader",
    "TopVest",
    "Ascii: Tab Delimited",
    "Ascii: Excel Format (YY-MM-DD 0,00)",
    "Ascii: Excel Format (YY/MM/DD 0.00)",
    "Vision",
    "Ascii:",
    "Ascii:",
    "Ascii: Comma Delimited (YYYYMMDD)",
    "Vision 2000",
    "Hermes",
    "Mabel: through definition file download only",
    "Davi-Effect Import-file: through file/definition file download only",
    "Metastock intra day",
    "Ascii: Comma Delimited Intraday",
    "Hermes intra-day: .KBT files",
};

const int g_FormatSelectorCodes[FORMAT_SELECTOR_COUNT] = {5, 15, 11, 10, 9, 4, 17};

const int g_IntervalChoices[INTERVAL_CHOICE_COUNT] = {1, 2, 3, 5, 10, 12, 15, 30, 60, 120};

const char* GetFormatName(int format)
{
    // Also covers FORMAT_NONE (50) and FORMAT_NOT_FOUND (100), which both get "".
    if (format < 0 || format >= FORMAT_NAME_COUNT)
        return "";
    return g_FormatNames[format];
}

bool IsMetaStockFormat(int format)
{
    return format == FORMAT_METASTOCK || format == FORMAT_METASTOCK_INTRADAY;
}

bool IsAsciiMasterFormat(int format)
{
    switch (format) {
    case FORMAT_ASCII_COMMA:
    case FORMAT_ASCII_TAB:
    case FORMAT_ASCII_EXCEL_DASH:
    case FORMAT_ASCII_EXCEL_SLASH:
    case FORMAT_ASCII_13:
    case FORMAT_ASCII_14:
    case FORMAT_ASCII_COMMA_YYYYMMDD:
    case FORMAT_ASCII_COMMA_INTRADAY:
        return true;
    default:
        return false;
    }
}

bool FormatHasMaster(int format)
{
    // Hermes (17) is the one code here outside both master kinds; Hermes KBT (22) is not openable.
    return IsMetaStockFormat(format) || IsAsciiMasterFormat(format) || format == FORMAT_HERMES;
}

bool IsIntradayFormat(int format)
{
    return format == FORMAT_METASTOCK_INTRADAY || format == FORMAT_ASCII_COMMA_INTRADAY;
}
