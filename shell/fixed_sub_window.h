// The MDI children of the main window: a fixed frame around a list window
// or the selection window, and the tags that tell them apart.
#pragma once

#include <QMdiSubWindow>
#include <functional>

namespace dw {

class ListWindow;

// The MDI child around a list window or the selection window: fixed border,
// title only, no close box. The user cannot close it through the frame; the
// main window allows a close when it decides to close the window.
class FixedSubWindow : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit FixedSubWindow(QWidget* content, QWidget* parent = nullptr);
  void allowClose() { closeAllowed_ = true; }
  // Called with the direction when Tab or Shift+Tab leaves the last or first
  // control of the window; unset, Tab goes round inside the window.
  void setTabOut(std::function<void(bool forward)> tabOut) { tabOut_ = std::move(tabOut); }
  // Sizes the frame around the content for good; call it once the window is
  // in its MDI area and shown (the frame's metrics are known only then).
  void FitFrame();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  std::function<void(bool)> tabOut_;
  bool closeAllowed_ = false;
};

// The tag of the window in an MDI child: a list window's slot, -2 for the
// selection window; kNoTag when there is none.
inline constexpr int kSelectWindowTag = -2;
inline constexpr int kNoTag = -1;
// The property that carries the tag of a window other than a list window.
inline constexpr const char* kTagProperty = "dwTag";
int TagOf(const QMdiSubWindow* sub);
ListWindow* ListWindowOf(const QMdiSubWindow* sub);

}  // namespace dw
