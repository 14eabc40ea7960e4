/*
 * Pushes path components onto one stack, popping one for each "..", and joins what remains.
 */
#include "engine/paths.h"

#include <vector>

namespace dw {

std::string NormalizePath(std::string_view base, std::string_view path) {
  std::vector<std::string_view> parts;
  const auto split = [&parts](std::string_view p) {
    std::size_t i = 0;
    while (i <= p.size()) {
      std::size_t end = p.find('/', i);
      if (end == std::string_view::npos) end = p.size();
      const std::string_view part = p.substr(i, end - i);
      if (part == "..") {
        // With nothing left to pop, ".." stays at the root: "/../a" gives "/a".
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      i = end + 1;
    }
  };
  // Base goes first so that ".." in path can climb out of it: "/a/b" with "../c" gives "/a/c".
  if (path.empty() || path.front() != '/') split(base);
  split(path);
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? std::string("/") : out;
}

}  // namespace dw
