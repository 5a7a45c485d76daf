// UTF-8 checks shared by everything that takes text from outside: request
// paths, file-system paths handed to other programs, desktop entries.
#pragma once

#include <string>
#include <string_view>

namespace niral::platform {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool is_utf8(std::string_view bytes);

// Decodes UTF-8, replacing each malformed sequence with one U+FFFD: the lead
// byte and the continuation bytes that were still acceptable count as one.
std::string utf8_lossy(std::string_view bytes);

}  // namespace niral::platform
