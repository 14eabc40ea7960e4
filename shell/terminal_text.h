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

// A path to paste into a terminal or a script: the path itself where all of
// it is printable UTF-8 (no control character of the kinds above), else the
// $'...' form that bash, zsh and ksh read back as the same bytes, each of
// those characters' bytes written "\xHH" and "'" and "\" escaped. A newline
// in a name then never ends the pasted command.
std::string PastableText(std::string_view bytes);

}  // namespace dw
