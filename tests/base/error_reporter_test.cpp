/*
 * Checks the exact wording of two kinds of message box: the report of an unexpected error and the
 * warning that resources run low. Both are shown through a scripted prompt, which records each box
 * and hands back prepared answers, so no real dialog opens. The reporter only tells the user
 * something, while the resource check also returns whether the request is to be abandoned. The
 * last test covers the budget, which turns a count of open list windows into a percentage of the
 * kind that check works on.
 */
#include "base/error_reporter.h"

#include <gtest/gtest.h>

#include <new>

#include "base/resource_guard.h"
#include "support/scripted_prompt.h"

namespace dw {
namespace {

using testing::FixedFreeResources;
using testing::ScriptedPrompt;

// Only the last line and the title are translated; the lines before them have the same wording in
// both languages. The third case shows that an empty procedure or text leaves its place blank, and
// that -1 and the largest 32-bit number are printed as they are.
TEST(ErrorReporter, ShowsTheFourLineMessageInAStopBox) {
  struct Case {
    Language language;
    const char* procedure;
    int number;
    long statement;
    const char* text;
    const char* message;
    const char* title;
  };
  const Case cases[] = {
      {Language::English, "SortArray", 9, 0, "Subscript out of range",
       "Modul SortArray\nErrornumber 9: Subscript out of range\nIn Statement 0\n"
       "Please report this error to the Dirweigh developers through the project's issue "
       "tracker.",
       "unknown error"},
      {Language::German, "SaveDisplay", 61, 9090, "Disk full",
       "Modul SaveDisplay\nErrornumber 61: Disk full\nIn Statement 9090\n"
       "Bitte melden Sie diesen Fehler den Dirweigh-Entwicklern über den Issue-Tracker des "
       "Projekts.",
       "unerwarteter Fehler"},
      {Language::English, "", -1, 2147483647L, "",
       "Modul \nErrornumber -1: \nIn Statement 2147483647\n"
       "Please report this error to the Dirweigh developers through the project's issue "
       "tracker.",
       "unknown error"},
  };
  for (const Case& c : cases) {
    ScriptedPrompt prompt;
    PromptErrorReporter reporter(prompt, [&] { return c.language; });
    reporter.ReportError(c.procedure, c.number, c.statement, c.text);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, c.message);
    EXPECT_EQ(prompt.shown[0].title, c.title);
    EXPECT_EQ(prompt.shown[0].buttons, Buttons::Ok);
    EXPECT_TRUE(prompt.shown[0].stopIcon);
  }
}

TEST(ErrorReporter, SpeaksTheLanguageOfTheMomentAndNeverThrows) {
  ScriptedPrompt prompt;
  Language language = Language::German;
  // The variable itself is passed here instead of a function. The second report has to show its
  // new value, so the reporter must refer to it and not keep a copy, and language has to outlive
  // the reporter.
  PromptErrorReporter reporter(prompt, language);
  reporter.ReportError("Run", 76, 13020, "Path not found");
  language = Language::English;
  reporter.ReportError("Run", 76, 13020, "Path not found");
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.shown[0].title, "unerwarteter Fehler");
  EXPECT_EQ(prompt.shown[1].title, "unknown error");

  // A prompt that fails for lack of memory while the error is being shown; the exception must end
  // inside ReportError.
  struct BrokenPrompt : ScriptedPrompt {
    Answer Message(const std::string&, const std::string&, Buttons, bool) override {
      throw std::bad_alloc();
    }
  } broken;
  PromptErrorReporter lastResort(broken, language);
  EXPECT_NO_THROW(lastResort.ReportError("DrawChart", 7, 1010, "Out of memory"));
}

