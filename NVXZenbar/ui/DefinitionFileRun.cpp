// The definition-file run of the main dialog: the account check, then command 200 on a
// connection of its own, which sends the input file unchanged and writes the server's answer
// to the output file. Called by the definition-file dialog and by the windowless
// "-definitionfile" command line.
#include "NVXZenbar/ui/DefinitionFileRun.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"

#include "NVXZenbar/net/ClientInfo.h"
#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/net/SearchRequest.h"
#include "NVXZenbar/net/WinSocket.h"

namespace {

std::string g_lastError;

}  // namespace

const std::string& LastDefinitionFileError()
{
    return g_lastError;
}

int CNVXZenbarDlg::RunDefinitionFile(const char* inputFile, const char* outputFile)
{
    g_lastError.clear();
    // Without a window the configuration has not been loaded: the windowless run reads it
    // here, the dialog's run never twice.
    if (!m_hWnd && (m_Settings.account[0] == 0 || m_Settings.password[0] == 0))
        LoadConfig();
    if (m_Settings.account[0] == 0 || m_Settings.password[0] == 0)
    {
        g_lastError = "Definition-file download: no account or password is stored.";
        return 0;
    }

    std::string checkError;
    int session = CheckAccount(m_Settings.account, m_Settings.password, &checkError);
    if (session == CHECKACCOUNT_NO_WINSOCK || session == CHECKACCOUNT_TRANSPORT)
    {
        // No answer is no refusal: the account may be fine.
        g_lastError = "Definition-file download: the account check failed: " + checkError;
        return 0;
    }
    if (session <= 0)
    {
        g_lastError = "Definition-file download: the data server refused the account (result " +
                      std::to_string(session) + ").";
        return 0;
    }

    CWinSocket socket;
    CSearchRequest request;
    RunningFlag running{1};
    int exchanged = 0;
    try
    {
        request.Open(&socket, &running);
        request.writeHeader(Command::DefinitionFile, session);
        exchanged = request.ExchangeFile(inputFile, outputFile);
        request.Close();
    }
    catch (CIOException* e)
    {
        g_lastError = std::string("Definition-file download failed: ") + e->GetText();
        FreeIOException(e);
        request.Close();
        socket.Close();
        return 0;
    }
    socket.Close();
    // A file that could not be opened means nothing was exchanged: that is no success.
    if (!exchanged)
    {
        g_lastError = std::string("Definition-file download: the input file \"") + inputFile +
                      "\" cannot be read or the output file \"" + outputFile +
                      "\" cannot be created.";
        return 0;
    }
    return 1;
}
