#include "gui/QtWindowSystem.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QUrl>
#include <functional>

#include "gui/IpAddressEdit.h"
#include "ui_Dialog100.h"
#include "ui_Dialog102.h"
#include "ui_Dialog130.h"

namespace corvane {

QString FromBytes(const std::string& bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }

std::string ToBytes(const QString& text) {
  const QByteArray b = text.toLatin1();  // characters outside Latin-1 become '?'
  return std::string(b.constData(), std::size_t(b.size()));
}

QString QtFileFilter(const std::string& filter) {
  // "Name|pattern|Name|pattern" into Qt's "Name (pattern);;Name (pattern)";
  // the patterns of one entry are separated by ';' in both.
  const QStringList parts = FromBytes(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QStringLiteral("%1 (%2)").arg(parts[i].section(QLatin1Char('('), 0, 0).trimmed(), patterns);
  }
  return filters.join(QStringLiteral(";;"));
}

QPixmap IconPicture(int resource, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(1, 1, size - 2, size - 2);
  QColor base = resource == 128 ? QColor(0x1f, 0x5f, 0x9f) : resource == 136 ? QColor(0x2e, 0x8b, 0x57)
               : resource == 137 ? QColor(0xc0, 0x7a, 0x1a) : QColor(0x55, 0x55, 0x99);
  p.setBrush(base);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(r, size / 6.0, size / 6.0);
  p.setBrush(Qt::white);
  const double s = size;
  if (resource == 128 || resource == 138) {
    // A card with a lightning bolt: power equipment on the network.
    QPainterPath bolt;
    bolt.moveTo(s * 0.56, s * 0.12);
    bolt.lineTo(s * 0.28, s * 0.56);
    bolt.lineTo(s * 0.48, s * 0.56);
    bolt.lineTo(s * 0.40, s * 0.88);
    bolt.lineTo(s * 0.72, s * 0.42);
    bolt.lineTo(s * 0.52, s * 0.42);
    bolt.closeSubpath();
    p.drawPath(bolt);
  } else if (resource == 136) {
    // A magnifier: searching the LAN.
    p.setPen(QPen(Qt::white, s * 0.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.44, s * 0.44), s * 0.2, s * 0.2);
    p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.8, s * 0.8));
  } else {
    // A key: accounts and passwords.
    p.setPen(QPen(Qt::white, s * 0.09));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.32, s * 0.5), s * 0.14, s * 0.14);
    p.drawLine(QPointF(s * 0.46, s * 0.5), QPointF(s * 0.82, s * 0.5));
    p.drawLine(QPointF(s * 0.72, s * 0.5), QPointF(s * 0.72, s * 0.66));
  }
  return pm;
}

namespace {

// ---- controls --------------------------------------------------------------

class QtControl : public IControl {
 public:
  QtControl(int id, ControlKind kind, QWidget* w) : id_(id), kind_(kind), w_(w) {}
  int Id() const override { return id_; }
  ControlKind Kind() const override { return kind_; }
  std::string Text() const override { return {}; }
  void SetText(const std::string&) override {}
  bool IsEnabled() const override { return w_->isEnabled(); }
  void Enable(bool on) override { w_->setEnabled(on); }
  bool IsVisible() const override { return !w_->isHidden(); }
  void Show(bool on) override { w_->setVisible(on); }
  void SetLimitText(int bytes) override { limit_ = bytes; }
  int LimitText() const override { return limit_; }

 protected:
  int id_;
  ControlKind kind_;
  QWidget* w_;
  int limit_ = 0;
};

class QtButton : public QtControl {
 public:
  QtButton(int id, ControlKind kind, QAbstractButton* b) : QtControl(id, kind, b), b_(b) {}
  std::string Text() const override { return ToBytes(b_->text()); }
  void SetText(const std::string& t) override { b_->setText(FromBytes(t)); }
  bool IsChecked() const override { return b_->isChecked(); }
  void SetChecked(bool on) override { b_->setChecked(on); }

 private:
  QAbstractButton* b_;
};

class QtLabel : public QtControl {
 public:
  QtLabel(int id, QLabel* l) : QtControl(id, ControlKind::Static, l), l_(l) {}
  std::string Text() const override { return ToBytes(l_->text()); }
  void SetText(const std::string& t) override { l_->setText(FromBytes(t)); }

