#include "NVXZenbar/config/ConfigFileIo.h"

#include <windows.h>

#include <cstring>

#include "filelib/FileReplace.h"
#include "filelib/WholeFile.h"

ReadFileResult ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    // The files are small images; anything near the 32-bit range is not one of ours.
    switch (filelib::ReadWholeFile(path.c_str(), bytes, nullptr, 0x3FFFFFFF)) {
    case filelib::ReadResult::Read: return ReadFileResult::Read;
    case filelib::ReadResult::Missing:
    case filelib::ReadResult::NotOpened: return ReadFileResult::Missing;
    default: return ReadFileResult::Failed;
    }
}

bool ReplaceFileWith(const std::string& path, const void* data, size_t size, std::string& error)
{
    if (!filelib::ReplaceFileContents(path.c_str(), data, size, &error))
        return false;
    // The configuration is the user's work: it goes to the disk at once, not with a later batch.
    filelib::FlushReplacedFiles();
    // Earlier saves wrote "<file>.new" first; one that was killed left it behind.
    DeleteFileA((path + ".new").c_str());
    return true;
}

size_t ConfigReader::ReadSome(void* out, size_t size)
{
    size_t n = size < Remaining() ? size : Remaining();
    if (n)
        std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return n;
}

bool ConfigReader::Read(void* out, size_t size)
{
    if (size > Remaining())
        return false;
    ReadSome(out, size);
    return true;
}

bool ConfigReader::ReadText(std::string& text, size_t size, bool& terminated)
{
    terminated = false;
    if (size > Remaining())
        return false;
    const char* field = reinterpret_cast<const char*>(m_data + m_pos);
    m_pos += size;
    terminated = IsTerminated(field, size);
    text.assign(field, terminated ? std::strlen(field) : size);
    return true;
}

void ConfigWriter::Write(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

bool ConfigWriter::WriteText(const std::string& text, size_t size)
{
    if (text.size() >= size || std::memchr(text.data(), 0, text.size()))
        return false;
    Write(text.data(), text.size());
    m_bytes.insert(m_bytes.end(), size - text.size(), 0);
    return true;
}

bool IsTerminated(const char* field, size_t size)
{
    return std::memchr(field, 0, size) != nullptr;
}
