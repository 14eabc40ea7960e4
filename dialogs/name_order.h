// The order of names and paths in the program's sorted lists (the directory
// list's folders, the script list), as a sorted list box keeps its entries:
// without regard to case, and names equal so in the order of their bytes
// (character code).
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace dw {

// A name's key for that order, made once where many names are sorted: each
// character case-folded, its UTF-16 units written as UTF-8 writes a number
// (CESU-8), so that comparing two keys byte by byte compares the folded
// texts unit by unit, and an ASCII name's key is as long as the name.
std::string FoldedKey(const QString& text);

// Whether the name or path `a` (bytes) comes before `b`.
bool NameBefore(std::string_view a, std::string_view b);

}  // namespace dw
