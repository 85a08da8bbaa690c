// The update module's texts, from its string table.
#pragma once

#include <string>

std::string UpdateText(unsigned int id);
