// The one place that shows unexpected failures: a four-line message with the
// procedure, the error and the step it reached, in a stop box.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/prompt.h"
#include "engine/failure.h"
#include "engine/language.h"

namespace dw {

// "Modul " name, "Errornumber " n ": " text, "In Statement " s and the request
// to report it, joined by line feeds.
std::string FailureMessage(Language language, std::string_view procedure, int number,
                           long statement, std::string_view text);
// "unerwarteter Fehler" / "unknown error".
const char* FailureTitle(Language language);

// Shows every report through the prompt, in the language of the moment of
// the report (the language can change while the program runs).
class PromptErrorReporter : public ErrorReporter {
 public:
  PromptErrorReporter(Prompt& prompt, std::function<Language()> language)
      : prompt_(prompt), language_(std::move(language)) {}
  // Follows the variable that holds the program's language.
  PromptErrorReporter(Prompt& prompt, const Language& language)
      : PromptErrorReporter(prompt, [&language] { return language; }) {}

  // Never throws: a report that cannot be shown goes to standard error.
  void ReportError(std::string_view procedure, int number, long statement,
                   std::string_view text) override;

 private:
  Prompt& prompt_;
  std::function<Language()> language_;
};

}  // namespace dw
