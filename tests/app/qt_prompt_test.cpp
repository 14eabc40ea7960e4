// The message boxes and the save dialog shown with Qt, answered from the
// event loop of the box itself.
#include "shell/qt_prompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "tests/support/file_fixtures.h"

namespace dw::testing {
namespace {

// Runs `answer` on the modal widget as soon as it is shown.
void WhenShown(std::function<void(QWidget*)> answer) {
  // Must be set up before the prompt is called, because that call blocks. The zero timer fires
  // once the box's own event loop runs, when the box is the active modal widget. The answer is
  // captured by value since it outlives this function.
  QTimer::singleShot(0, [answer] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    answer(modal);
  });
}

// One way to answer a box: the button set asked for, the button pressed, the Answer expected and
// the buttons the box must offer.
struct BoxCase {
  const char* name;
  Buttons buttons;
  QMessageBox::StandardButton press;  // NoButton: Escape
  Answer expected;
  std::vector<QMessageBox::StandardButton> shown;
};

TEST(QtPrompt, MessageBoxesAnswerWithTheButtonPressed) {
  QApplication::setApplicationDisplayName("Dirweigh");
  using SB = QMessageBox::StandardButton;
  // Escape depends on the set: with OK alone it counts as OK, while beside a Cancel button it
  // means Cancel.
  const BoxCase cases[] = {
      {"OK", Buttons::Ok, SB::Ok, Answer::Ok, {SB::Ok}},
      {"OK by Escape", Buttons::Ok, SB::NoButton, Answer::Ok, {SB::Ok}},
      {"OK of OK/Cancel", Buttons::OkCancel, SB::Ok, Answer::Ok, {SB::Ok, SB::Cancel}},
      {"Cancel", Buttons::OkCancel, SB::Cancel, Answer::Cancel, {SB::Ok, SB::Cancel}},
      {"Cancel by Escape", Buttons::OkCancel, SB::NoButton, Answer::Cancel, {SB::Ok, SB::Cancel}},
      {"Retry", Buttons::RetryCancel, SB::Retry, Answer::Retry, {SB::Retry, SB::Cancel}},
      {"Cancel of Retry/Cancel",
       Buttons::RetryCancel,
       SB::Cancel,
       Answer::Cancel,
       {SB::Retry, SB::Cancel}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SB> shown;
    // Capturing by reference works because Message returns only after this answer has closed the
    // box, while the locals are still alive.
    WhenShown([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      for (QAbstractButton* b : box->buttons()) shown.push_back(box->standardButton(b));
      if (c.press == SB::NoButton) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
      } else {
        box->button(c.press)->click();
      }
    });
    QtPrompt prompt;
    EXPECT_EQ(prompt.Message("text", "title", c.buttons, false), c.expected);
    // Only the set of buttons matters, not their order in the box, so both lists are sorted before
    // they are compared.
    std::sort(shown.begin(), shown.end());
    std::vector<SB> expected = c.shown;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
  }
}

TEST(QtPrompt, TheTextIsPlainAndAnEmptyTitleIsTheProgramsName) {
  QApplication::setApplicationDisplayName("Dirweigh");
  QString text, title;
  // Icon and format start with values other than the expected ones, so an answer that never ran
  // cannot pass.
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
  WhenShown([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // The properties are copied while the box is open; after Message returns it may no longer
    // exist.
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    format = box->textFormat();
    box->button(QMessageBox::Ok)->click();
  });
  QtPrompt prompt;
  // The tags in the text would be taken for markup under Qt's automatic format; as plain text they
  // must come through unchanged. The last argument, true, asks for the stop icon.
  prompt.Message("Modul <b>x</b>\nline 2", "", Buttons::Ok, true);
  EXPECT_EQ(text, "Modul <b>x</b>\nline 2");
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(title, "Dirweigh");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(QtPrompt, TheSaveDialogIsQtsOwnAndGivesTheChosenFile) {
  TempDir dir;
  QString title, start;
  QStringList filters;
  // Starts as true, so the check below passes only if the answer has seen Qt's own dialog.
  bool native = true;
  WhenShown([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    start = dialog->directory().absolutePath();
    filters = dialog->nameFilters();
    native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), "txt");
    // The name is chosen without an extension: "report" must come back as "report.txt" through the
    // default suffix.
    dialog->selectFile(QString::fromStdString((dir / "report").string()));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  QtPrompt prompt;
  const std::optional<std::string> file =
      prompt.SaveFile({"Save display in file", dir.path().string(), "Text-Dateien (*.txt)", "txt"});
  EXPECT_EQ(title, "Save display in file");
  EXPECT_EQ(start.toStdString(), dir.path().string());
  EXPECT_EQ(filters, QStringList{"Text-Dateien (*.txt)"});
  EXPECT_FALSE(native);
  EXPECT_EQ(file, (dir / "report.txt").string());

  // A dismissed dialog gives no file at all, not an empty name.
  WhenShown([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(prompt.SaveFile({"t", dir.path().string(), "Text-Dateien (*.txt)", "txt"}),
            std::nullopt);
}

}  // namespace
}  // namespace dw::testing
