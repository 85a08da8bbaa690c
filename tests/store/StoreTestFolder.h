// A fresh temporary folder per test, removed with everything in it afterwards.
#pragma once

#include <string>

class StoreTestFolder {
public:
    StoreTestFolder();
    ~StoreTestFolder();
    // The folder, ending with a backslash.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// Small file helpers for fixtures.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
