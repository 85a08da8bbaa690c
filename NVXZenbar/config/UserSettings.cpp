#include "NVXZenbar/config/UserSettings.h"

#include <cstring>

namespace {
// The constant of the old scrambled form; the form stays readable only with this very value.
const unsigned char kScrambleConstant = 0x5A;
}

void InitUserSettings(UserSettings* settings)
{
    std::memset(settings, 0, sizeof(*settings));
    settings->version = USER_SETTINGS_VERSION;
    settings->formatFilter = -1;
    std::strcpy(settings->inputFile, "input.txt");
    std::strcpy(settings->outputFile, "output.txt");
}

void ScrambleText(char* text)
{
    // The length is measured again before each byte: a byte that turns into NUL ends the text.
    for (size_t i = 0; i < std::strlen(text); ++i)
        text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ (i & 0xFF) ^ kScrambleConstant);
}
