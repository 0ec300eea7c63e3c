#pragma once
// SHA-256 of a text: what a mark of a rewrite keeps of the new text, so that
// a later look can tell a file that holds it whole from one cut short
// without a second copy of it.
#include <string>
#include <string_view>

namespace platform {

// The digest in 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace platform
