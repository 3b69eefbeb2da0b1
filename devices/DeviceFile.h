// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device files: cards as CSV with a header (address, account, and optionally
// host name and MAC), written and read by the window's Import and Export and
// by the command line's --devices and discover --save. A password is never
// read from one nor written to one.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/DeviceList.h"
#include "wire/Address.h"

namespace corvane {

// The checks of a card named outside discovery, so that a typo is refused
// before anything is sent; error says why not. An address is a strict
// dotted quad and not 0.0.0.0; an account at most 16 characters without a
// control character (a tab would shift every later field on the wire).
std::optional<IPv4Bytes> ParseCardAddress(std::string_view text, std::string& error);
bool CheckAccount(std::string_view account, std::string& error);

struct DeviceFileEntry {
  IPv4Bytes address{};  // 0.0.0.0: the line names its card by its MAC alone
  std::string account, hostName, mac;  // wire bytes
  int line = 0;                        // where it stood in the file read
  // The line's value of each column of DeviceFileRules::fields, in the
  // header's order, as bytes; an empty cell is left out.
  std::vector<std::pair<std::string, std::string>> fields = {};
};

// What the command line's device files may hold besides (the window's
// Import takes neither).
struct DeviceFileRules {
  // A line may leave the address empty and name its card by its MAC alone
  // (written as a MAC is: six pairs of hex digits, apart by ":" or "-").
  bool cardsByMac = false;
  // A plan: every line names its card by its MAC (the mac column is needed,
  // address and account are not), and these further columns, by their
  // names exactly as written, are kept per line.
  bool plan = false;
  std::vector<std::string> fields = {};
};

// More is refused: no list of cards comes near it.
inline constexpr std::size_t kDeviceFileMaxBytes = 16u << 20;
inline constexpr const char* kDeviceFileFilter = "Device Lists (*.csv)|*.csv|All Files (*.*)|*.*|";

// The header "address,account,host name,mac", then a CR LF line per entry.
std::string FormatDeviceFile(const std::vector<DeviceFileEntry>& entries);
// Header names in any order and case ("ip address", "hostname" and "mac
// address" also do); address and account are needed, and a password column
// is refused. Every line has the header's number of fields. A file without
// a header is a plain list: one address per line (blanks around it allowed),
// no account. Nothing, with error "line N: why", for the first malformed
// line; what the file holds is quoted there with control bytes escaped and
// cut short (QuotedExcerpt). Cards named twice are the caller's to judge.
std::optional<std::vector<DeviceFileEntry>> ParseDeviceFile(std::string_view text, std::string& error);
std::optional<std::vector<DeviceFileEntry>> ParseDeviceFile(std::string_view text, const DeviceFileRules& rules,
                                                            std::string& error);
// The file at path; error starts with the path.
std::optional<std::vector<DeviceFileEntry>> ReadDeviceFile(const std::string& path, std::string& error);
std::optional<std::vector<DeviceFileEntry>> ReadDeviceFile(const std::string& path, const DeviceFileRules& rules,
                                                           std::string& error);
// Replaces the file whole or leaves it as it was (false, error set).
bool WriteDeviceFile(const std::string& path, const std::vector<DeviceFileEntry>& entries, std::string& error);

// The rows of a list: address, account, host name and MAC. A row whose
// address text is no IPv4 address could not be read back and is left out,
// counted in skipped.
std::vector<DeviceFileEntry> DeviceFileEntries(const DeviceList& list, int* skipped = nullptr);
// What the user is told about them.
std::string RowsLeftOut(int skipped);

struct ImportResult {
  int added = 0;
  int duplicates = 0;  // addresses the list already held: not added
  bool full = false;   // the list filled up before the last entry
};
// Appends each entry as the Add button does ("%03d.%03d.%03d.%03d", the
// account, "********" and an empty password: the batch credentials apply),
// with its host name and MAC when the file has them. An address the list
// already holds is skipped; a full list ends the import.
ImportResult ImportDevices(DeviceList& list, const std::vector<DeviceFileEntry>& entries);

}  // namespace corvane
