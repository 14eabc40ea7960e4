// The text history of earlier versions, written as they wrote it, for the
// tests of its import: one record's lines with their end line's checksum.
#pragma once

#include <cstdint>
#include <string>

#include "engine/history.h"

namespace dw::testing {

inline constexpr char kTextHistoryHeader[] = "dirweigh history 1\n";

// A record as the text history holds it: rows named relative to the start
// ("." for its own files), "\" and control characters escaped.
inline std::string TextRecord(const AnalysisRecord& record) {
  const auto escaped = [](const std::string& name) {
    std::string out;
    for (const char c : name) {
      const auto b = static_cast<unsigned char>(c);
      if (c == '\\') {
        out += "\\\\";
      } else if (b < 0x20 || b == 0x7f) {
        constexpr char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
      } else {
        out += c;
      }
    }
    return out;
  };
  std::string body;
  for (const HistoryRow& row : record.rows) {
    const std::string name =
        row.path == record.start ? "." : row.path.substr(record.start.size() + 1);
    body += "R " + std::to_string(row.files) + ' ' + std::to_string(row.bytes) + ' ' +
            escaped(name) + '\n';
  }
  std::string text = "A " + std::to_string(record.time) + ' ' + std::to_string(record.files) + ' ' +
                     std::to_string(record.bytes) + ' ' + std::to_string(record.rows.size()) + ' ' +
                     std::to_string(body.size() + 11) + ' ' + escaped(record.start) + '\n' + body;
  std::uint32_t hash = 2166136261u;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  std::string hex(8, '0');
  for (std::size_t i = 8; i-- > 0; hash >>= 4) hex[i] = "0123456789abcdef"[hash & 15];
  return text + "Z " + hex + '\n';
}

}  // namespace dw::testing
