// A fresh folder for one test, removed with everything in it afterwards, and small file helpers.
#pragma once

#include <string>

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending with a backslash.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

void WriteBytes(const std::string& path, const std::string& bytes);
// The whole file; empty when it does not exist.
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
