// The client's command line: which switch was given with which argument, and which export
// directories an update switch stands for. No window code, so the rules can be tested as
// tables.
//
//   zelk [-nowindow ...] -updateall | -updateallrt
//   zelk [-nowindow ...] -dirupdate | -dirupdatert <folder>
//   zelk [-nowindow ...] -listupdate | -listupdatert <list name>
//   zelk [-nowindow ...] -definitionfile <input file> <ignored> <output file>
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/config/NVXDirListInfo.h"

#include <string>
#include <vector>

// The size of every path field the command line is copied into, its NUL included.
const size_t COMMAND_LINE_PATH_SIZE = 260;

struct CommandLine
{
    // "-definitionfile" with exactly three arguments: the windowless download.
    bool definitionFile = false;
    std::string inputFile;
    std::string outputFile;
    // Otherwise the first argument (after the leading "-nowindow"s) and the second, as given.
    std::string command;
    std::string argument;
    // Not empty when the command line is refused (a path that does not fit its field).
    std::string error;
};

// args: the program's arguments without the program path. "-nowindow" and "-definitionfile"
// are compared with their letter case.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The program's own arguments (without the program path), as the runtime split them.
std::vector<std::string> ProgramArguments();

// What a command line asks the update dialog to do.
struct CommandLineChoice
{
    bool knownSwitch = false;       // the command is one of the update switches
    bool realtime = false;          // one of the "...rt" switches
    int mode = 2;                   // UPDATE_MODE_*; the update dialog's default is ALL
    std::vector<int> directories;   // table indices, in the order they are added
    std::string error;              // not empty: the argument is refused
};

// The update switches are compared after lower-casing the command; double quotes are removed
// from the argument. Folder and list comparisons ignore the letter case.
CommandLineChoice ChooseDirectories(const std::string& command, const std::string& argument,
                                    const std::vector<NVXZenbaroutInfo>& directories,
                                    const std::vector<CNVXDirListInfo*>& lists);
