#include "shell/row_actions.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QTableView>
#include <cerrno>

#include "dialogs/messages.h"
#include "dialogs/path_text.h"
#include "dialogs/select_window.h"
#include "shell/changes_window.h"
#include "shell/list_window.h"
#include "shell/main_window.h"
#include "shell/terminal_text.h"

namespace dw {

RowActions::RowActions(ListWindow& list, Services services)
    : QObject(&list), list_(list), services_(std::move(services)) {
  QTableView* view = list.gridView();
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
  connect(view, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { OnDoubleClick(index.row()); });
  QHeaderView* header = view->horizontalHeader();
  header->setSectionsClickable(true);
  // A heading sorts; it does not select its column as a table's would.
  disconnect(header, &QHeaderView::sectionPressed, view, nullptr);
  disconnect(header, &QHeaderView::sectionEntered, view, nullptr);
  connect(header, &QHeaderView::sectionClicked, this, &RowActions::OnHeadingClicked);
}

RowActions* RowActions::Of(const ListWindow& list) {
  return list.findChild<RowActions*>(QString(), Qt::FindDirectChildrenOnly);
}

QMenu* RowActions::openMenu() const {
  QMenu* shown = menu_.data();
  return shown != nullptr && !shown->isHidden() ? shown : nullptr;
}

std::string RowActions::PathOfRow(int viewRow) const {
  const GridStore& grid = list_.grid();
  const int row = viewRow + 1;
  if (viewRow < 0 || row >= grid.rowCount() - 1) return {};
  return grid.text(row, 0);
}

bool RowActions::IsStartRow(const std::string& path) const {
  return path == list_.startDirectory();
}

void RowActions::OnDoubleClick(int viewRow) {
  const std::string path = PathOfRow(viewRow);
  // The row of the start directory's own files has nothing below to show.
  if (path.empty() || IsStartRow(path)) return;
  Analyse(path);
}

void RowActions::Analyse(const std::string& path) {
  if (services_.runActive() || list_.filling()) return;
  if (services_.analyse) services_.analyse(path);
}

void RowActions::AnalyseAgain() {
  if (services_.runActive() || list_.filling()) return;
  if (services_.analyseAgain) services_.analyseAgain(list_);
}

bool RowActions::OpenInFileManager(const std::string& path) {
  const QUrl url = FileUrlOf(path);
  const bool opened = services_.openUrl ? services_.openUrl(url) : QDesktopServices::openUrl(url);
  if (!opened && services_.tell) {
    services_.tell(NoFileManagerText(services_.language(), DisplayText(path).toStdString()));
  }
  return opened;
}

void RowActions::CopyPath(const std::string& path) {
  // A file manager takes the URI, byte for byte; a terminal or an editor
  // takes the text, which a shell reads back as the same bytes. The list's
  // own text would have replacement characters for bytes that are not
  // UTF-8, and a newline in a name would run the rest as a command.
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/uri-list"), FileUrlOf(path).toEncoded() + "\r\n");
  data->setText(QString::fromUtf8(PastableText(path)));
  QGuiApplication::clipboard()->setMimeData(data);
}

bool RowActions::CanMoveToTrash(const std::string& path) const {
  return services_.showMovedToTrash && !services_.runActive() && !list_.filling() &&
         list_.CanShowMovedToTrash(path);
}

void RowActions::MoveToTrash(const std::string& path) {
  if (!CanMoveToTrash(path)) return;
  const Language language = services_.language();
  const std::string shown = DisplayText(path).toStdString();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    if (services_.tell) services_.tell(FolderGoneText(language, shown));
    return;
  }
  // Files and megabytes as the row shows them.
  std::string files, megabytes;
  const GridStore& grid = list_.grid();
  for (int r = 1; r < grid.rowCount() - 1; ++r) {
    if (grid.text(r, 0) != path) continue;
    files = grid.text(r, 1);
    megabytes = grid.text(r, 2);
  }
  if (!services_.ask || !services_.ask(TrashQuestionText(language, shown, files, megabytes),
                                       MoveToTrashText(language))) {
    return;
  }
  const TrashOutcome outcome = services_.trash ? services_.trash(path) : MoveFolderToTrash(path);
  if (!outcome.moved) {
    if (services_.tell) services_.tell(NotMovedToTrashText(language, shown, outcome));
    return;
  }
  services_.showMovedToTrash(list_, path);
}

void RowActions::OnHeadingClicked(int column) {
  // The heading of the selected sort column turns the order round; any other
  // heading selects its column. Setting an option runs its click handling,
  // so the list is sorted as the option buttons say.
  const SortOptions current = list_.sortOptions();
  if (static_cast<int>(current.field) == column) {
    list_.SelectSortOption(current.order == SortOrder::Ascending ? SortOrder::Descending
                                                                 : SortOrder::Ascending);
  } else {
    list_.SelectSortOption(static_cast<SortField>(column));
  }
  // From now on the headings show the sort the options hold.
  list_.gridView()->horizontalHeader()->setSortIndicatorShown(true);
  list_.ShowSortIndicator();
}

