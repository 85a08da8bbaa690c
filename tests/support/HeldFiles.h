// Files held open for reading only, so that no other handle may write, replace or delete them
// until the object goes: a master or data file that cannot be written. (The read-only
// attribute does not make a replace fail under Wine run by root; a handle that shares neither
// writing nor deleting does, on Windows as under Wine.)
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class HeldFiles
{
public:
    explicit HeldFiles(const std::vector<std::string>& paths);
    ~HeldFiles();
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;
    bool AllHeld() const { return m_allHeld; }

private:
    std::vector<HANDLE> m_handles;
    bool m_allHeld = true;
};
