// The classic directory list: the chain of folders of the current path from
// "/" down, then the subfolders of the current path, indented one step more.
// An entry is opened by a double click or Enter; merely highlighting it does
// not change the path. Paths are bytes; a name that is not UTF-8 is shown
// with replacement characters and kept as it is.
#pragma once

#include <QListWidget>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

// What the directory list reads. Tests replace it to simulate failures.
class FolderSource {
 public:
  virtual ~FolderSource() = default;
  // The names of the subdirectories of path (symbolic links to directories
  // included). Throws Failure 76 when path does not exist or is no
  // directory, 68 when its device is unavailable, 75 when it cannot be
  // listed for another reason.
  virtual std::vector<std::string> Subdirectories(const std::string& path) = 0;
};

// The real file system.
FolderSource& SystemDirectories();

// source.Subdirectories(path), asked on a thread of its own while the window
// keeps painting (see WaitWhileEventsTurn): every listing the windows make
// goes through here.
std::vector<std::string> ListSubdirectories(FolderSource& source, const std::string& path);

class DirList : public QListWidget {
  Q_OBJECT

 public:
  explicit DirList(QWidget* parent = nullptr);

  // source must outlive the list; nullptr restores the real file system.
  void setSource(FolderSource* source);
  FolderSource& source() const { return *source_; }

  // The current path; "" until one was set.
  const std::string& path() const { return path_; }
  // Opens path (relative paths against the current one). Throws Failure 76,
  // 68 or 75 as FolderSource does; the list is then unchanged.
  void setPath(std::string_view path);
  // Reads the current path again.
  void refresh();

  // The path of the highlighted entry, "" when none is highlighted.
  std::string highlightedPath() const;
  // The full path each entry stands for, top to bottom.
  std::vector<std::string> entryPaths() const;
  // How many entries form the chain of folders (the rest are subfolders).
  int chainLength() const { return chain_; }

 signals:
  void pathChanged();
  // Opening an entry by double click or Enter failed; the list stays.
  void openFailed(int number, const QString& path);
  void mouseMoved();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void open(QListWidgetItem* item);
  void fill(const std::string& path, const std::vector<std::string>& names);

  FolderSource* source_;
  std::string path_;
  int chain_ = 0;
};

}  // namespace dw
