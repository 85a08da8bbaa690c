// Whole-file reads and replacing writes of the configuration files, and a bounded reader over
// a file image. The configuration is the user's work: a save replaces a file only once the new
// one is written whole, and a file refused on load is kept aside before anything replaces it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ReadFileResult { Read, Missing, Failed };

// Reads the whole file through the file layer's one reader. Missing: it does not exist or
// cannot be opened (skipped silently).
ReadFileResult ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes);

// Replaces `path` with the bytes through the file layer's one atomic writer (a kill at any
// moment leaves the old or the new file). On failure the old file keeps its content and
// `error` names the file and the reason.
bool ReplaceFileWith(const std::string& path, const void* data, size_t size, std::string& error);
inline bool ReplaceFileWith(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error)
{
    return ReplaceFileWith(path, bytes.data(), bytes.size(), error);
}

// Sequential reads over a file image; every read is checked against the end.
class ConfigReader
{
public:
    ConfigReader(const unsigned char* data, size_t size) : m_data(data), m_size(size), m_pos(0) {}
    explicit ConfigReader(const std::vector<unsigned char>& bytes) : ConfigReader(bytes.data(), bytes.size()) {}

    size_t Remaining() const { return m_size - m_pos; }
    size_t Position() const { return m_pos; }
    bool AtEnd() const { return m_pos == m_size; }

    // Copies up to `size` bytes, returns how many were there.
    size_t ReadSome(void* out, size_t size);
    bool Read(void* out, size_t size);
    bool ReadInt32(int32_t& value) { return Read(&value, sizeof(value)); }
    // A text field of `size` bytes that must hold its terminating NUL.
    bool ReadText(std::string& text, size_t size, bool& terminated);

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_pos;
};

// Builds a file image in memory.
class ConfigWriter
{
public:
    void Write(const void* data, size_t size);
    void WriteInt32(int32_t value) { Write(&value, sizeof(value)); }
    // A text zero-padded to `size` bytes; false when it does not fit with its NUL.
    bool WriteText(const std::string& text, size_t size);
    const std::vector<unsigned char>& Bytes() const { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
};

// Whether a fixed text field holds its terminating NUL.
bool IsTerminated(const char* field, size_t size);
