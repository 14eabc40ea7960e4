// Test double for the error reporter: records every report instead of
// showing it; and the number of a failure thrown.
#pragma once

#include <functional>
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

// The number of the Failure that action throws; 0 when it throws none.
inline int FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& f) {
    return f.number();
  }
  return 0;
}

}  // namespace dw::testing
