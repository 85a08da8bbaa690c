// The names in a folder as one listing found them. A writer that is about to make many new
// files in a large folder asks the listing instead of the folder whether each is there yet:
// under Wine every failed lookup of a name reads the whole folder, so that a folder of
// thousands of new files costs thousands of such reads.
#pragma once

#include <string>
#include <unordered_set>

namespace filelib {

class FolderListing
{
public:
    // Lists `folder` (a path that ends in a separator). false when it cannot be listed: then
    // no name is known to be missing.
    bool List(const std::string& folder);

    // Whether the listing found nothing at `path` (a file of the listed folder) under any
    // spelling that its compare covers; names with characters outside printable ASCII or a
    // '~' (Wine also matches them to other names) are never known to be missing. The answer
    // is given once for each name: the caller is about to make that file, so a later question
    // about it must look the name up.
    bool TakeMissing(const std::string& path);

private:
    std::string m_Folder;                      // in lower case; empty when nothing is listed
    std::unordered_set<std::string> m_Names;   // the names found, in lower case
    std::unordered_set<std::string> m_Taken;   // the names answered missing since
};

}  // namespace filelib
