// The update list "fileszelk.txt" and the names it holds: one name a line, each line ended by
// CR LF (or by LF alone); the list ends at the first empty line. A name is a path relative to
// the program folder.
#pragma once

#include <string>
#include <vector>

// The names of the list, never read beyond the content. A line ends at LF, with one CR before
// it dropped; a last line without a line end is a name too. A CR elsewhere stays in the name
// (and the name check refuses it).
std::vector<std::string> ParseUpdateList(const char* content, size_t length);

// The name the server and the download use: the listed name with its last character
// replaced by "_" ("zelk.exe" gives "zelk.ex_").
std::string CompressedName(const std::string& name);

// One listed file, its paths in the program folder after the platform's path normalisation.
struct ListedFile
{
    std::string name;            // as listed
    std::string compressedName;  // as requested from the server
    std::string destination;     // folder + name
    std::string source;          // folder + compressed name: the downloaded copy
};

// Checks a listed name against the program folder (ending with a backslash) and fills `file`.
// Refused: an empty name, a drive, colon, wildcard or control character, a leading slash or
// backslash, a component that is empty, ".", "..", ends in a dot or a space, or names a
// device (CON, NUL, COM1...), a name ending in "_" (its compressed copy would be the file
// itself) or in a separator, and any name whose normalised path differs from the folder
// followed by the name or leaves the folder.
bool CheckListedName(const std::string& programFolder, const std::string& name, ListedFile& file);

// Whether two listed files have the same compressed copy, in any letter case ("zelk.exe" and
// "ZELK.EXE", or "zelk.exe" and "zelk.exf"): a list names each file once.
bool SameCompressedCopy(const ListedFile& a, const ListedFile& b);
