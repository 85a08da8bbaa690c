// A Unix symbolic link made from the Linux side (by ln, which Wine starts like a Windows
// program), as another program or the user may leave one in a folder. Under Wine it reads as a
// plain file (attributes 0x20, also opened as a reparse point); only its final path shows where
// it leads. The link is removed from the Linux side with the object, also when its target is
// gone (Wine then lists it no more): a Windows delete of it would delete its target.
#pragma once

#include <string>

class UnixFileLink
{
public:
    // Both paths are Windows paths; the link must not exist yet.
    UnixFileLink(const std::string& target, const std::string& link);
    ~UnixFileLink();
    UnixFileLink(const UnixFileLink&) = delete;
    UnixFileLink& operator=(const UnixFileLink&) = delete;

    // Whether the link was made, and leads to its target.
    bool Made() const { return m_made; }

private:
    std::string m_link;
    std::string m_unixLink;
    bool m_made = false;
};
