// Menu "Definition File Download" of the main dialog: the dialog with the stored names, which
// are taken back afterwards and written by the next save of the configuration.
#include "NVXZenbar/ui/DefinitionFileDlg.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "winlib/DialogSeam.h"

#include <cstring>

namespace {

// A name that does not fit the settings' field is not stored: cutting it would name another
// file at the next start.
void StoreName(char (&field)[260], const std::string& name)
{
    if (name.size() >= sizeof(field))
    {
        std::string text = "The file name is longer than 259 characters and is not stored:\r\n" + name;
        winlib::AppMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, name.data(), name.size());
}

}  // namespace

void CNVXZenbarDlg::OnDefinitionFileDownload()
{
    CDefinitionFileDownloadDlg dialog(
        [this](const char* input, const char* output) { return RunDefinitionFile(input, output); });
    dialog.m_strInput = m_Settings.inputFile;
    dialog.m_strOutput = m_Settings.outputFile;
    RunChildDialog(dialog);
    StoreName(m_Settings.inputFile, dialog.m_strInput);
    StoreName(m_Settings.outputFile, dialog.m_strOutput);
}
