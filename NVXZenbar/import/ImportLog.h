// CImportLog: import.txt in the configuration folder, a text file that every import run
// appends to (lines end with CR LF). Nothing is written while it is not open.
#pragma once

#include <cstdio>
#include <string>

constexpr const char* IMPORT_LOG_NAME = "import.txt";

class CImportLog
{
public:
    CImportLog() : m_file(nullptr) {}
    ~CImportLog() { Close(); }
    CImportLog(const CImportLog&) = delete;
    CImportLog& operator=(const CImportLog&) = delete;

    // Opens the file for appending (created when missing, never truncated); false when it
    // cannot be opened.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }

    // Formatted text; the format is always one of the run's own, the values may
    // come from the earlier edition's files. Does nothing while the log is not open.
    void Write(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

private:
    FILE* m_file;
    std::string m_path;
};
