// The client's own version as the server and the about box see it.
#pragma once

#include <string>

// The program file's version from its version resource, "%ld.%ld.%ld.%ld" most significant
// part first; empty when the program has no readable version resource.
std::string GetClientVersion();
// The same for any module file.
std::string GetFileVersionText(const char* path);
// The client identification text sent by the log-on, the account check and the client
// identification: the version followed by ";6;NULL;".
std::string GetClientInfoText();
