// Names on a terminal: a folder name may hold control characters (ESC, BEL,
// the C1 control CSI) that the terminal would obey instead of showing.
#pragma once

#include <string>
#include <string_view>

namespace dw {

// bytes with every control character escaped as ls -b shows it: "\n", "\t",
// ..., others as three octal digits ("\033"); C0 controls, DEL, the C1
// controls U+0080..U+009F (each of their bytes, "\302\233") and every byte
// that is not part of valid UTF-8 ("\377", a lone 0x9B). Everything else,
// the backslash included, stays as it is; the result is one line.
std::string TerminalText(std::string_view bytes);

}  // namespace dw
