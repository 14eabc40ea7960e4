/*
 * Turns the number of open list windows into a free percentage and decides from it, through
 * message boxes, whether new work is abandoned.
 */
#include "base/resource_guard.h"

#include <algorithm>
#include <string>

namespace dw {

bool CheckFreeResources(Prompt& prompt, FreeResourceSource& source, Language language) {
  bool abandon = false;
  // Both thresholds judge this one reading, even if the count changes while a box is open.
  const int percent = source.FreePercent();
  const std::string title = ProgramTitle(language);
  if (percent < 20) {
    const std::string warning =
        language == Language::German
            ? "Die freien GDI-Ressourcen liegen bei " + std::to_string(percent) +
                  "%\nEin Absturz liegt in greifbarer Nähe.\n'OK' um weiterzumachen.\n"
                  "'Abbrechen' um die letzte Anforderung abzubrechen,"
            : "Your free GDI-Ressources are at " + std::to_string(percent) +
                  "%\nA crash is really near.\n'OK' continues the last request.\n"
                  "'CANCEL' cancels the last request,";
    if (prompt.Message(warning, title, Buttons::OkCancel, false) == Answer::Cancel) return true;
    prompt.Message(Tr(language,
                      "Also gut, aber es wird keine Verantwortung für einen Absturz "
                      "übernommen....",
                      "Save your work and hope...."),
                   title, Buttons::Ok, false);
  }
  // Also reached after OK above: at 8 percent the user answers three boxes and the work is still
  // refused, while 9 to 19 lets it go on.
  if (percent < 9) {
    prompt.Message(Tr(language,
                      "Es geht wirklich nicht mehr. Letzter Lauf wird abgebrochen.Schließen Sie "
                      "mehrere Fenster",
                      "There is nothing more to do than Cancel !"),
                   title, Buttons::Ok, false);
    abandon = true;
  }
  return abandon;
}

int ListWindowBudget::FreePercent() {
  // 81 open windows leave 19, the first warning; 92 leave 8, the first refusal; beyond 100 the
  // result stays 0.
  return std::max(0, kBudget - openListWindows_());
}

}  // namespace dw
