// The script run of the script window: every entry analysed in a list window
// of its own, one after the other.
#include "dialogs/directory_chooser.h"
#include "dialogs/script_window.h"
#include "engine/language.h"

namespace dw {

void ScriptWindow::RunScript() {
  // The analysis lets input through while it runs: a second click, or Run
  // while the main window's own analysis runs, starts nothing.
  if (running_ || host_->RunActive()) return;
  running_ = true;
  UpdateButtons();
  const std::vector<std::string> script = entries_;
  const bool completed = Guarded(services_.reporter, "RunButton", [&](long&) {
    host_->BeginRun();
    for (const std::string& entry : script) {
      bool found = true;
      try {
        host_->SetStartDirectory(entry);
      } catch (const Failure& f) {
        if (!IsListingFailure(f)) throw;
        found = false;
      }
      if (found) {
        host_->AnalyseInNewWindow();
      } else {
        const Language language = services_.language();
        services_.prompt.Message(language == Language::German ? "Pfad " + entry + " nicht gefunden"
                                                              : "Path " + entry + " not found",
                                 ProgramTitle(language), Buttons::Ok, true);
      }
      // Stop may also come while the message is up.
      if (host_->StopRequested()) break;
      if (host_->CheckFreeResources()) break;
    }
    host_->EndRun();
  });
  // After a failure the program must not stay busy with no way out.
  if (!completed) host_->EndRun();
  running_ = false;
  if (completed || closeAfterRun_) {
    close();
  } else {
    UpdateButtons();
  }
}

}  // namespace dw
