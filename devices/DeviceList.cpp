// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceList.h"

namespace corvane {

namespace {
// Keeps the rows together with two hash indexes over the address column, one by text and one by
// numeric value, and tells the observer of changes. Both indexes hold row numbers, which are
// positions in rows_, so code that changes an address or removes a row has to bring them into
// step, through Index, Unindex or Reindex. The functions at the end run the Add, Modify and Remove
// buttons on top of the list, with the dialogs passed in as callbacks. This empty string is what
// the getters return by reference when there is no such cell.
const std::string kEmpty;
std::string Cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }
}  // namespace

int DeviceList::FindByIp(std::string_view text) const {
  // Rows hold their address cut to the column; so must the text looked up,
  // or a long reply address would add a row at every reply.
  const auto [from, to] = byAddress_.equal_range(text.substr(0, kAddressColumnChars));
  // The multimap gives equal keys in no useful order, so the smallest row number is picked to get
  // the first row of the list.
  int first = -1;
  for (auto it = from; it != to; ++it)
    if (first < 0 || it->second < first) first = it->second;
  return first;
}

int DeviceList::FindByIpAndMac(std::string_view text, std::string_view mac) const {
  const auto [from, to] = byAddress_.equal_range(text.substr(0, kAddressColumnChars));
  int first = -1;
  // The MAC is compared as text, so the same MAC written with other separators or in other case
  // does not match.
  for (auto it = from; it != to; ++it)
    if (rows_[std::size_t(it->second)].text[ColMac] == mac && (first < 0 || it->second < first)) first = it->second;
  return first;
}

int DeviceList::FindByAddress(std::string_view text) const {
  text = text.substr(0, kAddressColumnChars);
  const auto quad = ParseDottedQuad(text);
  // A text that is no dotted quad has no entry in byValue_ and can only be found by its spelling.
  if (!quad) return FindByIp(text);
  const auto [from, to] = byValue_.equal_range(ToHostOrder(*quad));
  int first = -1;
  for (auto it = from; it != to; ++it)
    if (first < 0 || it->second < first) first = it->second;
  return first;
}

namespace {
template <class Map, class Key>
void EraseEntry(Map& map, const Key& key, int row) {
  // Several rows may share a key, and erasing by key would drop them all from the index, so only
  // the pair with this row goes. The return follows at once because the erased iterator can't be
  // advanced.
  const auto [from, to] = map.equal_range(key);
  for (auto it = from; it != to; ++it)
    if (it->second == row) {
      map.erase(it);
      return;
    }
}
}  // namespace

// The row must already be in rows_ with its final address, as the keys are taken from there.
void DeviceList::Index(int row) {
  const std::string& text = rows_[std::size_t(row)].text[ColAddress];
  byAddress_.emplace(text, row);
  if (const auto quad = ParseDottedQuad(text)) byValue_.emplace(ToHostOrder(*quad), row);
}

// Finds the entries by the address the row holds now, so it has to run before that text is changed
// or the row erased.
void DeviceList::Unindex(int row) {
  const std::string& text = rows_[std::size_t(row)].text[ColAddress];
  EraseEntry(byAddress_, text, row);
  if (const auto quad = ParseDottedQuad(text)) EraseEntry(byValue_, ToHostOrder(*quad), row);
}

void DeviceList::Reindex() {
  byAddress_.clear();
  byValue_.clear();
  for (int i = 0; i < Count(); ++i) Index(i);
}

void DeviceList::Select(int row) {
  // A row out of range clears the selection instead of being ignored. The observer is told even
  // when the selection stays the same.
  if (!Valid(row)) row = -1;
  selected_ = row;
  if (observer_) observer_->SelectionChanged(row);
}

const std::string& DeviceList::Text(int row, int column) const {
  if (!Valid(row) || column < 0 || column >= kColumns) return kEmpty;
  // The reference points into the row, so copy the text before adding or removing rows or setting
  // this cell.
  return rows_[row].text[column];
}

void DeviceList::SetText(int row, int column, const std::string& text) {
  if (!Valid(row) || column < 0 || column >= kColumns) return;
  const std::string t = column == ColAddress ? Cut(text, kAddressColumnChars) : text;
  // An unchanged address skips the index work. A changed one needs this order: the old keys are
  // removed while the row still holds them, and the new ones are added once it holds the new text.
  if (column == ColAddress && rows_[row].text[column] != t) {
    Unindex(row);
    rows_[row].text[column] = t;
    Index(row);
  } else {
    rows_[row].text[column] = t;
  }
  // No TipChanged is sent for this, so an observer has to take TextChanged as the end of the tip
  // too.
  rows_[row].tip[column].clear();
  if (observer_) observer_->TextChanged(row, column, t);
}

void DeviceList::SetTip(int row, int column, const std::string& tip) {
  if (!Valid(row) || column < 0 || column >= kColumns) return;
  rows_[row].tip[column] = tip;
  if (observer_) observer_->TipChanged(row, column, tip);
}

const std::string& DeviceList::Tip(int row, int column) const {
  return Valid(row) && column >= 0 && column < kColumns ? rows_[row].tip[column] : kEmpty;
}

const std::string& DeviceList::Password(int row) const { return Valid(row) ? rows_[row].password : kEmpty; }

bool DeviceList::IsChecked(int row) const { return Valid(row) && rows_[row].checked; }

