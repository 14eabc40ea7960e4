/*
 * Turns a standard exception escaping body into a report, with statement declared outside the try
 * to outlive the unwinding.
 */
#pragma once
// Template part of failure.h.

namespace dw {

template <class Body>
bool Guarded(ErrorReporter& reporter, std::string_view procedure, Body&& body) {
  long statement = 0;
  try {
    body(statement);
    return true;
  } catch (const std::exception&) {
    ReportActiveException(reporter, procedure, statement);
  }
  return false;
}

}  // namespace dw