// From 20 percent up nothing is shown and the request goes on. Below that a warning asks first:
// Cancel abandons at once, and OK brings a second box. At 9 to 19 percent the request then
// continues, but at 8 a third box refuses it all the same, so OK at 8 gives three boxes and true,
// Cancel at 8 one box and true.
TEST(ResourceGuard, WarnsBelowTwentyAndRefusesBelowNine) {
  const std::string germanWarning =
      "\nEin Absturz liegt in greifbarer Nähe.\n'OK' um weiterzumachen.\n"
      "'Abbrechen' um die letzte Anforderung abzubrechen,";
  const std::string englishWarning =
      "\nA crash is really near.\n'OK' continues the last request.\n"
      "'CANCEL' cancels the last request,";
  const std::string germanOk =
      "Also gut, aber es wird keine Verantwortung für einen Absturz übernommen....";
  const std::string englishOk = "Save your work and hope....";
  const std::string germanRefusal =
      "Es geht wirklich nicht mehr. Letzter Lauf wird abgebrochen.Schließen Sie mehrere Fenster";
  const std::string englishRefusal = "There is nothing more to do than Cancel !";
  struct Shown {
    std::string text;
    Buttons buttons;
  };
  struct Case {
    int percent;
    Language language;
    Answer firstAnswer;
    // In order of appearance. Title and icon do not depend on the percentage and are checked in
    // the loop.
    std::vector<Shown> shown;
    bool abandon;
  };
  // The percentage is part of the text, so the rows for other values build theirs in place.
  const std::string de19 = "Die freien GDI-Ressourcen liegen bei 19%" + germanWarning;
  const std::string en19 = "Your free GDI-Ressources are at 19%" + englishWarning;
  const Case cases[] = {
      {20, Language::German, Answer::Ok, {}, false},
      {20, Language::English, Answer::Ok, {}, false},
      {100, Language::English, Answer::Ok, {}, false},
      {19,
       Language::German,
       Answer::Ok,
       {{de19, Buttons::OkCancel}, {germanOk, Buttons::Ok}},
       false},
      {19,
       Language::English,
       Answer::Ok,
       {{en19, Buttons::OkCancel}, {englishOk, Buttons::Ok}},
       false},
      {19, Language::German, Answer::Cancel, {{de19, Buttons::OkCancel}}, true},
      {19, Language::English, Answer::Cancel, {{en19, Buttons::OkCancel}}, true},
      {15,
       Language::English,
       Answer::Ok,
       {{"Your free GDI-Ressources are at 15%" + englishWarning, Buttons::OkCancel},
        {englishOk, Buttons::Ok}},
       false},
      {9,
       Language::German,
       Answer::Ok,
       {{"Die freien GDI-Ressourcen liegen bei 9%" + germanWarning, Buttons::OkCancel},
        {germanOk, Buttons::Ok}},
       false},
      {9,
       Language::English,
       Answer::Ok,
       {{"Your free GDI-Ressources are at 9%" + englishWarning, Buttons::OkCancel},
        {englishOk, Buttons::Ok}},
       false},
      {8,
       Language::German,
       Answer::Ok,
       {{"Die freien GDI-Ressourcen liegen bei 8%" + germanWarning, Buttons::OkCancel},
        {germanOk, Buttons::Ok},
        {germanRefusal, Buttons::Ok}},
       true},
      {8,
       Language::English,
       Answer::Ok,
       {{"Your free GDI-Ressources are at 8%" + englishWarning, Buttons::OkCancel},
        {englishOk, Buttons::Ok},
        {englishRefusal, Buttons::Ok}},
       true},
      {8,
       Language::English,
       Answer::Cancel,
       {{"Your free GDI-Ressources are at 8%" + englishWarning, Buttons::OkCancel}},
       true},
      {0,
       Language::German,
       Answer::Cancel,
       {{"Die freien GDI-Ressourcen liegen bei 0%" + germanWarning, Buttons::OkCancel}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.percent) + (c.language == Language::German ? " D" : " E") +
                 (c.firstAnswer == Answer::Ok ? " OK" : " Cancel"));
    ScriptedPrompt prompt;
    // One answer is enough even where three boxes appear, since only the first offers a choice;
    // the others have just an OK button.
    prompt.answers = {c.firstAnswer};
    FixedFreeResources source(c.percent);
    EXPECT_EQ(CheckFreeResources(prompt, source, c.language), c.abandon);
    // Fatal on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(prompt.shown.size(), c.shown.size());
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(prompt.shown[i].text, c.shown[i].text) << i;
      EXPECT_EQ(prompt.shown[i].buttons, c.shown[i].buttons) << i;
      EXPECT_EQ(prompt.shown[i].title, c.language == Language::German
                                           ? "Speicherverbrauch im Baum"
                                           : "Used Diskspace in Directory");
      EXPECT_FALSE(prompt.shown[i].stopIcon);
    }
  }
}

// Each open window costs one percent, and the result stops at 0: 150 windows give 0, not -50. 81
// windows leave 19, the first value that warns, and 92 leave 8, the first that is refused.
TEST(ResourceGuard, TheBudgetIsAHundredListWindows) {
  for (auto [open, free] : {std::pair{0, 100}, {1, 99}, {81, 19}, {92, 8}, {100, 0}, {150, 0}}) {
    // The init capture makes an ordinary variable of open, since a C++17 lambda cannot capture a
    // structured binding directly.
    ListWindowBudget budget([open = open] { return open; });
    EXPECT_EQ(budget.FreePercent(), free) << open;
  }
}

}  // namespace
}  // namespace dw