void DeviceList::SetChecked(int row, bool on) {
  if (!Valid(row)) return;
  rows_[row].checked = on;
  if (observer_) observer_->CheckChanged(row, on);
}

int DeviceList::Append(DeviceEntry entry) {
  if (Count() >= capacity_) return -1;
  rows_.push_back(std::move(entry));
  const int row = Count() - 1;
  Index(row);
  // The observer hears of the row before Select reports it as selected, so a view has the row by
  // the time it must highlight it.
  if (observer_) observer_->RowInserted(row, rows_[row]);
  Select(row);
  return row;
}

int DeviceList::AppendDiscovered(const std::string& ip) {
  DeviceEntry e;
  e.text[ColAddress] = Cut(ip, kAddressColumnChars);
  e.text[ColPassword] = kPasswordUnknown;
  return Append(std::move(e));
}

int DeviceList::AppendEntered(const std::string& ip, const std::string& account, const std::string& password) {
  DeviceEntry e;
  e.text[ColAddress] = Cut(ip, kAddressColumnChars);
  e.text[ColAccount] = Cut(account, kMaxAccount);
  e.text[ColPassword] = kPasswordSet;
  e.password = Cut(password, kMaxPassword);
  return Append(std::move(e));
}

void DeviceList::SetAccount(int row, const std::string& ip, const std::string& account,
                            const std::string& password) {
  if (!Valid(row)) return;
  SetText(row, ColAddress, ip);
  SetText(row, ColAccount, Cut(account, kMaxAccount));
  SetText(row, ColPassword, kPasswordSet);
  // The password is stored after the three text notices, so an observer that reads Password during
  // them still gets the old one.
  rows_[row].password = Cut(password, kMaxPassword);
}

void DeviceList::Remove(int row) {
  if (!Valid(row)) return;
  // The rows after it move up one: the last row alone leaves the index as it is.
  const bool last = row == Count() - 1;
  // Must come before the erase, while the row can still give its keys.
  if (last) Unindex(row);
  rows_.erase(rows_.begin() + row);
  // Removing row 1 of four turns rows 2 and 3 into 1 and 2, while the index still has the old
  // numbers, so it is rebuilt.
  if (!last) Reindex();
  if (observer_) observer_->RowRemoved(row);
  // Adjusted without SelectionChanged, and after RowRemoved, during which Selected() still gives
  // the old number. RemoveDevice follows with Select, which does report.
  if (selected_ == row) selected_ = -1;
  else if (selected_ > row) --selected_;
}

void DeviceList::ClearColumn(int column) {
  // Going through SetText keeps the indexes right when the column is the address, and drops the
  // tips as well.
  for (int i = 0; i < Count(); ++i) SetText(i, column, std::string());
}

void DeviceList::Clear() {
  rows_.clear();
  byAddress_.clear();
  byValue_.clear();
  selected_ = -1;
  // One notice stands for the whole list: no RowRemoved or SelectionChanged goes out.
  if (observer_) observer_->Cleared();
}

void DeviceList::CheckAll(bool on) {
  for (int i = 0; i < Count(); ++i) SetChecked(i, on);
}

IPv4Bytes SplitAddressText(std::string_view text) {
  text = text.substr(0, kAddressColumnChars);
  IPv4Bytes b{};
  for (int part = 0; part < 4; ++part) {
    const auto dot = text.find('.');
    std::string_view piece = text.substr(0, dot);
    unsigned v = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') break;
      v = v * 10 + unsigned(c - '0');
    }
    b[part] = std::uint8_t(v);
    if (dot == std::string_view::npos) break;
    text = text.substr(dot + 1);
  }
  return b;
}

void AddDevice(DeviceList& list, const InputStep& input, const MessageStep& message) {
  if (list.Count() >= list.Capacity()) {
    message(kTooManyDevices, "Warning");
    return;
  }
  const auto result = input(AccountInput{});
  if (!result) return;
  // Discovery may have filled the list while the dialog was open.
  if (list.Count() >= list.Capacity()) {
    message(kTooManyDevices, "Warning");
    return;
  }
  // Looked up in the padded form in which the row is stored, since FindByIp compares text and not
  // value.
  const std::string ip = FormatIPv4Padded(result->address);
  if (list.FindByIp(ip) >= 0) {
    message(kSameAddress, "Error");
    return;
  }
  list.AppendEntered(ip, result->account, result->password);
}

void ModifyDevice(DeviceList& list, const InputStep& input, const MessageStep& message) {
  const int row = list.Selected();
  if (list.Count() == 0 || row < 0) return;
  AccountInput current{SplitAddressText(list.Text(row, ColAddress)), list.Text(row, ColAccount),
                       list.Password(row)};
  const auto result = input(current);
  if (!result) return;
  const std::string ip = FormatIPv4Padded(result->address);
  const int other = list.FindByIp(ip);
  // Finding the row itself is no clash: it happens when only the account or password was changed.
  if (other >= 0 && other != row) {
    message(kSameAddress, "Error");
    return;
  }
  list.SetAccount(row, ip, result->account, result->password);
}

void RemoveDevice(DeviceList& list) {
  const int row = list.Selected();
  if (list.Count() == 0 || row < 0) return;
  list.Remove(row);
  // The row that moved up takes the selection, or the new last one: removing row 2 of three leaves
  // two rows, so row 1 is selected.
  if (list.Count() > 0) list.Select(row < list.Count() ? row : list.Count() - 1);
  else list.Select(-1);
}

}  // namespace corvane
