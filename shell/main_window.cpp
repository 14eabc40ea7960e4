#include "shell/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QToolButton>

#include "base/error_reporter.h"
#include "base/resource_guard.h"
#include "dialogs/captions.h"
#include "dialogs/centring.h"
#include "dialogs/controls.h"
#include "dialogs/path_text.h"
#include "dialogs/pictures.h"
#include "dialogs/select_window.h"
#include "shell/list_window.h"
#include "shell/tab_chain.h"

namespace dw {

namespace {

// The nine command buttons, in the order of the button bar.
constexpr const char* kButtons[] = {"StartButton", "StopButton",      "ChartButton",
                                    "ListeButton", "SpeichernButton", "ScriptButton",
                                    "CloseButton", "AboutButton",     "EndeButton"};

// Lays the MDI area out between the two docked panels of the client area.
class ClientArea : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (onResize) onResize();
  }
};

}  // namespace

MainWindow::MainWindow(ProfileFile& settings, Prompt& prompt, NumberFormat numbers, QWidget* parent)
    : QMainWindow(parent), settings_(settings), prompt_(prompt), numbers_(std::move(numbers)) {
  setObjectName("frmMain");
  setWindowIcon(ProgramIcon());
  reporter_ = std::make_unique<PromptErrorReporter>(prompt_, [this] { return state_.language; });
  ownResources_ = std::make_unique<ListWindowBudget>(
      [this] { return static_cast<int>(state_.listWindows.Open().size()); });
  resources_ = ownResources_.get();

  auto* central = new ClientArea(this);
  central_ = central;
  setCentralWidget(central_);
  controls_ = BuildControls(MainWindowLayout(), central_);
  mdi_ = new QMdiArea(central_);
  mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  mdi_->setBackground(palette().dark());
  // The child windows have fixed sizes; one that lies partly outside the
  // area (after Tile, or in a small frame) stays reachable by scrolling.
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The docked place keeps clear of the vertical bar (PlaceSelectWindow).
  mdi_->verticalScrollBar()->installEventFilter(this);
  central->onResize = [this] { LayoutClientArea(); };
  LayoutClientArea();

  BuildMenus();
  FitClientArea();
  ConnectButtons();
  WatchHelp();
  connect(mdi_, &QMdiArea::subWindowActivated, this, &MainWindow::OnSubWindowActivated);
}

MainWindow::~MainWindow() {
  if (cursorBusy_) QApplication::restoreOverrideCursor();
  // The list windows point back at this window's state; let them go first.
  for (QMdiSubWindow* sub : mdi_->subWindowList()) delete sub;
}

void MainWindow::LayoutClientArea() {
  const QWidget* bar = controls_.find("ButtonBar");
  const QWidget* status = controls_.find("SearchPercent");
  const int top = bar->geometry().bottom() + 1;
  const int bottom = status->geometry().top();
  mdi_->setGeometry(0, top, central_->width(), std::max(0, bottom - top));
}

void MainWindow::FitClientArea() {
  const WindowLayout& design = MainWindowLayout();
  resize(Twips(design.clientWidth), Twips(design.clientHeight) + menuBar()->sizeHint().height());
  // Not shown yet: it stays centred as start-up placed it.
  if (!isVisible()) CentreOnScreen(this);
}

void MainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();
  fileMenu_ = bar->addMenu(QString());
  controls_.addAction("mnuLeiste", 1, fileMenu_->menuAction());
  for (int i = 1; i <= 4; ++i) {
    QAction* item = fileMenu_->addAction(QString());
    controls_.addAction("mnuFile", i, item);
    // Items 3 and 4 have neither a caption nor an action.
    if (i > 2) item->setVisible(false);
  }
  controls_.action("mnuFile", 1)->setShortcut(QKeySequence::Save);
  connect(controls_.action("mnuFile", 1), &QAction::triggered, this,
          [this] { SaveCommand(false); });
  connect(controls_.action("mnuFile", 2), &QAction::triggered, this, [this] { SaveCommand(true); });
  controls_.addAction("mnuSep1", -1, fileMenu_->addSeparator());
  QAction* exit = fileMenu_->addAction("E&xit");
  exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  controls_.addAction("mnuFileExit", -1, exit);
  connect(exit, &QAction::triggered, this, &MainWindow::ExitCommand);

  windowMenu_ = bar->addMenu(QString());
  controls_.addAction("mnuLeiste", 2, windowMenu_->menuAction());
  const std::pair<const char*, void (MainWindow::*)()> arrange[] = {
      {"&Cascade", &MainWindow::Cascade},
      {"&Arrange", &MainWindow::Arrange},
      {"&Tile", &MainWindow::Tile}};
  for (int i = 0; i < 3; ++i) {
    QAction* item = windowMenu_->addAction(arrange[i].first);
    controls_.addAction("mnuWindow", i + 1, item);
    connect(item, &QAction::triggered, this, arrange[i].second);
  }
  connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::RebuildWindowMenu);

  BuildOptionsMenu();

  helpMenu_ = bar->addMenu(QString());
  controls_.addAction("mnuLeiste", 3, helpMenu_->menuAction());
  QAction* about = helpMenu_->addAction("&About...");
  about->setShortcut(QKeySequence(Qt::Key_F1));
  controls_.addAction("mnuHelp", 1, about);
  connect(about, &QAction::triggered, this, &MainWindow::AboutCommand);

  // Escape stops a running analysis; it only fires while Stop is usable.
  auto* stop = new QAction(this);
  stop->setShortcut(QKeySequence(Qt::Key_Escape));
  stop->setShortcutContext(Qt::WindowShortcut);
  addAction(stop);
  connect(stop, &QAction::triggered, this, [this] {
    const QWidget* button = controls_.find("StopButton");
    if (button->isEnabled() && !button->isHidden()) StopCommand();
  });

  // F5 analyses the active list window's start directory again.
  auto* again = new QAction(this);
  again->setShortcut(QKeySequence(Qt::Key_F5));
  again->setShortcutContext(Qt::WindowShortcut);
  addAction(again);
  connect(again, &QAction::triggered, this, [this] { AnalyseAgain(activeListWindow()); });
}

void MainWindow::RebuildWindowMenu() {
  // The fixed items stay; the list of child windows below them is new each time.
  const QList<QAction*> items = windowMenu_->actions();
  for (qsizetype i = 3; i < items.size(); ++i) {
    windowMenu_->removeAction(items[i]);
    items[i]->deleteLater();
  }
  const QList<QMdiSubWindow*> children = mdi_->subWindowList(QMdiArea::CreationOrder);
  if (children.isEmpty()) return;
  windowMenu_->addSeparator();
  QMdiSubWindow* current = mdi_->currentSubWindow();
  int number = 1;
  for (QMdiSubWindow* sub : children) {
    QString title = OneLineText(TitleText(sub->windowTitle()));
    title.replace('&', "&&");
    const QString text = number < 10 ? QString("&%1 %2").arg(number).arg(title)
                                     : QString("%1 %2").arg(number).arg(title);
    QAction* item = windowMenu_->addAction(text);
    item->setCheckable(true);
    item->setChecked(sub == current);
    connect(item, &QAction::triggered, this, [this, child = QPointer<QMdiSubWindow>(sub)] {
      if (child) mdi_->setActiveSubWindow(child);
    });
    ++number;
  }
}

void MainWindow::ConnectButtons() {
  const std::pair<const char*, std::function<void()>> handlers[] = {
      {"StartButton", [this] { StartCommand(); }},
      {"StopButton", [this] { StopCommand(); }},
      {"ChartButton", [this] { ChartCommand(); }},
      {"ListeButton", [this] { ListCommand(); }},
      {"SpeichernButton", [this] { SaveCommand(false); }},
      {"ScriptButton", [this] { ScriptCommand(); }},
      {"CloseButton", [this] { CloseCommand(); }},
      {"AboutButton", [this] { AboutCommand(); }},
      {"EndeButton", [this] { ExitCommand(); }},
  };
  for (const auto& [name, handler] : handlers) {
    auto* button = controls_.get<QAbstractButton>(name);
    connect(button, &QAbstractButton::clicked, this, handler);
  }
}

