// CImportHost: what the import needs of the application around it: the configuration it adds
// to, the folder chooser, the configuration folder, and storing and showing the result. The
// main dialog is the host of the program; tests bring their own.
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/config/NVXDirListInfo.h"
#include "NVXZenbar/config/UserSettings.h"

#include <string>
#include <vector>

class CImportHost
{
public:
    virtual ~CImportHost() = default;

    // The export-directory table and the lists; the import appends to both.
    virtual std::vector<NVXZenbaroutInfo>& ExportDirectories() = 0;
    virtual std::vector<CNVXDirListInfo*>& DirLists() = 0;
    // Account, password and format filter.
    virtual const UserSettings& Settings() const = 0;

    // Lets the user choose the earlier edition's folder; false when the chooser is cancelled.
    virtual bool ChooseFolder(const std::string& initialFolder, const std::string& title,
                              std::string& folder) = 0;
    // The configuration folder (ending with a backslash), or false when the local
    // application-data folder cannot be determined.
    virtual bool ConfigFolder(std::string& folder) = 0;
    // Stores the configuration and shows the lists and directories again.
    virtual void StoreAndRefresh() = 0;
};
