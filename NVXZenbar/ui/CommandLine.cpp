/*
 * Turns the program's arguments into a CommandLine, and an update switch into export directory
 * indices. ParseCommandLine skips the leading "-nowindow" tokens. It then either takes the three
 * file names of "-definitionfile" or keeps the first two tokens as command and argument.
 * ChooseDirectories matches that command and argument against the directory table and the lists.
 */
#include "NVXZenbar/ui/CommandLine.h"

#include "NVXZenbar/config/FolderPath.h"
#include "NVXZenbar/update/UpdateDirSymbolInfo.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

bool EqualNoCase(const std::string& a, const char* b)
{
    return _stricmp(a.c_str(), b) == 0;
}

std::string Lower(std::string text)
{
    // The unsigned char cast keeps tolower defined for bytes above 127.
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

std::string WithoutQuotes(std::string text)
{
    // Quotes are removed wherever they stand, not only at the ends.
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

std::string TooLong(const char* what, const std::string& text)
{
    return std::string("The ") + what + " given on the command line is longer than " +
           std::to_string(COMMAND_LINE_PATH_SIZE - 1) + " characters: " + text;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    size_t first = 0;
    // Any number of leading "-nowindow" tokens is skipped. first never passes args.size(), so n
    // does not wrap.
    while (first < args.size() && args[first] == "-nowindow")
        ++first;
    size_t n = args.size() - first;
    // Needs exactly four tokens: the switch, the input file, one ignored token and the output
    // file. With any other count the switch falls through to command and argument.
    if (n == 4 && args[first] == "-definitionfile")
    {
        // The names go into path fields of their own size; a longer one is refused rather
        // than cut, so that no other file is read or replaced.
        const std::string& input = args[first + 1];
        const std::string& output = args[first + 3];
        // A 259-character name still fits with its NUL, while one of 260 is refused.
        if (input.size() >= COMMAND_LINE_PATH_SIZE)
            line.error = TooLong("input file name", input);
        else if (output.size() >= COMMAND_LINE_PATH_SIZE)
            line.error = TooLong("output file name", output);
        else
        {
            line.definitionFile = true;
            line.inputFile = input;
            line.outputFile = output;
        }
        return line;
    }
    // Tokens after the second are ignored: "-nowindow -dirupdate C:\Data x" gives command
    // "-dirupdate" and argument "C:\Data".
    if (n >= 1)
        line.command = args[first];
    if (n >= 2)
        line.argument = args[first + 1];
    return line;
}

std::vector<std::string> ProgramArguments()
{
    std::vector<std::string> args;
    // A null entry becomes an empty string.
    for (int i = 1; i < __argc; ++i)
        args.push_back(__argv[i] ? __argv[i] : "");
    return args;
}

CommandLineChoice ChooseDirectories(const std::string& rawCommand, const std::string& rawArgument,
                                    const std::vector<NVXZenbaroutInfo>& directories,
                                    const std::vector<CNVXDirListInfo*>& lists)
{
    CommandLineChoice choice;
    choice.mode = UPDATE_MODE_ALL;
    std::string command = Lower(rawCommand);
    std::string argument = WithoutQuotes(rawArgument);

    if (command == "-updateall" || command == "-updateallrt")
    {
        choice.knownSwitch = true;
        choice.realtime = command == "-updateallrt";
        for (size_t i = 0; i < directories.size(); ++i)
            choice.directories.push_back((int)i);
        choice.mode = UPDATE_MODE_ALL;
    }
    else if (command == "-dirupdate" || command == "-dirupdatert")
    {
        choice.knownSwitch = true;
        choice.realtime = command == "-dirupdatert";
        // "C:\Data" becomes "C:\Data\". The length test comes after this, so a 259-character
        // folder given without its backslash is refused.
        if (argument.empty() || argument.back() != '\\')
            argument += '\\';
        // A stored path has at most 259 characters; a longer folder would only match after
        // being cut, which could name another directory.
        if (argument.size() >= COMMAND_LINE_PATH_SIZE)
        {
            choice.error = TooLong("folder", argument);
            return choice;
        }
        for (size_t i = 0; i < directories.size(); ++i)
            if (SameFolderPath(argument.c_str(), directories[i].path))
                choice.directories.push_back((int)i);
    }
    else if (command == "-listupdate" || command == "-listupdatert")
    {
        choice.knownSwitch = true;
        choice.realtime = command == "-listupdatert";
        choice.mode = UPDATE_MODE_LIST;
        // Each list with that name adds the table's directories that it holds, in table order.
        for (const CNVXDirListInfo* list : lists)
        {
            if (!list || !EqualNoCase(argument, list->name))
                continue;
            for (size_t i = 0; i < directories.size(); ++i)
                if (FindFolderPath(list->paths, directories[i].path) >= 0)
                    choice.directories.push_back((int)i);
        }
    }
    // An unknown command returns knownSwitch false, no directories and mode ALL.
    return choice;
}
