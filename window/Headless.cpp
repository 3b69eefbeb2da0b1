// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/Headless.h"

#include <cstdio>
#include <cstdlib>

namespace corvane {

HeadlessControl::HeadlessControl(const ControlSpec& spec)
    : id_(spec.id), kind_(spec.kind), group_(spec.group), text_(spec.caption ? spec.caption : "") {}

std::string HeadlessControl::Text() const {
  if (kind_ != ControlKind::IPAddress) return text_;
  std::string s;
  for (int i = 0; i < 4; ++i) s += (i ? "." : "") + address_.octets[std::size_t(i)];
  return s;
}

void HeadlessControl::SetText(const std::string& text) { text_ = text; }

int HeadlessControl::GetAddress(std::array<std::uint8_t, 4>& out) const {
  int filled = 0;
  for (int i = 0; i < 4; ++i) {
    const std::string& t = address_.octets[std::size_t(i)];
    out[i] = t.empty() ? 0 : std::uint8_t(std::stoi(t));
    filled += t.empty() ? 0 : 1;
  }
  return filled;
}

void HeadlessControl::SetAddress(const std::array<std::uint8_t, 4>& a) {
  for (int i = 0; i < 4; ++i) address_.octets[std::size_t(i)] = std::to_string(a[i]);
  // As the Qt field: the caret after the first octet, that octet selected
  // when the field opens on 0.0.0.0 (typing replaces it).
  address_.EnterOctet(0);
  if (a[0] | a[1] | a[2] | a[3]) address_.anchor = address_.caret;
}

void HeadlessControl::ClearAddress() {
  address_ = AddressTyping{};
}

bool HeadlessControl::TypeOctet(int index, std::optional<int> value) {
  if (value && (*value < 0 || *value > 255)) return false;
  address_.octets[std::size_t(index)] = value ? std::to_string(*value) : std::string();
  address_.EnterOctet(index);
  return true;
}

void HeadlessControl::TypeAddressKeys(std::string_view keys) {
  for (char k : keys) address_.Key(k);
}

void HeadlessControl::ResetContent() {
  items_.clear();
  curSel_ = -1;
}

int HeadlessControl::AddString(const std::string& s) {
  items_.push_back(s);
  return int(items_.size()) - 1;
}

std::string HeadlessControl::ItemString(int i) const {
  return i >= 0 && i < int(items_.size()) ? items_[i] : std::string();
}

// An index outside the list clears the selection, so curSel_ is either -1 or a valid item index.
void HeadlessControl::SetCurSel(int i) { curSel_ = (i >= 0 && i < int(items_.size())) ? i : -1; }

void HeadlessControl::InsertRow(int index, const std::vector<std::string>& cells) {
  if (index < 0 || index > int(rows_.size())) index = int(rows_.size());
  rows_.insert(rows_.begin() + index, Row{cells, false});
  if (selectedRow_ >= index) ++selectedRow_;  // the selection stays on its row
}

void HeadlessControl::RemoveRow(int index) {
  if (index < 0 || index >= int(rows_.size())) return;
  rows_.erase(rows_.begin() + index);
  // Keeps the selection on the same row: with row 3 selected, removing row 1 moves it to 2, and
  // removing row 3 itself leaves none.
  if (selectedRow_ == index) selectedRow_ = -1;
  else if (selectedRow_ > index) --selectedRow_;
}

void HeadlessControl::RemoveAllRows() {
  rows_.clear();
  selectedRow_ = -1;
}

void HeadlessControl::SetCell(int row, int col, const std::string& text) {
  if (row < 0 || row >= int(rows_.size()) || col < 0) return;
  if (int(rows_[row].cells.size()) <= col) rows_[row].cells.resize(col + 1);
  rows_[row].cells[col] = text;
  if (col < int(rows_[row].tips.size())) rows_[row].tips[col].clear();
}

std::string HeadlessControl::Cell(int row, int col) const {
  if (row < 0 || row >= int(rows_.size()) || col < 0 || col >= int(rows_[row].cells.size())) return {};
  return rows_[row].cells[col];
}

void HeadlessControl::SetCellTip(int row, int col, const std::string& tip) {
  if (row < 0 || row >= int(rows_.size()) || col < 0) return;
  if (int(rows_[row].tips.size()) <= col) rows_[row].tips.resize(col + 1);
  rows_[row].tips[col] = tip;
}

std::string HeadlessControl::CellTip(int row, int col) const {
  if (row < 0 || row >= int(rows_.size()) || col < 0 || col >= int(rows_[row].tips.size())) return {};
  return rows_[row].tips[col];
}

void HeadlessControl::SetRowChecked(int row, bool on) {
  if (row >= 0 && row < int(rows_.size())) rows_[row].checked = on;
}

bool HeadlessControl::RowChecked(int row) const {
  return row >= 0 && row < int(rows_.size()) && rows_[row].checked;
}

HeadlessView::HeadlessView(HeadlessWindowSystem& ws, const DialogTemplate& tpl, CDialog& dialog)
    : ws_(ws), templateId_(tpl.id), dialog_(dialog), title_(tpl.title) {
  for (const auto& spec : tpl.controls) controls_[spec.id] = std::make_unique<HeadlessControl>(spec);
}

IControl* HeadlessView::Find(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.get();
}

HeadlessControl& HeadlessView::Control(int id) {
  auto it = controls_.find(id);
  if (it == controls_.end()) {
    std::fprintf(stderr, "headless view %d has no control %d\n", templateId_, id);
    std::abort();
  }
  return *it->second;
}

// Looks the id up directly, because Control would abort on an unknown one. Once the dialog has
// ended no control is usable, so a script's later actions on them return false.
bool HeadlessView::Usable(int id) {
  auto it = controls_.find(id);
  return it != controls_.end() && it->second->IsEnabled() && it->second->IsVisible() && !ended;
}

bool HeadlessView::Press(int id) {
  // The default and cancel commands exist without a control of their own.
  if ((id == IDOK || id == IDCANCEL) && !controls_.count(id)) {
    dialog_.OnCommand(id);
    return true;
  }
  if (!Usable(id)) return false;
  auto& c = Control(id);
  // The state changes before OnCommand runs, so the handler already sees the new check mark.
  if (c.Kind() == ControlKind::CheckBox) c.SetChecked(!c.IsChecked());
  if (c.Kind() == ControlKind::RadioButton) {
    // One checked button per group, as the user sees it.
    for (auto& [other, control] : controls_)
      if (control->Kind() == ControlKind::RadioButton && control->Group() == c.Group()) control->SetChecked(false);
    // Set last, because the loop above clears the pressed button too.
    c.SetChecked(true);
  }
  dialog_.OnCommand(id);
  return true;
}

bool HeadlessView::Type(int id, const std::string& text) {
  if (!Usable(id)) return false;
  auto& c = Control(id);
  if (c.Kind() == ControlKind::ReadOnlyEdit || c.Kind() == ControlKind::Static) return false;
  // No field takes a tab: it would shift every later field on the wire.
  if (text.find('\t') != std::string::npos) return false;
  std::string t = text;
  // The limit counts bytes, and 0 means no limit: with a limit of 16, a 20-byte text keeps its
  // first 16.
  if (c.LimitText() > 0 && int(t.size()) > c.LimitText()) t.resize(c.LimitText());
  c.SetText(t);
  return true;
}

bool HeadlessView::TypeAddress(int id, std::array<std::optional<int>, 4> octets) {
  if (!Usable(id)) return false;
  bool all = true;
  for (int i = 0; i < 4; ++i) all = Control(id).TypeOctet(i, octets[i]) && all;
  return all;
}

bool HeadlessView::TabInto(int id) {
  if (!Usable(id) || Control(id).Kind() != ControlKind::IPAddress) return false;
  Control(id).EnterOctet(0);
  return true;
}

bool HeadlessView::TypeKeys(int id, std::string_view keys) {
  if (!Usable(id) || Control(id).Kind() != ControlKind::IPAddress) return false;
  Control(id).TypeAddressKeys(keys);
  return true;
}

bool HeadlessView::Pick(int id, int item) {
  if (!Usable(id) || item < 0 || item >= Control(id).Count()) return false;
  // The choice is stored before OnSelChange so that the handler can read it from CurSel. SetCurSel
  // alone, as the program calls it, sends no notification.
  Control(id).SetCurSel(item);
  dialog_.OnSelChange(id);
  return true;
}

bool HeadlessView::ClickRow(int id, int row) {
  if (!Usable(id) || row < 0 || row >= Control(id).RowCount()) return false;
  Control(id).SetSelectedRow(row);
  dialog_.OnListSelect(id, row);
  return true;
}

bool HeadlessView::ToggleRow(int id, int row) {
  if (!Usable(id) || row < 0 || row >= Control(id).RowCount()) return false;
  const bool on = !Control(id).RowChecked(row);
  Control(id).SetRowChecked(row, on);
  dialog_.OnListCheck(id, row, on);
  return true;
}

bool HeadlessView::ClickHeader(int id, int column) {
  if (!Usable(id) || column < 0 || column >= int(Control(id).Columns().size())) return false;
  dialog_.OnColumnClick(id, column);
  return true;
}

bool HeadlessView::DoubleClickRow(int id, int row) {
  // ClickRow selects the row and sends OnListSelect first, so OnDoubleClick, which gets no row
  // number, can find it in SelectedRow.
  if (!ClickRow(id, row)) return false;
  dialog_.OnDoubleClick(id);
  return true;
}

HeadlessWindowSystem::HeadlessWindowSystem(IEventLoop& loop, std::vector<DialogTemplate> templates)
    : loop_(loop), templates_(std::move(templates)) {}

const DialogTemplate* HeadlessWindowSystem::Template(int id) const {
  for (const auto& t : templates_)
    if (t.id == id) return &t;
  return nullptr;
}

std::unique_ptr<IDialogView> HeadlessWindowSystem::CreateView(int templateId, CDialog& dialog, IDialogView*) {
  const DialogTemplate* tpl = Template(templateId);
  if (!tpl) return nullptr;
  return std::make_unique<HeadlessView>(*this, *tpl, dialog);
}

int HeadlessWindowSystem::RunModal(IDialogView& view, CDialog&) {
  auto& v = static_cast<HeadlessView&>(view);
  if (onModal) onModal(v);
  // A dialog the script leaves open runs the loop until it ends itself (a
  // tick, a datagram or the TFTP server closes it), as a real modal does.
  if (!v.ended && runLoopWhileOpen) {
    v.looping = true;
    loop_.Run();
    v.looping = false;
  }
  // Still open here means that the loop was switched off, or that Run returned without EndModal,
  // for example because no timer was left. Cancelling gives the caller an end code all the same.
  if (!v.ended) {
    ++unfinishedModals;
    v.ended = true;
    v.endCode = IDCANCEL;
  }
  return v.endCode;
}

void HeadlessWindowSystem::EndModal(IDialogView& view, int code) {
  auto& v = static_cast<HeadlessView&>(view);
  if (v.ended) return;
  v.ended = true;
  v.endCode = code;
  // Quit is sent only while RunModal waits in the loop. When the script itself closes the dialog
  // there is no run of its own to stop, and Quit could stop an outer dialog's run instead.
  if (v.looping) loop_.Quit(code);
}

int HeadlessWindowSystem::MessageBox(IDialogView*, const std::string& text, const std::string& title, MbIcon icon,
                                     MbButtons buttons) {
  messages.push_back(RecordedMessage{text, title, icon, buttons});
  // A copy, because onMessage may lead to another MessageBox, whose push_back can move the stored
  // messages.
  const RecordedMessage copy = messages.back();
  if (onMessage) return onMessage(copy);
  return buttons == MbButtons::YesNo ? IDYES : IDOK;
}

std::optional<std::string> HeadlessWindowSystem::OpenFile(IDialogView*, const std::string& filter,
                                                          const std::string&) {
  if (onOpenFile) return onOpenFile(filter);
  return std::nullopt;
}

std::optional<std::string> HeadlessWindowSystem::SaveFile(IDialogView*, const std::string& filter,
                                                          const std::string&) {
  if (onSaveFile) return onSaveFile(filter);
  return std::nullopt;
}

bool HeadlessWindowSystem::ShellOpen(const std::string& target) {
  opened.push_back(target);
  return true;
}

bool HeadlessWindowSystem::OpenLocalFile(const std::string& path) {
  openedFiles.push_back(path);
  return true;
}

}  // namespace corvane
