#include "NVXZenbar/import/SinCodeTranslation.h"

#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/net/KursSymbol.h"
#include "NVXZenbar/net/SearchRequest.h"
#include "NVXZenbar/net/WinSocket.h"

bool TranslateSinCodes(SinCodeMap& sinCodes, int32_t accountSession, std::string& error)
{
    CWinSocket socket;
    CSearchRequest request;
    // There is no cancel: the flag stays set for the whole exchange.
    RunningFlag running{1};
    bool complete = false;
    try
    {
        request.Open(&socket, &running);
        request.writeHeader(Command::SinCodeLookup, accountSession);
        request.SendIdList(sinCodes);
        // The first answer block holds the number of records; the records follow it.
        request.readBlock();
        while (request.IsRunning() && request.readBlock())
        {
            KURSSYMBOL record;
            InitKursSymbol(&record);
            int32_t sinCode = 0;
            while (request.IsRunning() && request.ReadRecord(record, sinCode))
            {
                auto found = sinCodes.find(sinCode);
                if (found != sinCodes.end())
                    found->second = record.sym.id;
            }
        }
        complete = true;
    }
    catch (CIOException* e)
    {
        error = e->GetText();
        FreeIOException(e);
    }
    request.Close();
    return complete;
}
