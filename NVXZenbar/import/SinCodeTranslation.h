// The code translation of the import: the earlier edition's SInCodes sent to the data server
// (command 130, with the session of an accepted account check), and the instrument id of every
// answer record entered for its SInCode.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// SInCode -> instrument id; 0 = not translated.
using SinCodeMap = std::unordered_map<int32_t, int32_t>;
// The map's bucket count.
constexpr size_t SINCODE_MAP_BUCKETS = 5000;

// Runs the translation on a connection of its own. True when the answer was read to its end;
// false after a transport failure, with the failure's text in `error`: the ids received
// before it stay in the map. SInCodes that the answer does not name keep id 0, and an answer
// record for a SInCode that was not sent is passed over.
bool TranslateSinCodes(SinCodeMap& sinCodes, int32_t accountSession, std::string& error);
