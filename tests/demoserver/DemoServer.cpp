// zelkdemoserver: the fake data server running on its own, for demonstrations of the client
// without a real data server. It serves the demo accounts ("1000" / "DEMO"), the reference
// data, the catalogs and deterministic synthetic price history, and answers definition-file
// requests with a header line and the file as it came. It listens on 127.0.0.1 only.
//
//   zelkdemoserver <port> [<seconds>]
//
// Port 0 picks a free port. The server prints the port it listens on and runs until it is
// ended, or for the given number of seconds.
#include "fakeserver/FakeServer.h"
#include "fakeserver/handlers/AccountHandlers.h"
#include "fakeserver/handlers/CatalogStructureHandler.h"
#include "fakeserver/handlers/DefinitionFileHandler.h"
#include "fakeserver/handlers/DemoReferenceData.h"
#include "fakeserver/handlers/HistoryHandlers.h"
#include "fakeserver/handlers/LoginHandler.h"
#include "fakeserver/handlers/SearchHandlers.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Every catalog of the demo reference data lists its member instruments.
void FillCatalogs(synth::HistoryScript& script)
{
    const fake::DemoReference& data = fake::DemoReferenceData();
    for (const fake::DemoCatalog& catalog : data.catalogs)
    {
        std::vector<synth::Instrument>& members = script.catalogs[catalog.id];
        for (uint32_t id : catalog.members)
        {
            synth::Instrument instrument;
            instrument.id = (int32_t)id;
            for (const fake::Instrument& known : data.instruments)
                if (known.id == id)
                {
                    instrument.symbol = known.symbol;
                    instrument.name = known.name;
                }
            members.push_back(instrument);
        }
    }
}

bool ParseNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && end != text && *end == 0 && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv)
{
    long port = 0;
    long seconds = 0;
    if (argc < 2 || argc > 3 || !ParseNumber(argv[1], 0, 65535, port) ||
        (argc == 3 && !ParseNumber(argv[2], 1, 24L * 3600, seconds)))
    {
        std::fprintf(stderr, "usage: zelkdemoserver <port> [<seconds>]\n");
        return 2;
    }

    fake::FakeServer server;
    auto login = std::make_shared<fake::LoginScript>();
    auto account = std::make_shared<fake::AccountScript>();
    auto clientInfo = std::make_shared<fake::ClientInfoScript>();
    auto catalogs = std::make_shared<fake::CatalogStructureScript>();
    auto history = std::make_shared<synth::HistoryScript>();
    FillCatalogs(*history);
    fake::RegisterLoginHandler(server, login);
    fake::RegisterAccountHandler(server, account);
    fake::RegisterClientInfoHandler(server, clientInfo);
    fake::RegisterCatalogStructureHandler(server, catalogs);
    synth::RegisterHistoryHandlers(server, history);
    fake::RegisterSymbolSearchHandler(server, std::make_shared<fake::SymbolSearchScript>());
    fake::RegisterSymbolLookupHandler(server, std::make_shared<fake::SymbolLookupScript>());
    fake::RegisterSinCodeLookupHandler(server, std::make_shared<fake::SinCodeLookupScript>());
    fake::RegisterDefinitionFileHandler(server, std::make_shared<fake::DefinitionFileScript>());

    if (!server.Start((uint16_t)port))
    {
        std::fprintf(stderr, "zelkdemoserver: cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    std::printf("zelkdemoserver listening on 127.0.0.1:%u\n", (unsigned)server.Port());
    std::fflush(stdout);

    if (seconds > 0)
        ::Sleep((DWORD)seconds * 1000);
    else
        for (;;)
            ::Sleep(60000);
    server.Stop();
    return 0;
}
