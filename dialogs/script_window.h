// The script window frmScript: the list of start directories that a script
// run analyses one after the other, and a drive and directory list to pick
// them from. A top-level window with a fixed border and no system menu.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/prompt.h"
#include "base/settings.h"
#include "dialogs/captions.h"
#include "dialogs/layout.h"
#include "engine/failure.h"
#include "engine/language.h"

namespace dw {

class DirectoryChooser;

// What a script run asks of the main window.
class ScriptRunHost {
 public:
  virtual ~ScriptRunHost() = default;
  // An analysis or a script run is in progress, or still unwinding after
  // Stop: no run may start now.
  virtual bool RunActive() const = 0;
  // RunActive := true; closes every list window (each storing its settings)
  // and resets the slots; StopRequested := false; the busy look.
  virtual void BeginRun() = 0;
  // The selection window's directory list opens path, the start directory
  // of the next analysis. Throws Failure 76, 75 or 68 when it cannot.
  virtual void SetStartDirectory(const std::string& path) = 0;
  // A new list window, and one analysis into it.
  virtual void AnalyseInNewWindow() = 0;
  virtual bool StopRequested() const = 0;
  // The resource guard; true = stop.
  virtual bool CheckFreeResources() = 0;
  // The idle look; RunActive := false.
  virtual void EndRun() = 0;
  // What the main window's Stop does: the running analysis ends at its next
  // poll and the buttons return to idle.
  virtual void RequestStop() = 0;
};

// What the window uses of the program around it; all must outlive it.
struct ScriptServices {
  Prompt& prompt;
  ErrorReporter& reporter;
  const ProfileFile& settings;
  std::function<Language()> language;
};

// The script holds at most kMaxAddEntries + 1 entries through this window,
// and the settings file keeps ini::kScriptPlaces.
inline constexpr int kMaxAddEntries = 8;

class ScriptWindow : public QWidget {
  Q_OBJECT

 public:
  ScriptWindow(ScriptServices services, std::unique_ptr<ScriptRunHost> host,
               QWidget* parent = nullptr);
  ~ScriptWindow() override;

  // The loading steps: centred over `over` (kept on the screen); AktDir
  // shows currentPath and Dir1 opens it; the script comes from the settings
  // file, every place read whole and empty ones skipped. A currentPath that
  // is empty or cannot be opened leaves AktDir as it is and Dir1 on
  // fallbackDir (or home). Unexpected failures are reported as
  // "frmScript_Load" and end the loading; what was loaded stays.
  void Load(const QWidget* over, const std::string& currentPath, const std::string& fallbackDir);
  // The help lines shown in ScriptPanel (from SetCaptionsScript).
  void setHelpTexts(ScriptTexts texts) { help_ = std::move(texts); }

  const Controls& controls() const { return controls_; }
  // The script in the order of NameBefore (a sorted list box's), duplicates
  // kept: the order it is shown, run and saved in.
  const std::vector<std::string>& entries() const { return entries_; }
  // The directory Add would put into the script (AktDir); "" for none.
  const std::string& currentDirectory() const { return aktDir_; }
  // True while this window's script run is in progress.
  bool running() const { return running_; }

  // The buttons' commands.
  void Add();
  void Remove();
  void Save();
  // Analyses every entry in a list window of its own, then closes the
  // window. Does nothing while any run is active. An entry that cannot be
  // opened is said so and skipped. An unexpected failure is reported as
  // "RunButton"; the run then ends, the buttons return to idle and the
  // window stays open.
  void RunScript();

 signals:
  // The window has closed (by Close, at the end of a run, or with the
  // program); emitted once.
  void closed();

 protected:
  // During the window's own run a close requests Stop and waits: the
  // window closes when the run has unwound.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OpenCurrentPath(const std::string& currentPath, const std::string& fallbackDir);
  void ReadScript();
  void ShowEntries();
  void OnDirChosen();
  void OnEntrySelected();
  // True while the script has room for one more entry through this window.
  bool RoomToAdd() const;
  // What Add and Remove leave: Add shown and usable while there is room,
  // else hidden and disabled.
  void ApplyAddRule();
  void UpdateButtons();
  void ShowHelp(const std::string& text);

  Controls controls_;
  ScriptServices services_;
  std::unique_ptr<ScriptRunHost> host_;
  DirectoryChooser* chooser_ = nullptr;
  ScriptTexts help_;
  std::vector<std::string> entries_;
  std::string aktDir_;
  bool loading_ = false;
  // Add's state by the rule that set it last: loading only enables or
  // disables it; an Add or Remove also shows or hides it; choosing a
  // directory enables it while there is room.
  bool addShown_ = true;
  bool addUsable_ = false;
  bool removeArmed_ = false;  // an entry was selected since the last Remove
  bool running_ = false;
  bool closeAfterRun_ = false;
  bool closedOnce_ = false;
};

}  // namespace dw
