// Paths taken apart by name, without asking the file system.
#pragma once

#include <string>
#include <string_view>

namespace dw {

// path made absolute against base (when relative) with "", "." and ".."
// components resolved by name; never ends in "/" except for "/" itself.
std::string NormalizePath(std::string_view base, std::string_view path);

}  // namespace dw
