/*
 * Turns a list snapshot into a block of text and appends it to a report file that the user picks
 * once. The choice lives in the caller's ReportState: while its file name is empty, a save runs
 * the dialog and creates the file, and later saves append to the same one. The date in the block
 * is reduced to characters the Windows-1252 check accepts before it is written.
 */
#include "shell/save_display.h"

#include <QDateTime>
#include <QLocale>

#include "view/system_locale.h"

namespace dw {

// Splits at the last slash: "/home/a.txt" gives "/home", "/a.txt" gives "/", and a bare "a.txt"
// gives "", for which SaveDisplay stores no folder.
std::string ReportDirectory(std::string_view file) {
  const auto slash = file.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return std::string(file.substr(0, slash));
}

std::string CurrentDateText() {
  return ReportDateText(QDateTime::currentDateTime(), QLocale::system());
}

std::string ReportDateText(const QDateTime& when, const QLocale& locale) {
  QString text;
  for (const QChar c : QString::fromStdString(GeneralDateTime(when, locale))) {
    if (c.category() == QChar::Other_Format) continue;  // U+200F, U+061C: direction marks
    // Digits of other scripts become ASCII by value: U+0663 has the value 3 and is written as "3".
    if (c.isDigit()) {
      text += QChar(u'0' + c.digitValue());
    } else if (c.category() == QChar::Separator_Space) {
      text += QLatin1Char(' ');  // U+202F before "PM" and the like
    } else {
      text += c;
    }
  }
  const std::string utf8 = text.toStdString();
  // A question mark in the converted text counts as a character that did not fit. The whole date
  // is then formatted anew in the C locale, not patched character by character.
  if (ToWindows1252(utf8).find('?') == std::string::npos) return utf8;
  return GeneralDateTime(when, QLocale::c());
}

bool SaveDisplay(ReportState& report, const ListSnapshot& list, const SaveServices& services) {
  const bool german = services.language == Language::German;
  bool written = false;
  Guarded(services.reporter, "SaveDisplay", [&](long& statement) {
    bool newFile = false;
    statement = 9010;
    if (report.file.empty()) {
      statement = 9020;
      const std::string directory = ReadReportDirectory(services.settings);
      statement = 9040;
      newFile = true;
      SaveDialogRequest request;
      statement = 9050;
      request.directory = directory;
      statement = 9060;
      request.filter = "Text-Dateien (*.txt)";
      request.defaultSuffix = "txt";
      request.title = german ? "Speicheranzeige speichern " : "Save display in file";
      std::optional<std::string> chosen;
      // Retry shows the same request again. Any other answer leaves the lambda with report.file
      // still empty and written still false.
      for (;;) {
        statement = 9090;
        chosen = services.prompt.SaveFile(request);
        if (chosen) break;
        if (services.prompt.Message(
                german ? "Wirklich nicht speichern ? " : "you really don't want to save ? ",
                german ? "Speichern" : "saving data", Buttons::RetryCancel,
                false) != Answer::Retry) {
          return;  // nothing chosen, nothing written; the next save asks again
        }
      }
      report.file = *chosen;
      // Remembering the folder is a convenience; the save goes on without it.
      if (const std::string folder = ReportDirectory(report.file); !folder.empty()) {
        services.settings.WritePrivateProfileString(ini::kReportDir.section, ini::kReportDir.key,
                                                    folder);
      }
      report.writer.Create(report.file);
    }
    const std::string date = services.now ? services.now() : CurrentDateText();
    // A report deleted or moved away since the last save starts again as a
    // new file, and the message says so.
    if (report.writer.Append(ReportBlock(services.language, list, date), services.language) ==
        ReportWriter::Landed::kNewFile) {
      newFile = true;
    }
    // Set once Append has returned, so the result does not depend on the message box below.
    written = true;
    const std::string message =
        newFile ? (german ? "Anzeige wurde in Datei " + report.file + " gespeichert"
                          : "Data stored in File  " + report.file + " ")
                : (german ? "Anzeige wurde an Datei " + report.file + " hinzugefügt"
                          : "Data added to File  " + report.file + " ");
    services.prompt.Message(message, ProgramTitle(services.language), Buttons::Ok, false);
  });
  return written;
}

// The name must be dropped first, since SaveDisplay opens its dialog only while report.file is
// empty.
bool SaveDisplayAs(ReportState& report, const ListSnapshot& list, const SaveServices& services) {
  report.Forget();
  return SaveDisplay(report, list, services);
}

}  // namespace dw
