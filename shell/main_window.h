// The main window (frmMain): an MDI frame with a button bar, a status panel
// and menus, holding the selection window and the list windows. It starts
// the program, turns the user's commands into calls of the other parts,
// keeps the command states in step and ends the program.
#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/prompt.h"
#include "base/resource_guard.h"
#include "base/settings.h"
#include "dialogs/layout.h"
#include "engine/failure.h"
#include "engine/number_format.h"
#include "engine/scanner.h"
#include "shell/fixed_sub_window.h"
#include "shell/list_window.h"
#include "shell/program_state.h"

class QMenu;

namespace dw {

class FixedSubWindow;
class ListWindow;
class Panel3D;
class SelectWindow;
struct MainTexts;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // settings and prompt must outlive the window.
  MainWindow(ProfileFile& settings, Prompt& prompt, NumberFormat numbers,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // The start-up sequence. Started: the window is ready to be shown.
  // AskingLanguage: no language was stored; the language dialog is open and
  // its Ok stores the choice, runs this sequence again and shows the window.
  // Refused: the resource check refused, the program is to end.
  enum class LoadResult { Started, AskingLanguage, Refused };
  LoadResult Load();

  // The commands that are also given from outside the buttons and menus
  // (a directory on the command line, a row's drill-down, tests and the
  // window renderer); the others run from their buttons.
  void StartCommand();
  // F5 and a row's "Analyse again": the list window's start directory
  // becomes the selection window's and Start runs with that window active,
  // so the analysis replaces its contents. Only where Start could be
  // pressed, and for a window that holds an analysis; a start directory
  // that cannot be opened any more is a plain message (ChooseStartDirectory).
  void AnalyseAgain(ListWindow* list);
  // Makes path the selection window's directory. A folder removed, renamed
  // or made unreadable since it was listed is a plain message; any other
  // failure is reported as `procedure`. False when path was not chosen.
  bool ChooseStartDirectory(const std::string& path, const char* procedure);
  void SaveCommand(bool saveAs);
  void CloseCommand();
  void Cascade();
  void Arrange();
  void Tile();

  // Busy (true) or idle look of the commands, with the mouse pointer.
  void SetRunState(bool busy);
  // Opens a new, empty list window and returns its slot; n - 1 after an out
  // of memory, 0 after any other failure (reported as "IniNewChild").
  int IniNewChild();
  // Stores the window's settings and closes it; refused (false) while the
  // window is being filled.
  bool CloseListWindow(ListWindow* list);
  // The totals of the last analysis (for the bench tool).
  const ScanTotals& lastRunTotals() const { return lastTotals_; }

  // The tag of the active child: a list window's slot, -2 for the selection
  // window, -1 when there is none.
  int ActiveTag() const;
  ListWindow* listWindow(int slot) const { return state_.listWindows.At(slot); }
  ListWindow* activeListWindow() const;
  QMdiSubWindow* subWindowOf(const QWidget* content) const;

  ProgramState& state() { return state_; }
  ErrorReporter& reporter() { return *reporter_; }
  const NumberFormat& numbers() const { return numbers_; }
  Prompt& prompt() { return prompt_; }
  const Controls& controls() const { return controls_; }
  QMdiArea* mdiArea() const { return mdi_; }
  QMdiSubWindow* selectSubWindow() const { return selectSub_; }
  SelectWindow* selectWindow() const { return select_; }
  Panel3D* statusPanel() const;
  QMenu* windowMenu() const { return windowMenu_; }
  // The language dialog while it is open (first start), else nullptr.
  QWidget* languageDialog() const { return languageDialog_; }

  // Test seams: where the free-resource percentage comes from (default: the
  // open-list-window budget), a hook run at every yield of a scan, the
  // factory of new list windows, and where the scans read (default: the
  // file system; tests fail a listing where permissions cannot, as root).
  void setFreeResourceSource(FreeResourceSource* source);
  void setYieldHook(std::function<void()> hook) { yieldHook_ = std::move(hook); }
  void setListWindowFactory(std::function<ListWindow*(int slot)> factory) {
    listFactory_ = std::move(factory);
  }
  void setDirectorySource(DirectorySource* source) { source_ = source; }
  // Where completed analyses are recorded (default: DefaultHistoryPath());
  // an empty path records nothing. The settings can turn it off too.
  void setHistoryPath(std::filesystem::path path) { historyPath_ = std::move(path); }
  const std::filesystem::path& historyPath() const { return historyPath_; }
  // The start directory that Load opens instead of the stored one (a
  // directory named on the command line); set it before Load.
  void setStartPath(std::string path) { startPath_ = std::move(path); }
  // Scan options named on the command line: in force for this program run
  // beside the stored ones, and stored only once changed in the window.
  // Set them before Load.
  void setCommandLineOptions(ScanOptions options) { commandLineOptions_ = std::move(options); }

  // The Options menu: the exclusions dialog (it does not block; nullptr
  // when it is not open), a folder excluded from the row menu, the two
  // switches as their entries set them.
  void ExclusionsCommand();
  QWidget* exclusionsDialog() const;
  void SetExclusions(const std::vector<std::string>& patterns);
  void ExcludeFromAnalysis(const std::string& path);
  void SetOneFileSystem(bool on);
  void SetCountLinksOnce(bool on);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A menu item's status text (why it is not offered) shows in the status
  // panel, as the buttons' help texts do.
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // The window side of an analysis and of a script run work the window
  // through its private commands and services.
  friend class WindowRunHost;
  friend class MainWindowScriptHost;

  void StopCommand();
  void ChartCommand();
  void ListCommand();
  void ScriptCommand();
  void AboutCommand();
  void ExitCommand();
  // One analysis into list window `slot` of the directory chosen in the
  // selection window. The caller has set RunActive, cleared StopRequested
  // and switched to busy. Does nothing when the slot holds no window.
  void RunInto(int slot);
  // The end of a run: idle look, RunActive cleared; a close of the main
  // window requested meanwhile follows.
  void FinishRun();
  // The resource guard over the prompt; true = abort.
  bool CheckResources();
  // Docks the selection window at the top right of the client area.
  void PlaceSelectWindow();

  void BuildMenus();
  void BuildOptionsMenu();
  // The stored options and the command line's, with the entries ticked.
  void LoadScanOptions();
  void ConnectButtons();
  void WatchHelp();
  void ShowHelp(const std::string& text);
  void ApplyCaptions();
  void RebuildWindowMenu();
  void LoadSelectWindow();
  void AskLanguage();
  void OnSubWindowActivated(QMdiSubWindow* sub);
  void OnListWindowActivated(ListWindow& list);
  void OnSelectWindowActivated();
  void OnSelectWindowDeactivated();
  void OnSortOptionClicked(ListWindow& list);
  // GridToArray and ShowGrid for the window by its chosen sort options.
  void Resort(ListWindow& list);
  void OnChartOptionClicked(ListWindow& list, int index);
  void UnloadListWindow(ListWindow& list);
  void UnloadMainWindow();
  void LayoutClientArea();
  // Sizes the window so that its client area below the menu bar has the
  // design size; the bar's height is right once its menus have captions.
  void FitClientArea();
  void SetCommandEnabled(const char* name, bool enabled);
  void SetCommandVisible(const char* name, bool visible);
  // Of the Chart and List buttons, which share one place, shows the one that
  // leads to the other view (Chart while the list shows) and hides its
  // partner; `enable` also enables the shown one and disables the hidden one.
  void ShowViewButton(bool chart, bool enable);
  void SetSaveItemsEnabled(bool enabled);
  bool FocusInButtonBar() const;
  // Tab past the last button goes into the active child, Tab out of a child
  // comes back to the buttons; `forward` is Tab, else Shift+Tab.
  void TabIntoActiveChild(bool forward);
  void TabIntoButtonBar(bool forward);

  ProfileFile& settings_;
  Prompt& prompt_;
  NumberFormat numbers_;
  std::unique_ptr<ErrorReporter> reporter_;
  std::unique_ptr<FreeResourceSource> ownResources_;
  FreeResourceSource* resources_ = nullptr;
  ProgramState state_;

  QWidget* central_ = nullptr;
  Controls controls_;
  QMdiArea* mdi_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QMenu* optionsMenu_ = nullptr;
  QPointer<QWidget> exclusionsDialog_;
  ScanOptions commandLineOptions_;
  FixedSubWindow* selectSub_ = nullptr;
  SelectWindow* select_ = nullptr;
  QPointer<QMdiSubWindow> lastActive_;
  // Where the selection window was last docked; while it stands there, it is
  // docked again when the vertical scroll bar comes or goes.
  std::optional<QPoint> dockedAt_;
  QPointer<QWidget> languageDialog_;
  QPointer<QWidget> scriptWindow_;  // while it exists, for Exit and the program end
  std::unique_ptr<MainTexts> texts_;
  std::optional<Language> chosenLanguage_;  // from the language dialog
  std::optional<std::string> startPath_;    // from the command line

  std::function<void()> yieldHook_;
  std::function<ListWindow*(int)> listFactory_;
  DirectorySource* source_ = nullptr;
  ScanTotals lastTotals_;
  std::filesystem::path historyPath_ = DefaultHistoryPath();
  bool cursorBusy_ = false;
  bool closePending_ = false;
  bool unloaded_ = false;
};

}  // namespace dw
