/*
 * Builds the failure text and shows it in a stop box, with standard error as the fallback when any
 * step of that throws.
 */
#include "base/error_reporter.h"

#include <cstdio>

namespace dw {

std::string FailureMessage(Language language, std::string_view procedure, int number,
                           long statement, std::string_view text) {
  // Only the closing request is translated; error 6 at statement 4020 reads "Errornumber 6: " and
  // "In Statement 4020" in both languages.
  std::string m = "Modul ";
  m += procedure;
  m += "\nErrornumber " + std::to_string(number) + ": ";
  m += text;
  m += "\nIn Statement " + std::to_string(statement) + "\n";
  m += Tr(language,
          "Bitte melden Sie diesen Fehler den Dirweigh-Entwicklern über den Issue-Tracker des "
          "Projekts.",
          "Please report this error to the Dirweigh developers through the project's issue "
          "tracker.");
  return m;
}

const char* FailureTitle(Language language) {
  return Tr(language, "unerwarteter Fehler", "unknown error");
}

void PromptErrorReporter::ReportError(std::string_view procedure, int number, long statement,
                                      std::string_view text) {
  try {
    // Fetching the language can throw too, since it runs a caller's function, so it belongs inside
    // the try.
    const Language language = language_();
    prompt_.Message(FailureMessage(language, procedure, number, statement, text),
                    FailureTitle(language), Buttons::Ok, true);
  } catch (...) {
    // The report is the last resort; it must not fail itself.
    std::fprintf(stderr, "dirweigh: %.*s: error %d at statement %ld\n",
                 static_cast<int>(procedure.size()), procedure.data(), number, statement);
  }
}

}  // namespace dw
