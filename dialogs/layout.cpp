/*
 * Turns a table of control descriptions into live widgets. BuildControls walks the table once:
 * Create picks the widget class, then colours, font, geometry and visibility are applied and the
 * widget is registered by name and index. A container must stand before its children in the table,
 * because a parent is looked up among the controls already made. Tab places and docked panels are
 * only collected on the way and applied after the loop, when all widgets exist; from then on
 * DockFollower answers the window's resizes.
 */
#include "dialogs/layout.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <map>

#include "dialogs/controls.h"
#include "dialogs/path_text.h"
#include "dialogs/pictures.h"

namespace dw {

// A twip is 1/1440 inch, so 15 twips make a pixel at 96 dpi: 1000 twips give 66.67, rounded to 67.
// Halves round away from zero: 6 twips at 120 dpi give 0.5 and so 1.
int TwipsAt(int twips, double dpi) {
  return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

int Twips(int twips) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The scale is the primary screen's, whichever screen the window is on; 96 dpi stands in when
  // there is no screen.
  return TwipsAt(twips, screen != nullptr ? screen->logicalDotsPerInch() : 96.0);
}

// Both name and index must match, and the first match wins. The pointer leads into
// layout.controls, so it is valid only while that stays alive and unchanged; nullptr means no such
// control.
const ControlLayout* FindControlLayout(const WindowLayout& layout, std::string_view name,
                                       int index) {
  for (const ControlLayout& c : layout.controls) {
    if (c.name == name && c.index == index) return &c;
  }
  return nullptr;
}

namespace {

// Keeps the docked panels along their edges when the window changes size:
// top panels one below the other from the top, bottom panels from the bottom
// up, each as wide as the window.
class DockFollower : public QObject {
 public:
  // The window is the parent and deletes the follower. Place runs at once because the resize that
  // gave the window its size came before the filter was installed.
  DockFollower(QWidget* window, std::vector<std::pair<QWidget*, Dock>> docked)
      : QObject(window), window_(window), docked_(std::move(docked)) {
    window->installEventFilter(this);
    Place();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Resize) Place();
    // The event is only observed; returning true would keep the window from handling its own
    // resize.
    return false;
  }

 private:
  // Panels keep their own height and stack in table order. In a window 400 high, top panels of 40
  // and 30 land at 0 and 40, bottom panels of 25 and 20 at 375 and 355. Visibility is not looked
  // at, so a hidden panel still takes its room.
  void Place() {
    const int width = window_->width();
    int top = 0;
    int bottom = window_->height();
    for (auto [w, dock] : docked_) {
      const int h = w->height();
      if (dock == Dock::Top) {
        w->setGeometry(0, top, width, h);
        top += h;
      } else {
        bottom -= h;
        w->setGeometry(0, bottom, width, h);
      }
    }
  }

  QWidget* window_;
  std::vector<std::pair<QWidget*, Dock>> docked_;
};

QString Text(const char* s) {
  return QString::fromUtf8(s);
}

// Widget classes paint from different palette roles (labels from Window, lists from Base, buttons
// from Button), so one colour goes to all three, and likewise for the text roles.
void SetColors(QWidget* w, const ControlLayout& c) {
  QPalette p = w->palette();
  const QColor back = ColorFromBgr(c.backColor);
  const QColor fore = ColorFromBgr(c.foreColor);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    p.setColor(role, back);
  }
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(role, fore);
  }
  w->setPalette(p);
}

