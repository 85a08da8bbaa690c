// A text of the program's string table, or the fallback when the resources hold none (a test
// program that links only some of the templates).
#pragma once

#include <string>

std::string LoadResourceText(unsigned int id, const char* fallback);
