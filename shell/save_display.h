// Saving a list window to the report file: the first save of a program run
// asks for the file and creates it, later saves append to it until the
// save-as command forgets it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/prompt.h"
#include "base/settings.h"
#include "engine/failure.h"
#include "engine/language.h"
#include "engine/report.h"

class QDateTime;
class QLocale;

namespace dw {

// The report file of this program run; the main window owns one. Empty and
// closed until the first save.
struct ReportState {
  std::string file;  // full path of the chosen file
  ReportWriter writer;

  // What save-as and the end of the program do: forget the file and close it.
  void Forget() {
    file.clear();
    writer.Close();
  }
};

// What a save needs of the program around it.
struct SaveServices {
  Prompt& prompt;
  const ProfileFile& settings;
  ErrorReporter& reporter;
  Language language;
  // The moment of the save as text; empty: CurrentDateText().
  std::function<std::string()> now;
};

// Appends the block of `list` to the report file, choosing and creating the
// file first when none is chosen. A cancelled dialog asks whether not to save
// after all (Retry shows the dialog again). Failures are reported as
// "SaveDisplay" with the step reached (9010..9090); what was written stays.
// True when the block was written.
bool SaveDisplay(ReportState& report, const ListSnapshot& list, const SaveServices& services);

// The save-as command: forgets the report file, then saves into a new one.
bool SaveDisplayAs(ReportState& report, const ListSnapshot& list, const SaveServices& services);

// The folder stored for the next program run: the path up to its last "/",
// "/" for a file directly in "/"; "" when the path holds no "/".
std::string ReportDirectory(std::string_view file);

// The current date and time in the general date format of the user's locale,
// as ReportDateText writes it.
std::string CurrentDateText();

// A moment as a report block shows it: the general date format of `locale`
// with Latin digits and without the direction marks some locales add. Where
// that still holds a character Windows-1252 lacks (an Arabic "PM"), the C
// locale's form, so that the date never turns into "?".
std::string ReportDateText(const QDateTime& when, const QLocale& locale);

}  // namespace dw
