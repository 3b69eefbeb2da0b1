// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/QtList.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include "gui/QtText.h"

namespace corvane {

QtList::QtList(int id, QTreeWidget* t) : QtControl(id, ControlKind::ListView, t), t_(t) {}

void QtList::SetColumns(const std::vector<ListColumn>& cols) {
  columns_ = cols;
  QStringList headers;
  for (const auto& c : cols) headers << FromBytes(c.header);
  t_->setColumnCount(int(cols.size()));
  t_->setHeaderLabels(headers);
  for (int i = 0; i < int(cols.size()); ++i) {
    t_->setColumnWidth(i, cols[i].width);
    t_->headerItem()->setTextAlignment(i, Qt::AlignCenter);
  }
  // A click on a header is reported to the dialog, which orders the rows
  // itself: the view never sorts on its own (turning its sorting off also
  // makes the headers unclickable, so that comes first).
  t_->setSortingEnabled(false);
  t_->header()->setSectionsClickable(true);
  t_->header()->setSectionsMovable(false);
  t_->header()->setStretchLastSection(false);
  t_->header()->setSortIndicatorShown(false);
}

void QtList::Fit(QTreeWidgetItem* item, int column) {
  const QString text = item->text(column);
  item->setToolTip(column, text);
  item->setData(column, Qt::AccessibleDescriptionRole, QVariant());
  if (column < 0 || column >= int(columns_.size()) || text.isEmpty()) return;
  // What the view needs for the text: its width plus the cell's margins (and
  // the check box in the first column).
  QStyleOptionViewItem option;
  option.initFrom(t_);
  option.font = t_->font();
  option.features = QStyleOptionViewItem::HasDisplay;
  if (column == 0) option.features |= QStyleOptionViewItem::HasCheckIndicator;
  option.text = text;
  const int needed = t_->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), t_).width() +
                     (column == 0 ? t_->indentation() : 0);
  if (needed > t_->columnWidth(column)) t_->setColumnWidth(column, needed);
}

void QtList::SetSortIndicator(int column, bool ascending) {
  t_->header()->setSortIndicatorShown(column >= 0);
  if (column >= 0) t_->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// The tip is the tooltip and what a screen reader tells of the cell
// besides its text.
void QtList::SetCellTip(int row, int col, const std::string& tip) {
  QSignalBlocker block(t_);
  auto* item = t_->topLevelItem(row);
  if (!item) return;
  item->setToolTip(col, tip.empty() ? item->text(col) : FromBytes(tip));
  item->setData(col, Qt::AccessibleDescriptionRole, tip.empty() ? QVariant() : QVariant(FromBytes(tip)));
}

std::string QtList::CellTip(int row, int col) const {
  auto* item = t_->topLevelItem(row);
  return item ? ToBytes(item->data(col, Qt::AccessibleDescriptionRole).toString()) : std::string();
}

int QtList::RowCount() const { return t_->topLevelItemCount(); }

void QtList::InsertRow(int index, const std::vector<std::string>& cells) {
  QSignalBlocker block(t_);
  auto* item = new QTreeWidgetItem();
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Unchecked);
  for (int c = 0; c < int(cells.size()); ++c) {
    item->setText(c, FromBytes(cells[c]));
    item->setTextAlignment(c, Qt::AlignCenter);
  }
  t_->insertTopLevelItem(index, item);
  for (int c = 0; c < int(cells.size()); ++c) Fit(item, c);
}

void QtList::RemoveRow(int index) {
  QSignalBlocker block(t_);
  // takeTopLevelItem gives up ownership, so the item is deleted here; an index out of range gives
  // null, which delete ignores.
  delete t_->takeTopLevelItem(index);
}

void QtList::RemoveAllRows() {
  QSignalBlocker block(t_);
  t_->clear();
}

void QtList::SetCell(int row, int col, const std::string& text) {
  QSignalBlocker block(t_);
  if (auto* item = t_->topLevelItem(row)) {
    item->setText(col, FromBytes(text));
    item->setTextAlignment(col, Qt::AlignCenter);
    Fit(item, col);
  }
}

std::string QtList::Cell(int row, int col) const {
  auto* item = t_->topLevelItem(row);
  return item ? ToBytes(item->text(col)) : std::string();
}

void QtList::SetRowChecked(int row, bool on) {
  QSignalBlocker block(t_);
  if (auto* item = t_->topLevelItem(row)) item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

bool QtList::RowChecked(int row) const {
  auto* item = t_->topLevelItem(row);
  return item && item->checkState(0) == Qt::Checked;
}

void QtList::SetSelectedRow(int row) {
  QSignalBlocker block(t_);
  // The selection model has signals of its own, which blocking the tree leaves active. The view
  // repaints on them, hence the explicit update at the end.
  QSignalBlocker blockSel(t_->selectionModel());
  auto* item = t_->topLevelItem(row);
  t_->setCurrentItem(item);
  // For a row out of range, such as -1, nothing stays selected and SelectedRow gives -1.
  t_->clearSelection();
  if (item) {
    item->setSelected(true);
    t_->scrollToItem(item);
  }
  t_->viewport()->update();
}

int QtList::SelectedRow() const {
  const auto sel = t_->selectedItems();
  return sel.isEmpty() ? -1 : t_->indexOfTopLevelItem(sel.first());
}

}  // namespace corvane
