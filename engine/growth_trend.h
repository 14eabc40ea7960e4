// How soon a file system fills at the rate a tree has grown: a straight
// line through the tree's recorded sizes of the last weeks, against the
// space still free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/language.h"

namespace dw {

struct SizeAt {
  std::int64_t time = 0;  // seconds since the epoch
  std::int64_t bytes = 0;
};

// The days until freeBytes are used up at the rate of a least-squares line
// through the sizes of the last `days` days up to the latest of them;
// nullopt with fewer than three sizes in that time, or without growth.
std::optional<double> DaysUntilFull(const std::vector<SizeAt>& sizes, std::int64_t freeBytes,
                                    int days = 30);

// "Bei diesem Tempo ist das Dateisystem in etwa 12 Tagen voll" / "At this
// rate the file system is full in about 12 days" (whole days, at least 1).
std::string FullInText(double days, Language language);

}  // namespace dw
