// Splitting a report file into its blocks, for tests of the report writers.
#pragma once

#include <string>
#include <vector>

namespace dw::testing {

// The blocks of a report file, split at their first line.
inline std::vector<std::string> Blocks(const std::string& report) {
  const std::string head = "COMPUTE USED DISKSPACE,Version ";
  std::vector<std::string> blocks;
  for (std::size_t at = report.find(head); at != std::string::npos;) {
    const std::size_t next = report.find(head, at + 1);
    blocks.push_back(report.substr(at, next == std::string::npos ? next : next - at));
    at = next;
  }
  return blocks;
}

}  // namespace dw::testing
