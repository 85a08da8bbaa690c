#include "updateserver/SzddCompress.h"

#include <vector>

namespace update {
namespace {

const size_t WINDOW = 4096;
const size_t START = WINDOW - 16;
const size_t MIN_MATCH = 3;
const size_t MAX_MATCH = 18;

}  // namespace

std::string CompressSzdd(const std::string& data, char lastChar)
{
    std::string out("SZDD\x88\xF0\x27\x33", 8);
    out += 'A';
    out += lastChar;
    size_t size = data.size();
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((size >> shift) & 0xFF);

    // The window as the expander will hold it: the spaces it starts with, then what it wrote.
    std::vector<unsigned char> window(WINDOW, ' ');
    // Where each position of the window was written from, for matches against earlier data;
    // the expander copies byte by byte, so a match may run into the bytes it writes itself.
    size_t position = 0;
    size_t flagAt = 0;
    int itemCount = 8;
    while (position < size) {
        if (itemCount == 8) {
            flagAt = out.size();
            out += '\0';
            itemCount = 0;
        }
        // Greedy search over earlier data still inside the window (and not yet overwritten).
        size_t bestLength = 0, bestStart = 0;
        size_t earliest = position > WINDOW - MAX_MATCH ? position - (WINDOW - MAX_MATCH) : 0;
        for (size_t start = earliest; start < position; ++start) {
            size_t length = 0;
            while (length < MAX_MATCH && position + length < size &&
                   data[start + length] == data[position + length])
                ++length;
            if (length > bestLength) {
                bestLength = length;
                bestStart = start;
            }
        }
        // The spaces the window starts with, while they are not overwritten yet.
        if (position < WINDOW - MAX_MATCH) {
            size_t spaces = 0;
            while (spaces < MAX_MATCH && position + spaces < size && data[position + spaces] == ' ')
                ++spaces;
            if (spaces > bestLength && spaces >= MIN_MATCH) {
                bestLength = spaces;
                bestStart = static_cast<size_t>(-1);
            }
        }
        if (bestLength >= MIN_MATCH) {
            // Window position of the match: data offset d lies at (START + d) mod 4096; the
            // initial spaces are taken from just below START.
            size_t windowPos = bestStart == static_cast<size_t>(-1) ? (START - MAX_MATCH) : (START + bestStart) % WINDOW;
            out += static_cast<char>(windowPos & 0xFF);
            out += static_cast<char>(((windowPos >> 4) & 0xF0) | (bestLength - MIN_MATCH));
            position += bestLength;
        } else {
            out[flagAt] = static_cast<char>(out[flagAt] | (1 << itemCount));
            out += data[position];
            ++position;
        }
        ++itemCount;
    }
    return out;
}

}  // namespace update