QMenu* RowActions::ShowMenu(int viewRow, const QPoint& globalPos) {
  const std::string path = PathOfRow(viewRow);
  if (path.empty()) return nullptr;
  if (QMenu* shown = openMenu()) shown->close();
  const Language language = services_.language();
  const bool idle = !services_.runActive() && !list_.filling();
  auto* menu = new QMenu(list_.gridView());
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* analyse =
      menu->addAction(Tr(language, "Analysieren", "Analyse"), [this, path] { Analyse(path); });
  analyse->setEnabled(idle && !IsStartRow(path));
  menu->addAction(Tr(language, "Erneut analysieren\tF5", "Analyse again\tF5"),
                  [this] { AnalyseAgain(); })
      ->setEnabled(idle);
  menu->addAction(Tr(language, "Im Dateimanager öffnen", "Open in file manager"),
                  [this, path] { OpenInFileManager(path); })
      ->setEnabled(idle);
  menu->addAction(Tr(language, "Pfad kopieren", "Copy path"), [this, path] { CopyPath(path); })
      ->setEnabled(idle);
  if (services_.exclude) {
    menu->addAction(Tr(language, "Von der Analyse ausnehmen", "Exclude from analysis"),
                    [this, path] { services_.exclude(path); })
        ->setEnabled(idle && !IsStartRow(path));
  }
  if (services_.showMovedToTrash) {
    menu->addAction(
            QString::fromStdString(MoveToTrashText(language)) + Tr(language, "\tEntf", "\tDel"),
            [this, path] { MoveToTrash(path); })
        ->setEnabled(CanMoveToTrash(path));
  }
  if (services_.showChanges) {
    menu->addSeparator();
    // Of the list's whole analysis, whichever row the menu came up on.
    QAction* changes =
        menu->addAction(ChangesMenuText(language), [this] { services_.showChanges(list_); });
    const std::string why = list_.analysis().start.empty()
                                ? Tr(language, "Noch keine vollständige Analyse in diesem Fenster",
                                     "No complete analysis in this window yet")
                            : services_.changesUnavailable ? services_.changesUnavailable(list_)
                                                           : std::string();
    changes->setEnabled(idle && why.empty());
    // Where it is not offered, the item says why, as a status text and a tip.
    changes->setStatusTip(QString::fromStdString(why));
    changes->setToolTip(QString::fromStdString(why));
    menu->setToolTipsVisible(true);
  }
  menu_ = menu;
  menu->popup(globalPos);
  return menu;
}

void RowActions::ShowMenuForCurrentRow() {
  QTableView* view = list_.gridView();
  QModelIndex current = view->currentIndex();
  if (!current.isValid()) {
    current = view->model()->index(0, 0);
    view->setCurrentIndex(current);
  }
  const QRect cell = view->visualRect(current);
  ShowMenu(current.row(), view->viewport()->mapToGlobal(cell.bottomLeft()));
}

bool RowActions::eventFilter(QObject* watched, QEvent* event) {
  QTableView* view = list_.gridView();
  // A window system that turns the menu key into a context-menu event also
  // delivers the key; the menu that is open already takes it.
  const bool menuOpen = openMenu() != nullptr;
  if (event->type() == QEvent::KeyPress && watched == view) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
    if (key->key() == Qt::Key_Menu || shiftF10) {
      if (!menuOpen) ShowMenuForCurrentRow();
      return true;
    }
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      MoveToTrash(PathOfRow(view->currentIndex().row()));
      return true;
    }
    // Return and Enter do what the double click does.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      OnDoubleClick(view->currentIndex().row());
      return true;
    }
  }
  if (event->type() == QEvent::ContextMenu) {
    const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    if (menuEvent->reason() == QContextMenuEvent::Mouse) {
      // One that comes up from the heading is not about a row.
      if (watched != view->viewport()) return false;
      const QModelIndex at = view->indexAt(menuEvent->pos());
      if (!menuOpen && at.isValid()) {
        view->setCurrentIndex(at);
        ShowMenu(at.row(), menuEvent->globalPos());
      }
    } else if (!menuOpen) {
      ShowMenuForCurrentRow();
    }
    return true;
  }
  return QObject::eventFilter(watched, event);
}

RowActions::Services RowServicesOf(MainWindow& main) {
  RowActions::Services services;
  services.runActive = [&main] { return main.state().runActive; };
  services.language = [&main] { return main.state().language; };
  services.analyse = [&main](const std::string& path) {
    // As Start with the selection window active: the directory becomes the
    // selection window's, and the analysis goes into a new list window.
    if (!main.ChooseStartDirectory(path, "Grid1_DblClick")) return;
    main.mdiArea()->setActiveSubWindow(main.selectSubWindow());
    main.StartCommand();
  };
  services.exclude = [&main](const std::string& path) { main.ExcludeFromAnalysis(path); };
  services.analyseAgain = [&main](ListWindow& list) { main.AnalyseAgain(&list); };
  services.tell = [&main](const std::string& text) {
    main.prompt().Message(text, "", Buttons::Ok, false);
  };
  services.showChanges = [&main](ListWindow& list) { OpenChangesWindow(main, list); };
  services.changesUnavailable = [&main](const ListWindow& list) {
    return WhyNoChanges(main.historyPath(), list.analysis(), main.state().language);
  };
  services.ask = [&main](const std::string& text, const std::string& title) {
    return main.prompt().Message(text, title, Buttons::OkCancel, false) == Answer::Ok;
  };
  services.showMovedToTrash = [&main](ListWindow& list, const std::string& path) {
    ProgramState& state = main.state();
    Guarded(main.reporter(), "mnuMoveToTrash_Click", [&](long&) {
      list.ShowMovedToTrash(path, state.resultTable, state.language, main.numbers(),
                            main.reporter());
    });
  };
  return services;
}

QUrl FileUrlOf(const std::string& path) {
  // The bytes themselves are percent-encoded; QUrl::toPercentEncoding would
  // first decode them as UTF-8 and lose a name that is not.
  return QUrl::fromEncoded("file://" + PathBytes(path).toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace dw
