#include "NVXZenbar/import/ImportLog.h"

#include <cstdarg>

bool CImportLog::Open(const std::string& path)
{
    Close();
    m_path = path;
    // Text mode: every "\n" of the run's lines is written as CR LF.
    m_file = std::fopen(path.c_str(), "at");
    if (!m_file)
        return false;
    std::fseek(m_file, 0, SEEK_END);
    return true;
}

void CImportLog::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

void CImportLog::Write(const char* format, ...)
{
    if (!m_file)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(m_file, format, args);
    va_end(args);
}
