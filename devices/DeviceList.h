// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device list: at most 256 cards with their columns, passwords, check
// marks and one selected row. The window's list view mirrors it through the
// observer; the model never reads the view.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "wire/Address.h"
#include "devices/DeviceRows.h"

namespace corvane {

inline constexpr int kMaxDevices = 256;
inline constexpr std::size_t kMaxAccount = 16;
inline constexpr std::size_t kMaxPassword = 16;

struct ColumnInfo {
  const char* header;
  int width;
};
inline constexpr std::array<ColumnInfo, kColumns> kColumnInfo = {{
    {"IP Address", 130}, {"Host Name", 100}, {"Account", 80}, {"Password", 80}, {"Version", 70},
    {"Model/Product", 110}, {"Mac Address", 130}, {"Upgrade", 60}, {"Configure", 80},
}};

inline constexpr const char* kPasswordSet = "********";
inline constexpr const char* kPasswordUnknown = "????????";

struct DeviceEntry {
  std::array<std::string, kColumns> text;
  std::string password;  // never shown
  bool checked = false;
  // A status cell's longer account (the fleet tools' differences and
  // notes), shown as its tooltip; setting the cell's text drops it.
  std::array<std::string, kColumns> tip = {};
};

class IDeviceListObserver {
 public:
  virtual ~IDeviceListObserver() = default;
  virtual void RowInserted(int row, const DeviceEntry& entry) = 0;
  virtual void RowRemoved(int row) = 0;
  virtual void TextChanged(int row, int column, const std::string& text) = 0;
  virtual void CheckChanged(int row, bool checked) = 0;
  virtual void SelectionChanged(int row) = 0;
  virtual void Cleared() = 0;
  virtual void TipChanged(int /*row*/, int /*column*/, const std::string& /*tip*/) {}
};

class DeviceList : public IDeviceRows {
 public:
  // The window keeps 256 rows; the command line's discovery may keep more.
  explicit DeviceList(int capacity = kMaxDevices) : capacity_(capacity) {}
  int Capacity() const { return capacity_; }
  void SetObserver(IDeviceListObserver* observer) { observer_ = observer; }

  int Count() const override { return int(rows_.size()); }
  const DeviceEntry& Entry(int row) const { return rows_.at(std::size_t(row)); }
  int FindByIp(std::string_view text) const;
  // The first row of that address whose MAC column is `mac`; -1 for none.
  int FindByIpAndMac(std::string_view text, std::string_view mac) const;
  // The first row that holds the same address: by its value when both texts
  // read as dotted quads ("198.018.000.010" is "198.18.0.10"), else by text
  // as FindByIp. A discovery's reply finds its card's row so, whatever form
  // the row's text has.
  int FindByAddress(std::string_view text) const;
  int Selected() const override { return selected_; }
  void Select(int row);
  const std::string& Text(int row, int column) const override;
  void SetText(int row, int column, const std::string& text) override;
  // After the cell's text: its longer account.
  void SetTip(int row, int column, const std::string& tip);
  const std::string& Tip(int row, int column) const;
  const std::string& Password(int row) const override;
  bool IsChecked(int row) const override;
  void SetChecked(int row, bool on);
  // Appends a row for a discovered card and selects it; -1 when the list is full.
  int AppendDiscovered(const std::string& ip);
  // Appends a row entered by the user and selects it; -1 when full.
  int AppendEntered(const std::string& ip, const std::string& account, const std::string& password);
  void SetAccount(int row, const std::string& ip, const std::string& account, const std::string& password);
  void Remove(int row);
  void ClearColumn(int column);
  void Clear();
  void CheckAll(bool on);

 private:
  int Append(DeviceEntry entry);
  bool Valid(int row) const { return row >= 0 && row < Count(); }
  void Index(int row);
  void Unindex(int row);
  void Reindex();
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  int capacity_;
  std::vector<DeviceEntry> rows_;
  // Every row under its address text as the row holds it (cut to the
  // column), and under the address's value where the text reads as one, so
  // that a discovery's reply finds its row without a scan of the list. Two
  // rows may hold the same text or value.
  std::unordered_multimap<std::string, int, TextHash, std::equal_to<>> byAddress_;
  std::unordered_multimap<std::uint32_t, int> byValue_;
  int selected_ = -1;
  IDeviceListObserver* observer_ = nullptr;
};

// Reads an address column text as ModifyDevice does: split at dots, each part
// decimal with leading zeros, low eight bits kept, a missing part 0.
IPv4Bytes SplitAddressText(std::string_view text);

// The input step of Add and Modify: shows the address, account and password
// and returns them, or nothing when the user cancels.
struct AccountInput {
  IPv4Bytes address{};
  std::string account;
  std::string password;
};
using InputStep = std::function<std::optional<AccountInput>(const AccountInput&)>;
using MessageStep = std::function<void(const std::string& text, const std::string& title)>;

// The list commands behind buttons Add, Modify and Remove.
void AddDevice(DeviceList& list, const InputStep& input, const MessageStep& message);
void ModifyDevice(DeviceList& list, const InputStep& input, const MessageStep& message);
void RemoveDevice(DeviceList& list);

inline constexpr const char* kTooManyDevices = "Too many Devices, you can't add any more.";
inline constexpr const char* kSameAddress = "Found the same IP address in the Device List.";

}  // namespace corvane
