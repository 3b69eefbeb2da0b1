// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/QtDialogView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTreeWidget>

#include "gui/Icons.h"
#include "gui/IpAddressEdit.h"
#include "gui/QtEdit.h"
#include "gui/QtList.h"
#include "gui/QtTemplates.h"
#include "gui/QtText.h"

namespace corvane {

QtDialogView::QtDialogView(int templateId, CDialog& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
  built_ = BuildTemplate(templateId, this);
  // Without a template both maps stay empty, so Find returns null for every number.
  if (!built_) return;
  SetFrame();
  PlaceIcons(this);
  setWindowIcon(QIcon(IconPicture(128, 64)));
  for (QWidget* w : findChildren<QWidget*>()) {
    const QString n = w->objectName();
    // "ctl1001" binds as 1001. Labels named "icon..." don't match the prefix and stay plain
    // decoration.
    if (n.startsWith(QStringLiteral("ctl"))) Bind(n.mid(3).toInt(), w);
  }
  // This calls into dialog_ during construction, so the CDialog must already be able to list its
  // menu items.
  AddSystemMenu();
  // The layout holds the window at its size hint, so the user can't resize it, while a change in
  // the contents still can.
  if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The caption bar as the template has it: a dialog's close box; for a
// template that sets the dynamic property "minimizeBox" (the main window) a
// top-level window with a minimise box and no maximise box (fixed size); for
// one that sets "noCloseBox", a title bar alone.
void QtDialogView::SetFrame() {
  // This test comes first, so "noCloseBox" wins when a template sets both properties.
  if (property("noCloseBox").toBool()) {
    // A title bar without system menu and close box (the progress window).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  } else if (property("minimizeBox").toBool()) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  } else {
    // The other flags of a QDialog stay; only the title bar's help button goes.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  }
}

// Items of the window's system menu: the right-click menu of the window's
// background, the first also on F1.
void QtDialogView::AddSystemMenu() {
  const auto items = dialog_.SystemMenuItems();
  if (items.empty()) return;
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this, items](const QPoint& at) { ShowMenu(items, mapToGlobal(at)); });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  const int first = items.front().first;
  connect(f1, &QShortcut::activated, this, [this, first] { Deliver([this, first] { dialog_.OnCommand(first); }); });
}

void QtDialogView::ShowMenu(const std::vector<std::pair<int, std::string>>& items, const QPoint& global) {
  QMenu menu(this);
  for (const auto& [id, text] : items) {
    if (id == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(FromBytes(text));
    a->setEnabled(dialog_.SystemMenuItemEnabled(id));
    connect(a, &QAction::triggered, this, [this, id = id] { Deliver([this, id] { dialog_.OnCommand(id); }); });
  }
  menu.exec(global);
}

IControl* QtDialogView::Find(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.get();
}

void QtDialogView::SetTitle(const std::string& title) { setWindowTitle(FromBytes(title)); }

std::string QtDialogView::Title() const { return ToBytes(windowTitle()); }

void QtDialogView::SetFocus(int id) {
  auto it = widgets_.find(id);
  if (it != widgets_.end()) it->second->setFocus();
}

// QDialog also calls this for the close box. As the command is only queued, the window is still
// visible on return and Qt ignores the close event; the dialog stays open until its handler ends
// it.
void QtDialogView::reject() { Deliver([this] { dialog_.OnCommand(IDCANCEL); }); }

void QtDialogView::accept() { Deliver([this] { dialog_.OnCommand(IDOK); }); }

void QtDialogView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  // Enter is the default command also where no default button stands for it
  // (the progress window).
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    bool hasDefault = false;
    // This is the test QDialog itself uses to find the button for Enter. A disabled default button
    // counts too: Enter then does nothing instead of sending IDOK.
    for (auto* b : findChildren<QPushButton*>()) hasDefault = hasDefault || (b->isDefault() && b->isVisible());
    if (!hasDefault) {
      accept();
      return;
    }
  }
  QDialog::keyPressEvent(e);
}

// This object is the receiver, so Qt drops calls still queued when the view is destroyed. Calls
// run in the order they were queued. Widget state may have changed by then, so callers capture
// plain values when the signal arrives.
void QtDialogView::Deliver(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void QtDialogView::Bind(int id, QWidget* w) {
  std::unique_ptr<IControl> c;
  const auto command = [this, id] { Deliver([this, id] { dialog_.OnCommand(id); }); };
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    c = std::make_unique<QtButton>(id, b->isDefault() ? ControlKind::DefPushButton : ControlKind::PushButton, b);
    connect(b, &QPushButton::clicked, this, command);
  } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
    c = std::make_unique<QtButton>(id, ControlKind::CheckBox, b);
    connect(b, &QCheckBox::clicked, this, command);
  } else if (auto* b = qobject_cast<QRadioButton*>(w)) {
    c = std::make_unique<QtButton>(id, ControlKind::RadioButton, b);
    connect(b, &QRadioButton::clicked, this, command);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    c = std::make_unique<QtEdit>(id, EditKind(e), e);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    c = std::make_unique<QtLabel>(id, l);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    c = std::make_unique<QtGroup>(id, g);
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    c = std::make_unique<QtCombo>(id, cb);
    connect(cb, qOverload<int>(&QComboBox::activated), this,
            [this, id] { Deliver([this, id] { dialog_.OnSelChange(id); }); });
  } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
    c = std::make_unique<QtList>(id, t);
    connect(t, &QTreeWidget::itemChanged, this, [this, id, t](QTreeWidgetItem* item, int column) {
      if (column != 0) return;
      const int row = t->indexOfTopLevelItem(item);
      const bool on = item->checkState(0) == Qt::Checked;
      Deliver([this, id, row, on] { dialog_.OnListCheck(id, row, on); });
    });
    // Every change the user makes, Ctrl+click's deselection too (row -1):
    // the model must never keep a row the list no longer shows selected.
    connect(t, &QTreeWidget::itemSelectionChanged, this, [this, id, t] {
      const auto sel = t->selectedItems();
      const int row = sel.isEmpty() ? -1 : t->indexOfTopLevelItem(sel.first());
      Deliver([this, id, row] { dialog_.OnListSelect(id, row); });
    });
    connect(t, &QTreeWidget::itemDoubleClicked, this,
            [this, id] { Deliver([this, id] { dialog_.OnDoubleClick(id); }); });
    connect(t->header(), &QHeaderView::sectionClicked, this,
            [this, id](int column) { Deliver([this, id, column] { dialog_.OnColumnClick(id, column); }); });
    // A list with a menu of its own shows it on a right-click and on the
    // keyboard's menu key (its items as they are when it opens).
    if (!dialog_.ControlMenuItems(id).empty()) {
      t->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(t, &QWidget::customContextMenuRequested, this, [this, id, t](const QPoint& at) {
        ShowMenu(dialog_.ControlMenuItems(id), t->viewport()->mapToGlobal(at));
      });
    }
  } else if (auto* a = qobject_cast<IpAddressEdit*>(w)) {
    a->nameOctets(a->accessibleName());
    c = std::make_unique<QtAddress>(id, a);
  } else if (auto* p = qobject_cast<QProgressBar*>(w)) {
    c = std::make_unique<QtProgress>(id, p);
  }
  if (c) {
    controls_[id] = std::move(c);
    widgets_[id] = w;
  }
}

}  // namespace corvane
