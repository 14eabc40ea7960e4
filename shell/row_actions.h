// What a list window's grid does beyond showing rows: a double click on a
// subdirectory's row analyses it into a new list window (drill-down); a
// context menu on a row (right button, menu key, Shift+F10) offers "Analyse",
// "Analyse again", "Open in file manager", "Copy path", "Move to Trash" and
// "Changes since ...", all disabled while a run is active; a click on a
// column heading selects that column's sort option, and a click on the
// heading of the selected one toggles the order (from then on the headings
// show the sort). Return on a row does what the double click does, Delete
// what "Move to Trash" does.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <string>

#include "engine/language.h"
#include "shell/move_to_trash.h"

namespace dw {

class ListWindow;
class MainWindow;

class RowActions : public QObject {
  Q_OBJECT

 public:
  struct Services {
    std::function<bool()> runActive;
    std::function<Language()> language;
    // Analyses the directory into a new list window.
    std::function<void(const std::string& path)> analyse;
    // Analyses the list window's start directory again into it.
    std::function<void(ListWindow& list)> analyseAgain;
    // The desktop's default handler for a URL; unset: QDesktopServices.
    std::function<bool(const QUrl&)> openUrl;
    // Leaves the folder out of later analyses ("Exclude from analysis").
    std::function<void(const std::string& path)> exclude;
    // A plain message to the user (a file manager that did not start).
    std::function<void(const std::string& text)> tell;
    // Opens the changes since an earlier analysis of the list's directory.
    std::function<void(ListWindow& list)> showChanges;
    // Why those changes cannot be shown ("" when they can): no complete
    // analysis in the window, or none earlier recorded. Unset: they can.
    std::function<std::string(const ListWindow& list)> changesUnavailable;
    // A question with OK and Cancel under a title; true for OK.
    std::function<bool(const std::string& text, const std::string& title)> ask;
    // Moves a folder to the trash; unset: MoveFolderToTrash.
    std::function<TrashOutcome(const std::string& path)> trash;
    // The folder of the list's row went to the trash: the list follows
    // (ListWindow::ShowMovedToTrash). Unset: no "Move to Trash".
    std::function<void(ListWindow& list, const std::string& path)> showMovedToTrash;
  };

  // Attaches to list's grid; the object belongs to list.
  RowActions(ListWindow& list, Services services);
  static RowActions* Of(const ListWindow& list);

  // Test seam: where "Open in file manager" sends the folder.
  void setOpenUrl(std::function<bool(const QUrl&)> openUrl) {
    services_.openUrl = std::move(openUrl);
  }

  // Test seam: how "Move to Trash" moves the folder.
  void setTrash(std::function<TrashOutcome(const std::string&)> trash) {
    services_.trash = std::move(trash);
  }

  // The directory a row of the grid view stands for (view row r is grid
  // row r + 1); "" for the trailing empty row and outside the rows.
  std::string PathOfRow(int viewRow) const;
  // Opens the context menu for a view row at a global position (it does not
  // block); nullptr when the row stands for no directory.
  QMenu* ShowMenu(int viewRow, const QPoint& globalPos);
  // The menu while it is open, else nullptr.
  QMenu* openMenu() const;

  // The commands of the menu.
  void Analyse(const std::string& path);
  void AnalyseAgain();
  bool OpenInFileManager(const std::string& path);
  void CopyPath(const std::string& path);
  // Asks with the folder, its files and size, then moves it to the trash
  // and empties its row; a folder that did not go is said plainly and
  // nothing is deleted. Only for a subdirectory's row, outside a run.
  void MoveToTrash(const std::string& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnDoubleClick(int viewRow);
  void OnHeadingClicked(int column);
  // The menu for the current row, placed at that row (keyboard).
  void ShowMenuForCurrentRow();
  bool IsStartRow(const std::string& path) const;
  bool CanMoveToTrash(const std::string& path) const;

  ListWindow& list_;
  Services services_;
  QPointer<QMenu> menu_;
};

// The services of a list window in the desktop program: the run flag and the
// language of the main window, and drill-down as the Start command does it
// with the selection window active.
RowActions::Services RowServicesOf(MainWindow& main);

// A file URL for a path of any bytes (QUrl::fromLocalFile would take text).
QUrl FileUrlOf(const std::string& path);

}  // namespace dw