 private:
  QLabel* l_;
};

class QtGroup : public QtControl {
 public:
  QtGroup(int id, QGroupBox* g) : QtControl(id, ControlKind::GroupBox, g), g_(g) {}
  std::string Text() const override { return ToBytes(g_->title()); }
  void SetText(const std::string& t) override { g_->setTitle(FromBytes(t)); }

 private:
  QGroupBox* g_;
};

class QtEdit : public QtControl {
 public:
  QtEdit(int id, ControlKind kind, QLineEdit* e) : QtControl(id, kind, e), e_(e) {}
  std::string Text() const override { return ToBytes(e_->text()); }
  void SetText(const std::string& t) override { e_->setText(FromBytes(t)); }
  // Latin-1 makes one character one byte, so the widget's limit counts bytes.
  void SetLimitText(int bytes) override {
    limit_ = bytes;
    e_->setMaxLength(bytes > 0 ? bytes : 32767);
  }

 private:
  QLineEdit* e_;
};

class QtCombo : public QtControl {
 public:
  QtCombo(int id, QComboBox* c) : QtControl(id, ControlKind::ComboList, c), c_(c) {}
  std::string Text() const override { return ToBytes(c_->currentText()); }
  void ResetContent() override {
    QSignalBlocker block(c_);
    c_->clear();
  }
  int AddString(const std::string& s) override {
    QSignalBlocker block(c_);
    c_->addItem(FromBytes(s));
    if (c_->count() == 1) c_->setCurrentIndex(-1);  // nothing picked until told
    return c_->count() - 1;
  }
  int Count() const override { return c_->count(); }
  std::string ItemString(int i) const override { return ToBytes(c_->itemText(i)); }
  int CurSel() const override { return c_->currentIndex(); }
  void SetCurSel(int i) override {
    QSignalBlocker block(c_);
    c_->setCurrentIndex(i);
  }

 private:
  QComboBox* c_;
};

class QtList : public QtControl {
 public:
  QtList(int id, QTreeWidget* t) : QtControl(id, ControlKind::ListView, t), t_(t) {}
  void SetColumns(const std::vector<ListColumn>& cols) override {
    columns_ = cols;
    QStringList headers;
    for (const auto& c : cols) headers << FromBytes(c.header);
    t_->setColumnCount(int(cols.size()));
    t_->setHeaderLabels(headers);
    for (int i = 0; i < int(cols.size()); ++i) {
      t_->setColumnWidth(i, cols[i].width);
      t_->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    }
    t_->header()->setSectionsClickable(false);
    t_->header()->setSectionsMovable(false);
    t_->header()->setStretchLastSection(false);
    t_->setSortingEnabled(false);
  }
  std::vector<ListColumn> Columns() const override { return columns_; }
  int RowCount() const override { return t_->topLevelItemCount(); }
  void InsertRow(int index, const std::vector<std::string>& cells) override {
    QSignalBlocker block(t_);
    auto* item = new QTreeWidgetItem();
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    for (int c = 0; c < int(cells.size()); ++c) {
      item->setText(c, FromBytes(cells[c]));
      item->setTextAlignment(c, Qt::AlignCenter);
    }
    t_->insertTopLevelItem(index, item);
  }
  void RemoveRow(int index) override {
    QSignalBlocker block(t_);
    delete t_->takeTopLevelItem(index);
  }
  void RemoveAllRows() override {
    QSignalBlocker block(t_);
    t_->clear();
  }
  void SetCell(int row, int col, const std::string& text) override {
    QSignalBlocker block(t_);
    if (auto* item = t_->topLevelItem(row)) {
      item->setText(col, FromBytes(text));
      item->setTextAlignment(col, Qt::AlignCenter);
    }
  }
  std::string Cell(int row, int col) const override {
    auto* item = t_->topLevelItem(row);
    return item ? ToBytes(item->text(col)) : std::string();
  }
  void SetRowChecked(int row, bool on) override {
    QSignalBlocker block(t_);
    if (auto* item = t_->topLevelItem(row)) item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  }
  bool RowChecked(int row) const override {
    auto* item = t_->topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
  }
  void SetSelectedRow(int row) override {
    QSignalBlocker block(t_);
    QSignalBlocker blockSel(t_->selectionModel());
    auto* item = t_->topLevelItem(row);
    t_->setCurrentItem(item);
    t_->clearSelection();
    if (item) {
      item->setSelected(true);
      t_->scrollToItem(item);
    }
    t_->viewport()->update();
  }
  int SelectedRow() const override {
    const auto sel = t_->selectedItems();
    return sel.isEmpty() ? -1 : t_->indexOfTopLevelItem(sel.first());
  }

