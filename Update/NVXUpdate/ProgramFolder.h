// The folder of the module's own executable: the only folder it reads from and writes to.
#pragma once

#include <string>

// The executable's path cut after its last backslash (the backslash is kept); empty when the
// path has none.
std::string GetProgramFolder();