void MainWindow::WatchHelp() {
  for (const char* name : kButtons) {
    QWidget* button = controls_.find(name);
    button->setMouseTracking(true);
    button->installEventFilter(this);
  }
  QWidget* bar = controls_.find("ButtonBar");
  bar->setMouseTracking(true);
  bar->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::Show || type == QEvent::Hide) && watched == mdi_->verticalScrollBar()) {
    // The bar came or went: a docked selection window moves with it.
    if (selectSub_ != nullptr && selectSub_->pos() == dockedAt_) PlaceSelectWindow();
  } else if ((type == QEvent::MouseMove || type == QEvent::Enter) && texts_ != nullptr) {
    if (QWidget* bar = controls_.find("ButtonBar"); watched == bar) {
      // A button passes its mouse moves on to the bar: the button's own
      // help stays then.
      const auto* move = type == QEvent::MouseMove ? static_cast<QMouseEvent*>(event) : nullptr;
      if (move == nullptr || bar->childAt(move->position().toPoint()) == nullptr) {
        ShowHelp(texts_->buttonBarLine);
      }
    } else {
      for (const char* name : kButtons) {
        if (watched == controls_.find(name)) ShowHelp(texts_->HelpFor(name));
      }
    }
  } else if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
    // Focus marking: the focused button underlines its caption.
    if (auto* button = qobject_cast<QToolButton*>(watched)) {
      QFont font = button->font();
      font.setUnderline(type == QEvent::FocusIn);
      button->setFont(font);
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::focusNextPrevChild(bool next) {
  // Also where a disabled button hands its focus on while another window is
  // active: the focus that comes back when this window is active again.
  // The buttons are stepped through here in both directions: Qt's own
  // Shift+Tab walks the whole focus chain of the frame and ends in the last
  // child window that takes the focus, which activates it.
  if (FocusInButtonBar()) {
    if (QWidget* stop = NextTabStop(controls_.find("ButtonBar"), focusWidget(), next)) {
      stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    } else {
      TabIntoActiveChild(next);
    }
    return true;
  }
  return QMainWindow::focusNextPrevChild(next);
}

void MainWindow::TabIntoActiveChild(bool forward) {
  // Only the active child: entering another one would activate it, and with
  // it change what the commands work on.
  std::vector<QWidget*> stops;
  if (QMdiSubWindow* sub = mdi_->currentSubWindow()) stops = TabStops(sub);
  if (stops.empty()) stops = TabStops(controls_.find("ButtonBar"));
  if (!stops.empty()) {
    (forward ? stops.front() : stops.back())
        ->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  }
}

void MainWindow::TabIntoButtonBar(bool forward) {
  const std::vector<QWidget*> stops = TabStops(controls_.find("ButtonBar"));
  if (!stops.empty()) {
    (forward ? stops.front() : stops.back())
        ->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  }
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    if (!tip.isEmpty()) ShowHelp(tip.toStdString());
    return true;
  }
  return QMainWindow::event(event);
}

void MainWindow::ShowHelp(const std::string& text) {
  statusPanel()->setText(QString::fromStdString(text));
}

Panel3D* MainWindow::statusPanel() const {
  return controls_.get<Panel3D>("SearchPercent");
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  PlaceSelectWindow();
}

int MainWindow::ActiveTag() const {
  return TagOf(mdi_->currentSubWindow());
}

ListWindow* MainWindow::activeListWindow() const {
  return ListWindowOf(mdi_->currentSubWindow());
}

QMdiSubWindow* MainWindow::subWindowOf(const QWidget* content) const {
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    if (sub->widget() == content) return sub;
  }
  return nullptr;
}

void MainWindow::setFreeResourceSource(FreeResourceSource* source) {
  resources_ = source != nullptr ? source : ownResources_.get();
}

bool MainWindow::CheckResources() {
  return CheckFreeResources(prompt_, *resources_, state_.language);
}

void MainWindow::SetCommandEnabled(const char* name, bool enabled) {
  controls_.find(name)->setEnabled(enabled);
}

void MainWindow::SetCommandVisible(const char* name, bool visible) {
  controls_.find(name)->setVisible(visible);
}

void MainWindow::ShowViewButton(bool chart, bool enable) {
  const char* shown = chart ? "ChartButton" : "ListeButton";
  const char* hidden = chart ? "ListeButton" : "ChartButton";
  if (enable) SetCommandEnabled(hidden, false);
  SetCommandVisible(shown, true);
  SetCommandVisible(hidden, false);
  if (enable) SetCommandEnabled(shown, true);
}

void MainWindow::SetSaveItemsEnabled(bool enabled) {
  controls_.action("mnuFile", 1)->setEnabled(enabled);
  controls_.action("mnuFile", 2)->setEnabled(enabled);
}

}  // namespace dw
