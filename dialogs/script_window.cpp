/*
 * Edits the list of start directories. entries_ holds the script in sorted order and the list box
 * is only a copy of it, rebuilt by ShowEntries after every change. A folder picked in Dir1 becomes
 * aktDir_, which Add inserts into entries_; Save writes them to the settings file and ReadScript
 * brings them back. Handlers record what the buttons may do in flags, then call UpdateButtons to
 * apply them. While running_ is set, editing is refused and a close turns into a request to stop.
 */
#include "dialogs/script_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QListWidget>
#include <algorithm>

#include "dialogs/accessible_interfaces.h"
#include "dialogs/centring.h"
#include "dialogs/controls.h"
#include "dialogs/directory_chooser.h"
#include "dialogs/name_order.h"
#include "dialogs/path_text.h"

namespace dw {
namespace {

constexpr int kPathRole = Qt::UserRole;

}  // namespace

ScriptWindow::ScriptWindow(ScriptServices services, std::unique_ptr<ScriptRunHost> host,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      services_(std::move(services)),
      host_(std::move(host)) {
  InstallAccessibleInterfaces();
  controls_ = BuildControls(ScriptWindowLayout(), this);
  // Must follow BuildControls, which gives the window its size.
  setFixedSize(size());

  auto* dir1 = controls_.get<DirList>("Dir1");
  chooser_ = new DirectoryChooser(controls_.get<DriveList>("Drive1"), dir1, nullptr,
                                  services_.prompt, services_.reporter, services_.language, this);
  connect(dir1, &DirList::pathChanged, this, &ScriptWindow::OnDirChosen);
  // A click on the folder already open need not change the path, yet should still make it the
  // current directory. OnDirChosen may therefore run twice for one click, which does no harm: it
  // only copies Dir1's path and updates the buttons.
  connect(dir1, &QListWidget::itemClicked, this, &ScriptWindow::OnDirChosen);
  connect(dir1, &DirList::mouseMoved, this, [this] { ShowHelp(help_.dir1); });

  // The list keeps its own order (NameBefore): Qt's would be by
  // character code alone.
  auto* list = controls_.get<QListWidget>("ScriptList");
  // Row n must stay entries_[n], since Remove erases by row number.
  list->setSortingEnabled(false);
  connect(list, &QListWidget::itemSelectionChanged, this, &ScriptWindow::OnEntrySelected);

  const std::pair<const char*, void (ScriptWindow::*)()> commands[] = {
      {"AddButton", &ScriptWindow::Add},
      {"RemoveButton", &ScriptWindow::Remove},
      {"SaveButton", &ScriptWindow::Save},
      {"RunButton", &ScriptWindow::RunScript}};
  for (const auto& [name, command] : commands) {
    connect(controls_.get<QAbstractButton>(name), &QAbstractButton::clicked, this, command);
  }
  connect(controls_.get<QAbstractButton>("CloseButton"), &QAbstractButton::clicked, this,
          &QWidget::close);
  // Escape is the Close button, where that can be pressed.
  auto* escape = new QAction(this);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  escape->setShortcutContext(Qt::WindowShortcut);
  addAction(escape);
  connect(escape, &QAction::triggered, this, [this] {
    auto* close = controls_.get<QAbstractButton>("CloseButton");
    if (close->isEnabled() && !close->isHidden()) close->click();
  });

  for (QWidget* w : {controls_.find("AddButton"), controls_.find("RemoveButton"),
                     controls_.find("SaveButton"), controls_.find("RunButton"),
                     controls_.find("CloseButton"), controls_.find("AktDir"), list->viewport()}) {
    // Without tracking, move events arrive only while a mouse button is held. The list box is
    // watched through its viewport, which is the widget that receives its mouse events.
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
  UpdateButtons();
}

ScriptWindow::~ScriptWindow() = default;

void ScriptWindow::Load(const QWidget* over, const std::string& currentPath,
                        const std::string& fallbackDir) {
  // Opening a folder below makes Dir1 report a new path. The flag keeps OnDirChosen from replacing
  // aktDir_ with the fallback directory when currentPath cannot be opened.
  loading_ = true;
  Guarded(services_.reporter, "frmScript_Load", [&](long&) {
    if (over != nullptr) CentreOver(this, over);
    aktDir_ = currentPath;
    controls_.get<Panel3D>("AktDir")->setText(DisplayText(aktDir_));
    OpenCurrentPath(currentPath, fallbackDir);
    ReadScript();
  });
  loading_ = false;
  removeArmed_ = false;
  // A stored script of nine or ten entries leaves Add in sight, only greyed.
  addUsable_ = RoomToAdd() && !aktDir_.empty();
  UpdateButtons();
}

// A path that has gone, or a drive that is not ready, skips only this step.
void ScriptWindow::OpenCurrentPath(const std::string& currentPath, const std::string& fallbackDir) {
  // The first path that opens wins; when none does, the loading goes on without one.
  for (const std::string& path : {currentPath, fallbackDir, HomeDirectory()}) {
    if (path.empty()) continue;
    try {
      chooser_->setPath(path);
      return;
    } catch (const Failure& f) {
      // Other failures go up to Load, which reports them and reads no script.
      if (!IsListingFailure(f)) throw;
    }
  }
}

void ScriptWindow::ReadScript() {
  entries_.clear();
  ShowEntries();
  for (int place = 0; place < ini::kScriptPlaces; ++place) {
    std::string entry = ReadScriptPlace(services_.settings, place);
    // Gaps close up here: "/b", an empty place and "/a" load as "/a", "/b", and the next Save
    // stores them in places 0 and 1.
    if (entry.empty()) continue;
    // std::move is only a cast, so the search still sees the whole entry whichever argument is
    // evaluated first. upper_bound puts a duplicate after its equals.
    entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), entry, NameBefore),
                    std::move(entry));
    // Shown after each entry, so that if a later place fails, the list box still matches entries_.
    ShowEntries();
  }
}

