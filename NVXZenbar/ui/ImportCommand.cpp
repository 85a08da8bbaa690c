// Menu "Import from Vantrel ..." of the main dialog: the import of the earlier edition runs with
// this dialog as its host, which chooses the folder, names the configuration folder, and stores
// and shows the configuration the import has added to.
#include "NVXZenbar/import/ImportHost.h"
#include "NVXZenbar/import/VantrelImport.h"
#include "NVXZenbar/ui/FolderBrowser.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "NVXZenbar/resource.h"

void CNVXZenbarDlg::OnImport()
{
    // A local class of a member function sees the dialog's private members.
    class CMainDialogImportHost : public CImportHost
    {
    public:
        explicit CMainDialogImportHost(CNVXZenbarDlg& dialog) : m_dialog(dialog) {}

        std::vector<NVXZenbaroutInfo>& ExportDirectories() override { return m_dialog.m_Directories; }
        std::vector<CNVXDirListInfo*>& DirLists() override { return m_dialog.m_Lists; }
        const UserSettings& Settings() const override { return m_dialog.m_Settings; }

        bool ChooseFolder(const std::string& initialFolder, const std::string& title,
                          std::string& folder) override
        {
            CFolderBrowser browser;
            if (!browser.BrowseForFolder(&m_dialog, initialFolder, title))
                return false;
            folder = browser.GetPath();
            return true;
        }

        bool ConfigFolder(std::string& folder) override
        {
            if (!m_dialog.m_bConfigFolderFound)
                m_dialog.m_bConfigFolderFound = m_dialog.m_Config.LocateFolder();
            if (!m_dialog.m_bConfigFolderFound)
                return false;
            folder = m_dialog.m_Config.Folder();
            return true;
        }

        void StoreAndRefresh() override
        {
            m_dialog.StoreConfig();
            m_dialog.FillListCombo();
            m_dialog.FillFormatCombo();
            m_dialog.RefillDirList();
            // Imported directories can be updated at once, as after start-up with directories.
            if (!m_dialog.m_Directories.empty())
                m_dialog.EnableCommand(IDC_MAIN_UPDATE_LIST, TRUE);
        }

    private:
        CNVXZenbarDlg& m_dialog;
    };

    // The folder chooser and the message boxes run loops of their own: commands posted meanwhile
    // (the account dialog, the command-line run) wait until the import has ended, as they do
    // for this window's other dialogs.
    struct ChildDialogScope
    {
        explicit ChildDialogScope(CNVXZenbarDlg& dialog) : m_dialog(dialog) { ++m_dialog.m_nChildDialogs; }
        ~ChildDialogScope()
        {
            --m_dialog.m_nChildDialogs;
            m_dialog.ReplayDeferredCommands();
        }
        CNVXZenbarDlg& m_dialog;
    };

    CMainDialogImportHost host(*this);
    ChildDialogScope scope(*this);
    CVantrelImport import(host);
    import.Run();
}
