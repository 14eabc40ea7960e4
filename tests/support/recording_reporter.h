// Test double for the error reporter: records every report instead of
// showing it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/failure.h"

namespace dw::testing {

struct Report {
  std::string procedure;
  int number;
  long statement;
  std::string text;
  bool operator==(const Report&) const = default;
};

inline void PrintTo(const Report& r, std::ostream* os) {
  *os << r.procedure << " error " << r.number << " at " << r.statement << ": " << r.text;
}

class RecordingReporter : public ErrorReporter {
 public:
  std::vector<Report> reports;
  void ReportError(std::string_view procedure, int number, long statement,
                   std::string_view text) override {
    reports.push_back({std::string(procedure), number, statement, std::string(text)});
  }
};

}  // namespace dw::testing