// The widget belongs to parent. A new ControlKind needs its case here before a table uses it,
// since BuildControls uses the result without testing for nullptr.
QWidget* Create(const ControlLayout& c, QWidget* parent) {
  const QString caption = Text(c.caption);
  switch (c.kind) {
    case ControlKind::Panel: {
      auto* panel = new Panel3D(parent);
      panel->setText(caption);
      if (c.style & kInset) panel->setBevel(Panel3D::Bevel::Inset);
      if (c.style & kStatusFont) panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      if (c.floodColor != kNoColor) panel->setFloodColor(ColorFromBgr(c.floodColor));
      return panel;
    }
    case ControlKind::Frame: {
      auto* frame = new Frame3D(parent);
      frame->setText(caption);
      return frame;
    }
    case ControlKind::Option: {
      auto* option = new QRadioButton(caption, parent);
      option->setStyle(OptionStyle());
      option->setChecked(c.selected);
      return option;
    }
    case ControlKind::Command: {
      auto* button = new QToolButton(parent);
      button->setText(caption);
      button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      button->setIconSize(QSize(32, 32));
      button->setIcon(MotifIcon(c.motif));
      // A tool button by default takes the focus by Tab only; this lets a click give it too.
      button->setFocusPolicy(Qt::StrongFocus);
      return button;
    }
    case ControlKind::Button:
      return new QPushButton(caption, parent);
    case ControlKind::Label: {
      auto* label = NewPlainLabel(caption, parent);
      label->setAlignment((c.style & kCentred) ? Qt::AlignHCenter | Qt::AlignTop
                                               : Qt::AlignLeft | Qt::AlignVCenter);
      // The back colour from SetColors is painted only when the label fills itself; a transparent
      // one lets its parent show through.
      label->setAutoFillBackground(!(c.style & kTransparent));
      return label;
    }
    case ControlKind::Grid: {
      auto* grid = new QTableView(parent);
      grid->verticalHeader()->hide();  // no fixed column
      return grid;
    }
    case ControlKind::Surface:
      return new DrawingSurface(parent);
    case ControlKind::Shape: {
      auto* shape = new ShapeBox(parent);
      shape->setFillColor(ColorFromBgr(c.backColor));
      return shape;
    }
    case ControlKind::DriveList:
      return new DriveList(parent);
    case ControlKind::DirList:
      return new DirList(parent);
    case ControlKind::FileList:
      return new QListWidget(parent);
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      // Sorted on insertion, so a row number need not match the order in which entries were added.
      list->setSortingEnabled(true);
      return list;
    }
  }
  return nullptr;
}

QString ObjectName(const ControlLayout& c) {
  QString name = Text(c.name);
  // A negative index marks a control without one: "Opt" with index 2 becomes "Opt(2)", with -1 it
  // stays "Opt".
  if (c.index >= 0) name += QStringLiteral("(%1)").arg(c.index);
  return name;
}

}  // namespace

Controls BuildControls(const WindowLayout& design, QWidget* window) {
  Controls controls;
  window->setWindowTitle(Text(design.caption));
  window->setFont(DialogFont());
  {
    QPalette p = window->palette();
    p.setColor(QPalette::Window, ColorFromBgr(0x00C0C0C0));
    window->setPalette(p);
    window->setAutoFillBackground(true);
  }

  std::vector<std::pair<QWidget*, Dock>> docked;
  std::vector<std::pair<int, QWidget*>> tabOrder;
  // Options in one container exclude each other, and only each other.
  std::map<QWidget*, QButtonGroup*> groups;
  for (const ControlLayout& c : design.controls) {
    QWidget* parent = c.parent != nullptr ? controls.find(c.parent) : window;
    QWidget* w = Create(c, parent);
    if (auto* option = qobject_cast<QRadioButton*>(w)) {
      // A reference into the map, so the group made for a container's first option is found again
      // by its later ones.
      QButtonGroup*& group = groups[parent];
      if (group == nullptr) group = new QButtonGroup(parent);
      group->addButton(option, c.index);
    }
    w->setObjectName(ObjectName(c));
    SetColors(w, c);
    if (c.style & kStatusFont) w->setFont(StatusFont());
    // Positions are relative to the parent. Each value is rounded by itself: at 96 dpi left 20 and
    // width 20 give 1 and 1, a right edge at 2, although 40 twips alone give 3.
    w->setGeometry(Twips(c.left), Twips(c.top), Twips(c.width), Twips(c.height));
    if (!c.visible) w->hide();
    if (c.dock != Dock::None) docked.emplace_back(w, c.dock);
    if (c.tab >= 0) tabOrder.emplace_back(c.tab, w);
    controls.add(c.name, c.index, w);
  }

  // Only controls that take the focus have a place in the keyboard order.
  std::erase_if(tabOrder, [](const auto& t) { return t.second->focusPolicy() == Qt::NoFocus; });
  // Stable, so controls sharing a tab number keep their order in the table.
  std::stable_sort(tabOrder.begin(), tabOrder.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (!tabOrder.empty()) {
    // Tab place 0 comes right after the window in its focus chain, so that
    // the chain starts there. setTabOrder ignores widgets without focus.
    const Qt::FocusPolicy policy = window->focusPolicy();
    window->setFocusPolicy(Qt::StrongFocus);
    QWidget::setTabOrder(window, tabOrder.front().second);
    window->setFocusPolicy(policy);
  }
  // Links neighbours pair by pair; gaps in the numbers do not matter, as 0, 3, 7 chain like 0, 1,
  // 2.
  for (std::size_t i = 1; i < tabOrder.size(); ++i) {
    QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
  }

  window->resize(Twips(design.clientWidth), Twips(design.clientHeight));
  // Made after the resize so that its first placement uses the final size. The window owns it,
  // hence no pointer is kept.
  if (!docked.empty()) new DockFollower(window, std::move(docked));
  return controls;
}

}  // namespace dw