 private:
  QTreeWidget* t_;
  std::vector<ListColumn> columns_;
};

class QtAddress : public QtControl {
 public:
  QtAddress(int id, IpAddressEdit* a) : QtControl(id, ControlKind::IPAddress, a), a_(a) {}
  std::string Text() const override {
    std::string s;
    for (int i = 0; i < 4; ++i) s += (i ? "." : "") + ToBytes(a_->octet(i)->text());
    return s;
  }
  int GetAddress(std::array<std::uint8_t, 4>& out) const override { return a_->address(out); }
  void SetAddress(const std::array<std::uint8_t, 4>& a) override { a_->setAddress(a); }
  void ClearAddress() override { a_->clear(); }

 private:
  IpAddressEdit* a_;
};

class QtProgress : public QtControl {
 public:
  QtProgress(int id, QProgressBar* p) : QtControl(id, ControlKind::Progress, p), p_(p) {}
  void SetRange(int lo, int hi) override { p_->setRange(lo, hi); }
  void SetPos(int pos) override { p_->setValue(pos); }
  int Pos() const override { return p_->value(); }

 private:
  QProgressBar* p_;
};

ControlKind EditKind(QLineEdit* e) {
  if (e->echoMode() == QLineEdit::Password) return ControlKind::PasswordEdit;
  if (e->isReadOnly()) return ControlKind::ReadOnlyEdit;
  return ControlKind::Edit;
}

}  // namespace

// ---- the view --------------------------------------------------------------

class QtDialogView : public QDialog, public IDialogView {
 public:
  QtDialogView(int templateId, CDialog& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
    QtWindowSystem::BuildTemplateInto(templateId, this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (QLabel* icon : findChildren<QLabel*>()) {
      const QString n = icon->objectName();
      if (n.startsWith(QStringLiteral("icon"))) icon->setPixmap(IconPicture(n.mid(4, 3).toInt(), 32));
    }
    setWindowIcon(QIcon(IconPicture(128, 64)));
    for (QWidget* w : findChildren<QWidget*>()) {
      const QString n = w->objectName();
      if (!n.startsWith(QStringLiteral("ctl"))) continue;
      Bind(n.mid(3).toInt(), w);
    }
    // Items of the window's system menu: the right-click menu of the
    // window's background, the first also on F1.
    const auto items = dialog_.SystemMenuItems();
    if (!items.empty()) {
      setContextMenuPolicy(Qt::CustomContextMenu);
      connect(this, &QWidget::customContextMenuRequested, this, [this, items](const QPoint& at) {
        QMenu menu(this);
        for (const auto& [id, text] : items) {
          QAction* a = menu.addAction(FromBytes(text));
          connect(a, &QAction::triggered, this, [this, id = id] { Deliver([this, id] { dialog_.OnCommand(id); }); });
        }
        menu.exec(mapToGlobal(at));
      });
      auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
      const int first = items.front().first;
      connect(f1, &QShortcut::activated, this, [this, first] { Deliver([this, first] { dialog_.OnCommand(first); }); });
    }
    layout() ? layout()->setSizeConstraint(QLayout::SetFixedSize) : void();
  }

  IControl* Find(int id) override {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second.get();
  }
  void SetTitle(const std::string& title) override { setWindowTitle(FromBytes(title)); }
  std::string Title() const override { return ToBytes(windowTitle()); }
  void SetFocus(int id) override {
    auto it = widgets_.find(id);
    if (it != widgets_.end()) it->second->setFocus();
  }

  void reject() override { Deliver([this] { dialog_.OnCommand(IDCANCEL); }); }
  void accept() override { Deliver([this] { dialog_.OnCommand(IDOK); }); }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      reject();
      return;
    }
    QDialog::keyPressEvent(e);
  }

  void EndWith(int code) { QDialog::done(code); }

 private:
  // Handlers run after the widget's signal returns, as a window message
  // would: a handler that opens a dialog must not run inside the signal.
  void Deliver(std::function<void()> call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); }

  void Bind(int id, QWidget* w) {
    std::unique_ptr<IControl> c;
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      c = std::make_unique<QtButton>(id, b->isDefault() ? ControlKind::DefPushButton : ControlKind::PushButton, b);
      connect(b, &QPushButton::clicked, this, [this, id] { Deliver([this, id] { dialog_.OnCommand(id); }); });
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
      c = std::make_unique<QtButton>(id, ControlKind::CheckBox, b);
      connect(b, &QCheckBox::clicked, this, [this, id] { Deliver([this, id] { dialog_.OnCommand(id); }); });
    } else if (auto* b = qobject_cast<QRadioButton*>(w)) {
      c = std::make_unique<QtButton>(id, ControlKind::RadioButton, b);
      connect(b, &QRadioButton::clicked, this, [this, id] { Deliver([this, id] { dialog_.OnCommand(id); }); });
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
      connect(t, &QTreeWidget::itemSelectionChanged, this, [this, id, t] {
        const auto sel = t->selectedItems();
        const int row = sel.isEmpty() ? -1 : t->indexOfTopLevelItem(sel.first());
        if (row >= 0) Deliver([this, id, row] { dialog_.OnListSelect(id, row); });
      });
      connect(t, &QTreeWidget::itemDoubleClicked, this,
              [this, id] { Deliver([this, id] { dialog_.OnDoubleClick(id); }); });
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

  CDialog& dialog_;
  std::map<int, std::unique_ptr<IControl>> controls_;
  std::map<int, QWidget*> widgets_;
};

