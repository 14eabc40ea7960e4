/*
 * Shows messages and the save dialog as modal Qt dialogs and turns their outcome into an Answer or
 * a path. Both methods block in exec until the user is done. The parent is a tracked pointer: if
 * that widget is destroyed, later dialogs come up without a parent. Texts are converted as UTF-8,
 * but paths go through QFile's file name encoding.
 */
#include "shell/qt_prompt.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "shell/application.h"

namespace dw {

Answer QtPrompt::Message(const std::string& text, const std::string& title, Buttons buttons,
                         bool stopIcon) {
  QMessageBox box(parent_.data());
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(text));
  box.setWindowTitle(QString::fromStdString(title.empty() ? kProgramName : title));
  box.setIcon(stopIcon ? QMessageBox::Critical : QMessageBox::NoIcon);
  // cancel stays null for an Ok box, and the code after the switch relies on that.
  QAbstractButton* first = nullptr;
  QAbstractButton* cancel = nullptr;
  switch (buttons) {
    case Buttons::Ok:
      first = box.addButton(QMessageBox::Ok);
      box.setEscapeButton(first);
      break;
    case Buttons::OkCancel:
      first = box.addButton(QMessageBox::Ok);
      cancel = box.addButton(QMessageBox::Cancel);
      break;
    case Buttons::RetryCancel:
      first = box.addButton(QMessageBox::Retry);
      cancel = box.addButton(QMessageBox::Cancel);
      break;
  }
  box.setDefaultButton(qobject_cast<QPushButton*>(first));
  if (cancel != nullptr) box.setEscapeButton(cancel);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // A box dismissed without a button counts as Cancel where there is one, otherwise as Ok. So
  // RetryCancel yields Retry only for a real click or key press on that button.
  if (clicked == nullptr || clicked == cancel) {
    return cancel != nullptr ? Answer::Cancel : Answer::Ok;
  }
  return buttons == Buttons::RetryCancel ? Answer::Retry : Answer::Ok;
}

std::optional<std::string> QtPrompt::SaveFile(const SaveDialogRequest& request) {
  QFileDialog dialog(parent_.data(), QString::fromStdString(request.title),
                     QFile::decodeName(request.directory.c_str()),
                     QString::fromStdString(request.filter));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Added only when the typed name has no suffix: with "txt", "report" becomes "report.txt".
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QFile::encodeName(files.front()).toStdString();
}

}  // namespace dw
