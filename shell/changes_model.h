// The changes between two analyses as a tree for the changes window: the
// list's rows at the top, largest growth first, and below each row the
// folders that either analysis kept under it, nested by path. The texts are
// made once per comparison: a thousand rows show at once, where asking for
// each cell's text anew would take a good part of a second.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/changes.h"

namespace dw {

class ChangesModel : public QAbstractItemModel {
 public:
  using Texts = std::array<QString, kChangeColumns>;

  ChangesModel(QStringList headings, QObject* parent);

  // Shows the rows and folders of changes. A row's name column holds its
  // path, a folder's its name below the folder shown above it.
  void Show(const Changes& changes, Language language, const NumberFormat& fmt);

  const Texts& texts(const QModelIndex& index) const;
  // The whole path an index stands for ("" for none).
  std::string pathOf(const QModelIndex& index) const;
  QModelIndex indexOf(const std::string& path) const;
  // Every row's and folder's texts, shown or not, and how deep each lies
  // (0 for a row), for the columns' widths.
  const std::vector<Texts>& allTexts() const { return texts_; }
  int depthOf(std::size_t node) const;
  bool hasFolders() const { return nodes_.size() > top_.size(); }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Node {
    std::string path;
    int parent = -1;  // -1: a row at the top
    int row = 0;      // its place among its parent's children
    std::vector<int> children;
  };
  int NodeOf(const QModelIndex& index) const;

  QStringList headings_;
  std::vector<Node> nodes_;
  std::vector<Texts> texts_;  // by node
  std::vector<int> top_;
  std::unordered_map<std::string, int> byPath_;
};

}  // namespace dw
