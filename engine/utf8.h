// Reading UTF-8 byte by byte, for the writers that turn names into another
// form (the report's code page, a terminal's escapes).
#pragma once

#include <cstddef>
#include <string_view>

namespace dw {

// The length (1 to 4) of the well-formed UTF-8 sequence at s[i], 0 if there
// is none there (a stray byte, an overlong form, a surrogate, a sequence cut
// short, anything beyond U+10FFFF). i must be below s.size().
std::size_t SequenceLength(std::string_view s, std::size_t i);

// A C0 control character or DEL: bytes that a writer must not pass on as they
// are, since a terminal or a reader of lines would obey them.
constexpr bool IsControlByte(unsigned char b) { return b < 0x20 || b == 0x7F; }

}  // namespace dw
