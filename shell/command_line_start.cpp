#include "shell/command_line_start.h"

#include <QEvent>
#include <QTimer>

#include "dialogs/select_window.h"
#include "shell/main_window.h"

namespace dw {

namespace {

// Waits for the first Show of the main window, then starts once and goes.
class StartOnShow : public QObject {
 public:
  StartOnShow(MainWindow& window, std::string dir)
      : QObject(&window), window_(window), dir_(std::move(dir)) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Show) {
      window_.removeEventFilter(this);
      // Queued: the window is on screen and the start-up is complete first.
      QTimer::singleShot(0, &window_, [window = &window_, dir = dir_] {
        const SelectWindow* select = window->selectWindow();
        // Load did not open dir (it is gone, or not a directory): that has
        // been reported, and the program stays idle.
        if (select == nullptr || select->startDirectory() != dir) return;
        if (window->state().runActive) return;
        // Into the first, still empty list window that the start-up opened.
        if (ListWindow* first = window->listWindow(window->state().currentList)) {
          window->mdiArea()->setActiveSubWindow(window->subWindowOf(first));
        }
        window->StartCommand();
      });
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  MainWindow& window_;
  std::string dir_;
};

}  // namespace

void StartWhenShown(MainWindow& window, const std::string& dir) {
  window.setStartPath(dir);
  new StartOnShow(window, dir);
}

}  // namespace dw
