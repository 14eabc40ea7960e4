/*
 * Flattens a comparison into one array of nodes that refer to each other by number, with each
 * node's cell texts under the same number in texts_. Show fills everything in one reset: first the
 * rows, which become the top level, then the folders, which are hung below the nearest known path
 * above them. A QModelIndex carries the node's number as its internal id, so the lookups go from
 * index to number to node, and byPath_ leads from a path back to the number. Those numbers, and
 * thus the indexes, hold only until the next Show.
 */
#include "shell/changes_model.h"

#include "dialogs/path_text.h"

namespace dw {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

ChangesModel::ChangesModel(QStringList headings, QObject* parent)
    : QAbstractItemModel(parent), headings_(std::move(headings)) {}

void ChangesModel::Show(const Changes& changes, Language language, const NumberFormat& fmt) {
  beginResetModel();
  nodes_.clear();
  texts_.clear();
  top_.clear();
  byPath_.clear();
  // Both vectors grow together here, which keeps a node and its texts under one number. The node
  // starts with parent -1 and row 0; the loops below fill in its real place.
  const auto add = [&](const ChangeRow& change) {
    const ChangeTexts t = TextsOf(change, language, fmt);
    nodes_.push_back({change.path, -1, 0, {}});
    texts_.push_back({DisplayText(change.path), Q(t.filesThen), Q(t.filesNow), Q(t.megabytesThen),
                      Q(t.megabytesNow), Q(t.changeMegabytes), Q(t.changePercent)});
    // emplace keeps the first entry of a path, so where a folder has the same path as a row, the
    // row is found and folders nest under the row.
    byPath_.emplace(change.path, static_cast<int>(nodes_.size()) - 1);
  };
  for (const ChangeRow& row : changes.rows) {
    add(row);
    nodes_.back().row = static_cast<int>(top_.size());
    top_.push_back(static_cast<int>(nodes_.size()) - 1);
  }
  const int firstFolder = static_cast<int>(nodes_.size());
  // All folders are added before any is linked, so a folder finds its parent even when that one
  // comes later in the list.
  for (const ChangeRow& folder : changes.folders) add(folder);
  // Each folder below the nearest folder above it that is shown (its
  // parent, unless a limit left that one out), in the order of growth.
  for (int n = firstFolder; n < static_cast<int>(nodes_.size()); ++n) {
    std::string above = ParentPath(nodes_[static_cast<std::size_t>(n)].path);
    auto found = byPath_.end();
    while (!above.empty() && (found = byPath_.find(above)) == byPath_.end()) {
      above = ParentPath(above);
    }
    // Not below any row (a start directory's own files have none): left out.
    if (found == byPath_.end() || found->second == n) continue;
    // These references stay valid because nodes_ no longer grows in this loop.
    Node& node = nodes_[static_cast<std::size_t>(n)];
    Node& parent = nodes_[static_cast<std::size_t>(found->second)];
    node.parent = found->second;
    node.row = static_cast<int>(parent.children.size());
    parent.children.push_back(n);
    // Cuts the parent's path and the slash after it. "/usr/share/doc" below "/usr" skips 5
    // characters and shows "share/doc"; below "/", which is itself the slash, "/usr" skips 1 and
    // shows "usr".
    const std::size_t skip = above == "/" ? 1 : above.size() + 1;
    texts_[static_cast<std::size_t>(n)][0] = DisplayText(node.path.substr(skip));
  }
  endResetModel();
}

int ChangesModel::depthOf(std::size_t node) const {
  int depth = 0;
  for (int at = nodes_[node].parent; at >= 0; at = nodes_[static_cast<std::size_t>(at)].parent) {
    ++depth;
  }
  return depth;
}

int ChangesModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

const ChangesModel::Texts& ChangesModel::texts(const QModelIndex& index) const {
  // One lasting empty set of texts, so that a reference can be returned for an invalid index too.
  static const Texts kNone;
  const int node = NodeOf(index);
  return node < 0 ? kNone : texts_[static_cast<std::size_t>(node)];
}

std::string ChangesModel::pathOf(const QModelIndex& index) const {
  const int node = NodeOf(index);
  return node < 0 ? std::string() : nodes_[static_cast<std::size_t>(node)].path;
}

QModelIndex ChangesModel::indexOf(const std::string& path) const {
  const auto found = byPath_.find(path);
  if (found == byPath_.end()) return {};
  const Node& node = nodes_[static_cast<std::size_t>(found->second)];
  // A folder that found no parent still has parent -1 and row 0, just like the first top row. Only
  // comparing its number with the entry in top_ tells the two apart.
  if (node.parent < 0 && (node.row >= static_cast<int>(top_.size()) ||
                          top_[static_cast<std::size_t>(node.row)] != found->second)) {
    return {};  // a folder left out of the tree
  }
  return createIndex(node.row, 0, static_cast<quintptr>(found->second));
}

QModelIndex ChangesModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kChangeColumns) return {};
  const std::vector<int>& list =
      parent.isValid() ? nodes_[static_cast<std::size_t>(NodeOf(parent))].children : top_;
  if (row >= static_cast<int>(list.size())) return {};
  return createIndex(row, column, static_cast<quintptr>(list[static_cast<std::size_t>(row)]));
}

QModelIndex ChangesModel::parent(const QModelIndex& child) const {
  const int node = NodeOf(child);
  if (node < 0) return {};
  const int above = nodes_[static_cast<std::size_t>(node)].parent;
  if (above < 0) return {};
  // The parent index needs the parent's own row among its siblings, hence the stored row; its
  // column is 0, the column that carries the children.
  return createIndex(nodes_[static_cast<std::size_t>(above)].row, 0, static_cast<quintptr>(above));
}

int ChangesModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(top_.size());
  // Only the first column has children, as Qt's tree views expect; otherwise a folder's children
  // would be reported again under its number cells.
  if (parent.column() != 0) return 0;
  return static_cast<int>(nodes_[static_cast<std::size_t>(NodeOf(parent))].children.size());
}

int ChangesModel::columnCount(const QModelIndex&) const {
  return kChangeColumns;
}

QVariant ChangesModel::data(const QModelIndex& index, int role) const {
  const int node = NodeOf(index);
  if (node < 0) return {};
  if (role == Qt::DisplayRole)
    return texts_[static_cast<std::size_t>(node)][static_cast<std::size_t>(index.column())];
  // A folder shows its name; its whole path is what it is called.
  if ((role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) && index.column() == 0) {
    return DisplayText(nodes_[static_cast<std::size_t>(node)].path);
  }
  // Column 0 has been answered above with the whole path, so this reaches the number columns only.
  if (role == Qt::AccessibleTextRole) {
    return texts_[static_cast<std::size_t>(node)][static_cast<std::size_t>(index.column())];
  }
  if (role == Qt::TextAlignmentRole && index.column() > 0) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

QVariant ChangesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kChangeColumns) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return headings_[section];
  return {};
}

}  // namespace dw
