#include "dialogs/dir_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cerrno>

#include "dialogs/event_wait.h"
#include "dialogs/name_order.h"
#include "dialogs/path_text.h"
#include "dialogs/pictures.h"
#include "engine/failure.h"
#include "engine/paths.h"

namespace dw {
namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;

// The failure numbers a directory list gives: not there, device gone, or
// otherwise unreadable.
Failure ListingFailure(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return Failure(err::kPathNotFound);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EIO:
      return Failure(err::kDeviceUnavailable);
    default:
      return Failure(err::kPathFileAccess);
  }
}

class PosixDirectories : public FolderSource {
 public:
  std::vector<std::string> Subdirectories(const std::string& path) override {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) throw ListingFailure(errno);
    std::vector<std::string> names;
    const int fd = ::dirfd(dir);
    for (;;) {
      errno = 0;
      const dirent* e = ::readdir(dir);
      if (e == nullptr) break;
      const std::string_view name(e->d_name);
      if (name == "." || name == "..") continue;
      bool isDir = e->d_type == DT_DIR;
      if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
        struct stat st {};
        isDir = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
      }
      if (isDir) names.emplace_back(name);
    }
    const int readErrno = errno;
    ::closedir(dir);
    if (readErrno != 0) throw ListingFailure(readErrno);
    return names;
  }
};

// An entry of the list. It answers its text, picture, tip, path and level
// itself, from its own members: a list item's own store of data is searched
// at every read and copied at every write, and data set on an item already
// in a list makes the list search itself for the item. Made whole, entries
// are added one after the other in constant time each.
class DirEntry : public QListWidgetItem {
 public:
  DirEntry(QString text, QByteArray path, int level, bool openFolder)
      : text_(std::move(text)), path_(std::move(path)), level_(level), open_(openFolder) {}

  QVariant data(int role) const override {
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return text_;
      case Qt::DecorationRole:
        return FolderIcon(open_);
      case Qt::ToolTipRole:
        // A deep or long name is cut off at the list's edge; the tip shows it whole.
        return PlainTip(text_);
      case kPathRole:
        return path_;
      case kLevelRole:
        return level_;
      default:
        return QListWidgetItem::data(role);
    }
  }

 private:
  QString text_;
  QByteArray path_;
  int level_;
  bool open_;
};

// The path an entry stands for, byte for byte as the file system gave it.
std::string PathOf(const QListWidgetItem& item) {
  return PathFromBytes(item.data(kPathRole).toByteArray());
}

// Indents each entry by its level, as the classic list draws its tree.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted(option);
    shifted.rect.adjust(Indent(option, index), 0, 0, 0);
    QStyledItemDelegate::paint(painter, shifted, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(option, index), 0);
  }

 private:
  static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
    return index.data(kLevelRole).toInt() * option.fontMetrics.averageCharWidth() * 2;
  }
};

}  // namespace

FolderSource& SystemDirectories() {
  static PosixDirectories source;
  return source;
}

std::vector<std::string> ListSubdirectories(FolderSource& source, const std::string& path) {
  return WhileEventsTurn([&] { return source.Subdirectories(path); });
}

DirList::DirList(QWidget* parent) : QListWidget(parent), source_(&SystemDirectories()) {
  setItemDelegate(new IndentDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  connect(this, &QListWidget::itemDoubleClicked, this, &DirList::open);
}

void DirList::setSource(FolderSource* source) {
  source_ = source != nullptr ? source : &SystemDirectories();
}

void DirList::setPath(std::string_view path) {
  const std::string target = NormalizePath(path_.empty() ? std::string_view("/") : path_, path);
  std::vector<std::string> names = ListSubdirectories(*source_, target);
  fill(target, names);
  emit pathChanged();
}

void DirList::refresh() {
  if (!path_.empty()) fill(path_, ListSubdirectories(*source_, path_));
}

void DirList::fill(const std::string& path, const std::vector<std::string>& names) {
  // Each name is decoded and folded once, not at every comparison of the sort.
  struct Entry {
    QString text;
    std::string key;
    const std::string* name;
  };
  std::vector<Entry> sorted;
  sorted.reserve(names.size());
  for (const std::string& name : names) {
    QString text = DisplayText(name);
    std::string key = FoldedKey(text);
    sorted.push_back({std::move(text), std::move(key), &name});
  }
  std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
    const int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : *a.name < *b.name;
  });

  clear();
  path_ = path;
  SetPlainToolTip(*this, DisplayText(path));
  // The chain: "/", then every folder of the path.
  int level = 0;
  addItem(new DirEntry(QStringLiteral("/"), "/", level++, true));
  std::size_t i = 1;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    addItem(new DirEntry(DisplayText(std::string_view(path).substr(i, end - i)),
                         PathBytes(std::string_view(path).substr(0, end)), level++, true));
    i = end + 1;
  }
  chain_ = count();
  const QByteArray prefix = PathBytes(path == "/" ? path : path + "/");
  for (const Entry& e : sorted) {
    QByteArray full = prefix;
    full.append(e.name->data(), static_cast<qsizetype>(e.name->size()));
    addItem(new DirEntry(e.text, std::move(full), level, false));
  }
  setCurrentRow(chain_ - 1);
}

std::string DirList::highlightedPath() const {
  const QListWidgetItem* item = currentItem();
  return item == nullptr ? std::string() : PathOf(*item);
}

std::vector<std::string> DirList::entryPaths() const {
  std::vector<std::string> paths;
  for (int r = 0; r < count(); ++r) paths.push_back(PathOf(*item(r)));
  return paths;
}

void DirList::open(QListWidgetItem* item) {
  if (item == nullptr) return;
  const std::string target = PathOf(*item);
  try {
    setPath(target);
  } catch (const Failure& f) {
    emit openFailed(f.number(), DisplayText(target));
  }
}

void DirList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    open(currentItem());
    return;
  }
  QListWidget::keyPressEvent(event);
}

void DirList::mouseMoveEvent(QMouseEvent* event) {
  QListWidget::mouseMoveEvent(event);
  emit mouseMoved();
}

}  // namespace dw
