/*
 * Fills a fixed, modal dialog with texts in the language given to the constructor, then centres it
 * whenever it is shown or becomes active.
 */
#include "dialogs/about_box.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "dialogs/centring.h"

namespace dw {
namespace {

constexpr const char* kAboutGerman =
    "ANZEIGE SPEICHERVERBRAUCH IM BAUM\nDokumentation in DIRWEIGH.WRI";
constexpr const char* kAboutEnglish =
    "COMPUTE USED DISK-SPACE\nFor Documentation see DIRWEIGH.WRI\n";

// Who wrote it, an empty line, an invitation to write, and where to.
constexpr const char* kAuthorGerman =
    "Die Dirweigh-Entwickler\n"
    "\n"
    "Über Hinweise und Fehlermeldungen freuen wir uns:\n"
    "im Issue-Tracker des Projekts";
constexpr const char* kAuthorEnglish =
    "The Dirweigh developers\n"
    "\n"
    "Feedback and bug reports are welcome:\n"
    "in the project's issue tracker";

}  // namespace

AboutBox::AboutBox(Language language, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  controls_ = BuildControls(AboutBoxLayout(), this);
  // Pins the size the dialog has at this point, so whatever resizes it has to run earlier.
  setFixedSize(size());
  setModal(true);
  setWindowTitle(QStringLiteral("DIRWEIGH.EXE, Version ") + QLatin1String(kVersionText));
  controls_.get<QLabel>("AboutText")
      ->setText(QString::fromUtf8(Tr(language, kAboutGerman, kAboutEnglish)));
  controls_.get<QLabel>("Autor")->setText(
      QString::fromUtf8(Tr(language, kAuthorGerman, kAuthorEnglish)));
  auto* ok = controls_.get<QPushButton>("OKButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window manager may add the frame only after the show event, which makes the outer size grow;
  // changeEvent therefore centres once more.
  CentreOnScreen(this);
}

void AboutBox::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // ActivationChange also arrives when the dialog loses activation; isActiveWindow leaves that
  // case out, so it moves only on becoming active.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) CentreOnScreen(this);
}

}  // namespace dw
