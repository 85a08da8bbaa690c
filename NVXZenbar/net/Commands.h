// Request types (header byte 2) and commands (header byte 3) of the data-server protocol.
//
//   Code  Command            Request class    Session
//   63    Login              CUserRequest     0
//   55    CheckAccount       CUserRequest     0
//   43    ClientInfo         CUserRequest     0
//   3     KatalogStructure   CKatalogRequest  log-on session
//   11    KatalogContent     CKatalogRequest  log-on or account session
//   121   SymbolSearch       CSearchRequest   log-on session
//   131   SymbolLookup       CSearchRequest   log-on session
//   130   SinCodeLookup      CSearchRequest   account session
//   200   DefinitionFile     CSearchRequest   account session
//   4     ChartDaily         CChartRequest    account session
//   7     ChartIntraday      CChartRequest    account session
#pragma once

#include <cstdint>

enum class RequestType : uint8_t
{
    User = 1,
    Search = 2,
    Katalog = 3,
    Chart = 9,
};

enum class Command : uint8_t
{
    KatalogStructure = 3,
    ChartDaily = 4,
    ChartIntraday = 7,
    KatalogContent = 11,
    ClientInfo = 43,
    CheckAccount = 55,
    Login = 63,
    SymbolSearch = 121,
    SinCodeLookup = 130,
    SymbolLookup = 131,
    DefinitionFile = 200,
};
