// Requests of type Chart (9): daily (4) and intraday (7) history. The answers arrive in NK
// blocks whose tag is the number of decimals of their delta-coded bars.
#pragma once

#include "NVXZenbar/net/ServerRequest.h"

class CChartRequest : public CServerRequest
{
public:
    CChartRequest() : CServerRequest(RequestType::Chart) {}
};
