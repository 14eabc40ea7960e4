// --changes: the change of every row since an earlier analysis of the same
// start directory, as a text table for a terminal or a cron mail, or as CSV.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/settings.h"
#include "engine/language.h"
#include "engine/scan_options.h"
#include "shell/command_line.h"
#include "shell/headless_report.h"

namespace dw {

struct ChangesChoice {
  std::string since;  // as ChooseSince reads it; "" the default earlier analysis
  bool csv = false;
  ScanOptions options;  // of the analysis made now
  Language language = Language::English;
  // Print only when the tree grew by more than this many bytes.
  std::optional<std::int64_t> alertBytes;
};

// The choice of a --changes command line; the language is --lang's, else
// the one stored in the settings, else English.
ChangesChoice ChangesChoiceOf(const CommandLine& line, const ProfileFile& settings);

// Analyses dir with the choice's options (recording it) and prints the
// change of every row since an earlier analysis of dir to io.out: by
// default the last one with the same scan options, else the last one (the
// difference said in a line). A text table in the choice's language with
// the numbers as the report writes them, or CSV with exact bytes. No
// earlier analysis is said on io.out and is kOk.
int WriteChanges(const std::string& dir, const ChangesChoice& choice, HeadlessOutput& io);

}  // namespace dw
