// Requests of type Search (2): symbol search (121), symbol lookup (131), code translation
// (130), definition-file exchange (200).
#pragma once

#include <cstdint>
#include <unordered_map>

#include "NVXZenbar/net/ServerRequest.h"

struct KURSSYMBOL;

class CSearchRequest : public CServerRequest
{
public:
    CSearchRequest() : CServerRequest(RequestType::Search) {}

    // The bodies of the search commands; each is defined next to its operation (search and
    // lookup, code translation, definition-file exchange), not in the transport.
    int SendSearch(int searchType, int16_t securityType, int16_t exchange, const char* text);
    int GetSearchStatusText(char* text);   // buffer of 200
    int SendIdList(const std::unordered_map<int32_t, int32_t>& sinCodes);
    int ReadRecord(KURSSYMBOL& record, int32_t& sinCode);
    int ExchangeFile(const char* inputFile, const char* outputFile);
};
