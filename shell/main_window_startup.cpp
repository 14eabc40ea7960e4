// Start-up of the main window, the language dialog of a first start and the
// placing of the selection window.
#include <QMdiSubWindow>
#include <QScrollBar>

#include "dialogs/captions.h"
#include "dialogs/centring.h"
#include "dialogs/controls.h"
#include "dialogs/drive_list.h"
#include "dialogs/language_dialog.h"
#include "dialogs/select_window.h"
#include "shell/accessibility.h"
#include "shell/application.h"
#include "shell/list_window.h"
#include "shell/main_window.h"

namespace dw {

MainWindow::LoadResult MainWindow::Load() {
  CentreOnScreen(this);
  LoadResult result = LoadResult::Started;
  Guarded(*reporter_, "Form_Load", [&](long& statement) {
    statement = 11010;
    state_.columnWidths = IniHolenSpalte(settings_, *reporter_);
    statement = 11070;
    state_.lastPath = startPath_ ? *startPath_ : ReadLastPath(settings_);
    statement = 11090;
    std::optional<Language> language = chosenLanguage_ ? chosenLanguage_ : ReadLanguage(settings_);
    if (!language) {
      result = LoadResult::AskingLanguage;
      AskLanguage();
      return;
    }
    state_.language = *language;
    // Qt's dialogs (the save dialog, the buttons of message boxes) speak
    // the program's language, not the locale's.
    InstallQtTranslations(state_.language);
    state_.defaultChart = static_cast<ChartType>(ReadDefaultChart(settings_));
    LoadScanOptions();

    SetCommandVisible("StartButton", true);
    SetCommandVisible("StopButton", false);
    SetCommandVisible("ListeButton", false);
    SetCommandVisible("ChartButton", true);
    SetCommandEnabled("ChartButton", false);

    LoadSelectWindow();
    state_.listWindows.Reset();
    if (CheckResources()) {
      result = LoadResult::Refused;
      close();
      return;
    }
    state_.currentList = IniNewChild();
    ApplyCaptions();
    FitClientArea();
    PlaceSelectWindow();

    // The drive of the last path first, not ready by the drive lists' own
    // check; then the directory itself.
    statement = 10010;
    select_->checkDriveReady(state_.lastPath);
    statement = 10020;
    select_->setStartDirectory(state_.lastPath);
  });
  return result;
}

void MainWindow::AskLanguage() {
  hide();
  auto* dialog = new LanguageDialog([this](Language chosen) {
    // A settings file that cannot be written must not bring the dialog back
    // in a loop: the choice holds for this run all the same.
    Guarded(*reporter_, "Form3", [&](long&) {
      settings_.WriteOrThrow(ini::kLanguage.section, ini::kLanguage.key, LanguageCode(chosen));
    });
    chosenLanguage_ = chosen;
    if (Load() == LoadResult::Started) show();
  });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  languageDialog_ = dialog;
  dialog->show();
}

void MainWindow::LoadSelectWindow() {
  if (selectSub_ != nullptr) return;
  select_ = new SelectWindow(prompt_, *reporter_, [this] { return state_.language; });
  select_->setProperty(kTagProperty, kSelectWindowTag);
  select_->controls().get<DriveList>("Drive1")->setNumbers(numbers_);
  selectSub_ = new FixedSubWindow(select_);
  selectSub_->setTabOut([this](bool forward) { TabIntoButtonBar(forward); });
  mdi_->addSubWindow(selectSub_);
  selectSub_->show();
  selectSub_->FitFrame();
  SyncAccessibleNames(SelectWindowLayout(), select_->controls(), state_.language);
  NameUntitledWindow(*select_, SelectWindowLayout(), state_.language);
  connect(select_, &SelectWindow::dirListHovered, this, [this] {
    if (texts_) ShowHelp(texts_->selectHelp);
  });
}

void MainWindow::ApplyCaptions() {
  texts_ = std::make_unique<MainTexts>(SetCaptionsParent(controls_, state_.language, *reporter_));
  setWindowTitle(QString::fromStdString(texts_->windowCaption));
  SyncAccessibleNames(MainWindowLayout(), controls_, state_.language);
}

void MainWindow::PlaceSelectWindow() {
  if (selectSub_ == nullptr) return;
  // A vertical scroll bar takes its width from the area's right edge; docked
  // under it, the window would bring up a horizontal one as well.
  const QScrollBar* bar = mdi_->verticalScrollBar();
  const int right = width() - (bar->isVisible() ? bar->width() : 0);
  const int left = right - selectSub_->width() - Twips(200);
  selectSub_->move(std::max(0, left), 0);
  dockedAt_ = selectSub_->pos();
}

}  // namespace dw
