#pragma once
// Template part of failure.h.
#include <new>

namespace dw {

template <class Body>
bool Guarded(ErrorReporter& reporter, std::string_view procedure, Body&& body) {
  long statement = 0;
  try {
    body(statement);
    return true;
  } catch (const Failure& f) {
    reporter.ReportError(procedure, f.number(), statement, f.text());
  } catch (const std::bad_alloc&) {
    reporter.ReportError(procedure, err::kOutOfMemory, statement, ErrorText(err::kOutOfMemory));
  } catch (const std::exception& e) {
    reporter.ReportError(procedure, 51, statement, e.what());
  }
  return false;
}

}  // namespace dw
