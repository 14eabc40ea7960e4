#include "dialogs/drive_list.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "dialogs/accessible_interfaces.h"
#include "dialogs/event_wait.h"
#include "dialogs/path_text.h"
#include "view/system_locale.h"

namespace dw {

namespace {

// Where an item keeps its space text.
constexpr int kSpaceRole = Qt::UserRole + 1;

// Paints an item of the open list with its space text right-aligned after
// the root, in the colour of text that is less important.
class VolumeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QString space = index.data(kSpaceRole).toString();
    if (space.isEmpty()) return;
    painter->save();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText
                                                  : QPalette::PlaceholderText));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(0, 0, -kMargin, 0), Qt::AlignRight | Qt::AlignVCenter,
                      space);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString space = index.data(kSpaceRole).toString();
    if (!space.isEmpty()) {
      size.rwidth() += kGap + option.fontMetrics.horizontalAdvance(space) + kMargin;
    }
    return size;
  }

 private:
  static constexpr int kGap = 16;
  static constexpr int kMargin = 4;
};

}  // namespace

DriveList::DriveList(QWidget* parent)
    : QComboBox(parent), language_([] { return Language::English; }),
      numbers_(SystemNumberFormat()) {
  InstallAccessibleInterfaces();
  setItemDelegate(new VolumeDelegate(this));
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    DescribeShownVolume();
    if (!reading_) emit driveChanged();
  });
  refresh();
}

void DriveList::setLanguage(std::function<Language()> language) {
  language_ = std::move(language);
  DescribeVolumes();
}

void DriveList::setNumbers(const NumberFormat& numbers) {
  numbers_ = numbers;
  DescribeVolumes();
}

QString DriveList::spaceText(int i) const {
  return itemData(i, kSpaceRole).toString();
}

void DriveList::DescribeVolumes() {
  const Language language = language_();
  int widest = 0;
  QStyleOptionViewItem option;
  option.initFrom(view());
  for (std::size_t i = 0; i < volumes_.size(); ++i) {
    const Volume& v = volumes_[i];
    const int item = static_cast<int>(i);
    // A volume of no blocks (a bind of a single file's mount, a pseudo file
    // system of another name) has no space to tell of.
    const QString space = v.space && v.space->size > 0
                              ? QString::fromStdString(FreeOfSizeText(*v.space, language, numbers_))
                              : QString();
    setItemData(item, space, kSpaceRole);
    const QString root = DisplayText(v.root);
    const QString whole = space.isEmpty() ? root : root + "\n" + space;
    setItemData(item, PlainTip(whole), Qt::ToolTipRole);
    // A screen reader reads the item as one line.
    setItemData(item, space.isEmpty() ? root : root + ", " + space, Qt::AccessibleTextRole);
    widest = std::max(widest, itemDelegate()->sizeHint(option, model()->index(item, 0)).width());
  }
  // The open list is as wide as its widest item needs, never narrower than the box.
  view()->setMinimumWidth(widest + view()->frameWidth() * 2 +
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  DescribeShownVolume();
}

void DriveList::DescribeShownVolume() {
  // A long mount point is cut off in the closed list; the tip shows it
  // whole, with the volume's space.
  const QString space = spaceText(currentIndex());
  SetPlainToolTip(*this, space.isEmpty() ? currentText() : currentText() + "\n" + space);
}

void DriveList::setVolumes(std::vector<Volume> volumes) {
  const std::string shown = drive();
  volumes_ = std::move(volumes);
  reading_ = true;
  clear();
  int keep = -1;
  for (std::size_t i = 0; i < volumes_.size(); ++i) {
    const std::string& root = volumes_[i].root;
    addItem(DisplayText(root), PathBytes(root));
    if (root == shown) keep = static_cast<int>(i);
  }
  setCurrentIndex(keep >= 0 ? keep : (volumes_.empty() ? -1 : 0));
  reading_ = false;
  DescribeVolumes();
}

void DriveList::refresh() {
  // Each volume's root is looked at, and a slow one takes its time.
  setVolumes(WhileEventsTurn(MountedVolumes));
}

std::string DriveList::drive() const {
  return PathFromBytes(currentData().toByteArray());
}

void DriveList::setDrive(std::string_view path) {
  const std::string root = DriveOf(path, volumes_);
  const int i = findData(PathBytes(root));
  // Selecting the entry already shown emits nothing; a real change emits driveChanged, which
  // DirectoryChooser blocks when the drive list merely follows dir.
  if (i >= 0) setCurrentIndex(i);
}

void DriveList::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  emit gotFocus();
}

void DriveList::showPopup() {
  refresh();
  QComboBox::showPopup();
}

}  // namespace dw