// ---- the window system -----------------------------------------------------

QtWindowSystem::QtWindowSystem() = default;

void QtWindowSystem::BuildTemplateInto(int templateId, QDialog* d) {
  switch (templateId) {
    case 100: { Ui::Dialog100 ui; ui.setupUi(d); break; }
    case 102: { Ui::Dialog102 ui; ui.setupUi(d); break; }
    case 130: { Ui::Dialog130 ui; ui.setupUi(d); break; }
    default: break;
  }
}

QDialog* QtWindowSystem::BuildTemplate(int templateId, QWidget* parent) {
  auto* d = new QDialog(parent);
  BuildTemplateInto(templateId, d);
  return d;
}

std::unique_ptr<IDialogView> QtWindowSystem::CreateView(int templateId, CDialog& dialog, IDialogView* parent) {
  QWidget* p = dynamic_cast<QtDialogView*>(parent);
  return std::make_unique<QtDialogView>(templateId, dialog, p);
}

void QtWindowSystem::ShowView(IDialogView& view) { static_cast<QtDialogView&>(view).show(); }

int QtWindowSystem::RunModal(IDialogView& view, CDialog&) { return static_cast<QtDialogView&>(view).exec(); }

void QtWindowSystem::EndModal(IDialogView& view, int code) { static_cast<QtDialogView&>(view).EndWith(code); }

int QtWindowSystem::MessageBox(IDialogView* parent, const std::string& text, const std::string& title, MbIcon icon,
                               MbButtons buttons) {
  QMessageBox box(dynamic_cast<QtDialogView*>(parent));
  box.setWindowTitle(FromBytes(title));
  box.setText(FromBytes(text));
  box.setIcon(icon == MbIcon::Warning ? QMessageBox::Warning
              : icon == MbIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
  if (buttons == MbButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  box.setAccessibleName(FromBytes(title));
  box.setAccessibleDescription(FromBytes(text));
  const int r = box.exec();
  if (buttons == MbButtons::YesNo) return r == QMessageBox::Yes ? IDYES : IDNO;
  return IDOK;
}

std::optional<std::string> QtWindowSystem::OpenFile(IDialogView* parent, const std::string& filter,
                                                    const std::string& initialPath) {
  const QString file = QFileDialog::getOpenFileName(dynamic_cast<QtDialogView*>(parent), QString(),
                                                    QString::fromLocal8Bit(initialPath.c_str()),
                                                    QtFileFilter(filter));
  if (file.isEmpty()) return std::nullopt;
  const QByteArray local = file.toLocal8Bit();
  return std::string(local.constData(), std::size_t(local.size()));
}

bool QtWindowSystem::ShellOpen(const std::string& target) {
  const QString t = QString::fromLocal8Bit(target.c_str());
  const QUrl url = t.contains(QStringLiteral("://")) ? QUrl(t) : QUrl::fromLocalFile(t);
  return QDesktopServices::openUrl(url);
}

}  // namespace corvane
