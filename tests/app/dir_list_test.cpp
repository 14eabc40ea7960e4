// The directory list over a fixture tree with awkward names, and its
// failures through the directory source seam.
#include "dialogs/dir_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/failure.h"
#include "support/fake_directories.h"

namespace dw {
namespace {

namespace fs = std::filesystem;

class FixtureTree {
 public:
  FixtureTree() {
    std::string templ = (fs::temp_directory_path() / "dirlist-XXXXXX").string();
    root_ = ::mkdtemp(templ.data());
    for (const char* name : {"alpha", "Zebra", "with space", "new\nline", "\xff\xfe bytes",
                             "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4", ".hidden"}) {
      fs::create_directory(fs::path(root_) / name);
    }
    std::ofstream(fs::path(root_) / "file.txt") << "x";
    fs::create_directory_symlink(fs::path(root_) / "alpha", fs::path(root_) / "link-to-alpha");
    fs::create_symlink(fs::path(root_) / "nowhere", fs::path(root_) / "broken");
  }
  ~FixtureTree() { fs::remove_all(root_); }
  const std::string& root() const { return root_; }
  std::string operator/(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

// The chain of folders of path: "/", then every parent, then path itself.
std::vector<std::string> Chain(const std::string& path) {
  std::vector<std::string> chain{"/"};
  for (std::size_t i = path.find('/', 1); i != std::string::npos; i = path.find('/', i + 1)) {
    chain.push_back(path.substr(0, i));
  }
  if (path != "/") chain.push_back(path);
  return chain;
}

TEST(DirList, ShowsTheChainThenTheSortedSubfolders) {
  FixtureTree tree;
  DirList list;
  int changed = 0;
  QObject::connect(&list, &DirList::pathChanged, [&] { ++changed; });
  list.setPath(tree.root());

  EXPECT_EQ(list.path(), tree.root());
  EXPECT_EQ(changed, 1);
  std::vector<std::string> expected = Chain(tree.root());
  ASSERT_EQ(list.chainLength(), static_cast<int>(expected.size()));
  // Folders only (no file, no dangling link), the link to a folder included,
  // sorted without regard to case; names that are not UTF-8 kept as bytes.
  for (const char* name : {".hidden", "alpha", "link-to-alpha", "new\nline", "with space", "Zebra",
                           "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4", "\xff\xfe bytes"}) {
    expected.push_back(tree / name);
  }
  EXPECT_EQ(list.entryPaths(), expected);
  EXPECT_EQ(list.item(list.count() - 1)->text(), QString::fromUtf8("\xff\xfe bytes"));
  EXPECT_TRUE(list.item(list.count() - 1)->text().contains(QChar(0xFFFD)));
  EXPECT_EQ(list.highlightedPath(), tree.root());
}

// Names whose order without regard to case is easy to get wrong, sorted as
// comparing the texts without regard to case does (ties by their bytes).
TEST(DirList, SortsNamesAsComparingThemWithoutRegardToCase) {
  std::vector<std::string> names = {
      "b", "B", "a", "A", "", "\xc3\x84", "\xc3\xa4", "\xc3\x9f", "ss", "SS",  // Ä ä ß
      "\xce\xa3", "\xcf\x83", "\xcf\x82",                                   // Σ σ ς
      "\xc4\xb0", "\xc4\xb1", "i", "I",                                      // İ ı
      "\xf0\x9f\x93\x81", "\xee\x80\x80", "\xef\xac\x80",                  // 📁, U+E000, ﬀ
      "\xf0\x90\x90\x80", "\xf0\x90\x90\xa8",                                // Deseret 𐐀 𐐨
      "\xff", "a\xff", "a\xfe", "\xed\x95\x9c", "z10", "Z9"};
  testing::FakeDirectories source;
  source.folders["/top"] = names;
  DirList list;
  list.setSource(&source);
  list.setPath("/top");
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  std::vector<std::string> expected = {"/", "/top"};
  for (const std::string& name : names) expected.push_back("/top/" + name);
  EXPECT_EQ(list.entryPaths(), expected);
}

// A folder with many subfolders: each entry joins the list whole. Changing
// an entry that is in a list makes the list search itself for it, so doing
// that for every entry took time that grew with the square of their number.
TEST(DirList, AFolderWithManySubfoldersIsListedWithoutChangingAnEntryInTheList) {
  testing::FakeDirectories source;
  std::vector<std::string>& names = source.folders["/big"];
  for (int i = 0; i < 20000; ++i) names.push_back("folder " + std::to_string(i));
  DirList list;
  list.setSource(&source);
  int changes = 0;
  QObject::connect(list.model(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
  list.setPath("/big");
  EXPECT_EQ(list.count(), 2 + 20000);
  EXPECT_EQ(changes, 0);
  // What each entry shows and stands for is all there.
  const QListWidgetItem* last = list.item(list.count() - 1);
  EXPECT_EQ(last->text(), "folder 9999");
  EXPECT_EQ(last->toolTip(), "folder 9999");
  EXPECT_FALSE(last->icon().isNull());
  EXPECT_EQ(list.entryPaths().back(), "/big/folder 9999");
}

TEST(DirList, OpensAnEntryByDoubleClickOrEnterOnly) {
  FixtureTree tree;
  DirList list;
  list.setPath(tree.root());
  const std::vector<std::string> entries = list.entryPaths();
  const auto row = [&](const std::string& path) {
    return static_cast<int>(std::find(entries.begin(), entries.end(), path) - entries.begin());
  };

  list.setCurrentRow(row(tree / "alpha"));  // highlighting alone changes nothing
  EXPECT_EQ(list.path(), tree.root());
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&list, &enter);
  EXPECT_EQ(list.path(), tree / "alpha");

  list.setPath(tree.root());
  emit list.itemDoubleClicked(list.item(row(tree / "\xff\xfe bytes")));
  EXPECT_EQ(list.path(), tree / "\xff\xfe bytes");

  emit list.itemDoubleClicked(list.item(0));  // "/" at the top of the chain
  EXPECT_EQ(list.path(), "/");

  list.setPath(tree.root());
  list.setPath("with space");
  EXPECT_EQ(list.path(), tree / "with space");
  list.setPath("..");
  EXPECT_EQ(list.path(), tree.root());
}

TEST(DirList, APathThatCannotBeOpenedLeavesTheListAsItWas) {
  FixtureTree tree;
  DirList list;
  list.setPath(tree.root());
  const std::vector<std::string> before = list.entryPaths();
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {tree / "missing", err::kPathNotFound},
      {tree / "file.txt", err::kPathNotFound},
      {tree / "broken", err::kPathNotFound},
  };
  for (const Case& c : cases) {
    try {
      list.setPath(c.path);
      ADD_FAILURE() << "no failure for " << c.path;
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), c.number) << c.path;
    }
    EXPECT_EQ(list.path(), tree.root());
    EXPECT_EQ(list.entryPaths(), before);
  }
}

TEST(DirList, ReportsAnEntryThatCannotBeOpened) {
  testing::FakeDirectories source;
  source.folders["/"] = {"media", "srv"};
  source.failures["/media"] = err::kDeviceUnavailable;
  source.failures["/srv"] = err::kPathFileAccess;
  DirList list;
  list.setSource(&source);
  list.setPath("/");
  std::vector<std::pair<int, QString>> failed;
  QObject::connect(&list, &DirList::openFailed,
                   [&](int number, const QString& path) { failed.emplace_back(number, path); });

  emit list.itemDoubleClicked(list.item(1));
  emit list.itemDoubleClicked(list.item(2));
  EXPECT_EQ(failed, (std::vector<std::pair<int, QString>>{{68, "/media"}, {75, "/srv"}}));
  EXPECT_EQ(list.path(), "/");
  EXPECT_EQ(list.entryPaths(), (std::vector<std::string>{"/", "/media", "/srv"}));
}

}  // namespace
}  // namespace dw
