// What went wrong in the last definition-file run of the process (empty after a run that
// ran to its end). The windowless run reports it as its status text.
#pragma once

#include <string>

const std::string& LastDefinitionFileError();