void ScriptWindow::ShowEntries() {
  auto* list = controls_.get<QListWidget>("ScriptList");
  // Clearing a list with a selected row would otherwise signal a selection change in the middle of
  // the rebuild. Afterwards no row is selected.
  const QSignalBlocker quiet(list);
  list->clear();
  for (const std::string& entry : entries_) {
    auto* item = new QListWidgetItem(DisplayText(entry), list);
    // The shown text may have lost bytes that are not UTF-8; the item keeps the exact path beside
    // it.
    item->setData(kPathRole, PathBytes(entry));
  }
}

void ScriptWindow::OnDirChosen() {
  if (loading_) return;
  aktDir_ = controls_.get<DirList>("Dir1")->path();
  controls_.get<Panel3D>("AktDir")->setText(DisplayText(aktDir_));
  // Only ever switches Add on. With a full script the flag stays as the last Add, Remove or Load
  // left it.
  if (RoomToAdd()) addUsable_ = true;
  UpdateButtons();
}

void ScriptWindow::OnEntrySelected() {
  // Losing the selection does not disarm Remove, which checks for itself that a row is selected.
  if (controls_.get<QListWidget>("ScriptList")->selectedItems().isEmpty()) return;
  removeArmed_ = true;
  UpdateButtons();
}

void ScriptWindow::Add() {
  if (running_) return;
  if (!aktDir_.empty()) {
    entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), aktDir_, NameBefore),
                    aktDir_);
    ShowEntries();
  }
  ApplyAddRule();
  UpdateButtons();
}

void ScriptWindow::Remove() {
  auto* list = controls_.get<QListWidget>("ScriptList");
  const QList<QListWidgetItem*> selected = list->selectedItems();
  if (running_ || selected.isEmpty()) return;
  // The row number serves as the index into entries_, so this must come before ShowEntries
  // rebuilds the rows.
  entries_.erase(entries_.begin() + list->row(selected.front()));
  ShowEntries();
  // The rebuilt list has no selection, so Remove waits for a new one.
  removeArmed_ = false;
  ApplyAddRule();
  UpdateButtons();
}

void ScriptWindow::Save() {
  if (running_) return;
  // Every place is written, so no entry of an older, longer script stays.
  Guarded(services_.reporter, "SaveButton", [&](long&) {
    // An entry the file cannot hold would stop the writing halfway and leave
    // places of the old script among the new ones: nothing is written then.
    for (const std::string& entry : entries_) {
      if (!CanStoreValue(entry)) throw UnstorableValue();
    }
    // With three entries, places 0 to 2 get them and all later places get an empty string, which
    // ReadScript skips.
    for (int place = 0; place < ini::kScriptPlaces; ++place) {
      const auto i = static_cast<std::size_t>(place);
      services_.settings.WriteOrThrow(ini::kScriptSection, ini::ScriptKey(place),
                                      i < entries_.size() ? entries_[i] : std::string());
    }
  });
}

bool ScriptWindow::RoomToAdd() const {
  // With eight entries there is still room, and the ninth fills the script: 9 <= 8 is false.
  return static_cast<int>(entries_.size()) <= kMaxAddEntries;
}

void ScriptWindow::ApplyAddRule() {
  addShown_ = RoomToAdd();
  addUsable_ = RoomToAdd();
}

// Nothing that edits or starts a script works during the run.
void ScriptWindow::UpdateButtons() {
  QWidget* add = controls_.find("AddButton");
  add->setVisible(addShown_);
  // running_ is combined here and not stored in addUsable_, so the state from before a run returns
  // once running_ is cleared and the buttons are updated.
  add->setEnabled(addUsable_ && !running_);
  controls_.find("RemoveButton")->setEnabled(!running_ && removeArmed_);
  controls_.find("SaveButton")->setEnabled(!running_);
  controls_.find("RunButton")->setEnabled(!running_);
}

bool ScriptWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
    const std::pair<QObject*, const std::string*> helps[] = {
        {controls_.find("AddButton"), &help_.add},
        {controls_.find("RemoveButton"), &help_.remove},
        {controls_.find("SaveButton"), &help_.save},
        {controls_.find("RunButton"), &help_.run},
        {controls_.find("CloseButton"), &help_.close},
        {controls_.find("AktDir"), &help_.aktDir},
        {controls_.get<QListWidget>("ScriptList")->viewport(), &help_.scriptList}};
    for (const auto& [control, text] : helps) {
      if (watched == control) ShowHelp(*text);
    }
  }
  // The event is only observed: the base class returns false, and the control still handles it.
  return QWidget::eventFilter(watched, event);
}

void ScriptWindow::ShowHelp(const std::string& text) {
  controls_.get<Panel3D>("ScriptPanel")->setText(DisplayText(text));
}

void ScriptWindow::closeEvent(QCloseEvent* event) {
  if (running_) {
    // The close is refused for now, so closed() is not emitted; the flag remembers that the window
    // is to close after the run.
    closeAfterRun_ = true;
    host_->RequestStop();
    event->ignore();
    return;
  }
  event->accept();
  if (!closedOnce_) {
    // Set before the signal, so that a slot which closes the window again cannot cause a second
    // one.
    closedOnce_ = true;
    emit closed();
  }
}

}  // namespace dw
