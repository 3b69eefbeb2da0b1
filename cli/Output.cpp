// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Output.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace corvane::cli {

namespace {
// Renders device lists as JSON, CSV or an aligned text table, and firmware checksums as
// hexadecimal. The public overloads pass either null or a pointer to the local addresses into one
// worker per format, so both forms share their code. OtherCardsAtAddress supplies the counts
// behind both the JSON mark and SharedAddressLines. Table escapes its cells first and then pads
// them by Width, which counts characters instead of bytes.
std::size_t Width(const std::string& utf8) {
  std::size_t n = 0;
  // UTF-8 continuation bytes look like 10xxxxxx and are skipped: the two bytes C3 A9 count as one
  // character.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}
}  // namespace

std::string ChecksumHex(std::int32_t checksum) {
  char hex[16];
  // The cast keeps the bit pattern, so -1 prints as FFFFFFFF and 1 as 00000001.
  std::snprintf(hex, sizeof hex, "%08X", unsigned(checksum));
  return hex;
}

// Works in two passes, because the header line can't be padded before every cell has been escaped
// and measured.
std::string Table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> w(headers.size());
  for (std::size_t i = 0; i < headers.size(); ++i) w[i] = Width(headers[i]);
  std::vector<std::vector<std::string>> cells;
  for (const auto& r : rows) {
    std::vector<std::string> c;
    for (std::size_t i = 0; i < headers.size(); ++i) {
      // The header count rules: a short row is filled with empty cells, and cells beyond the last
      // header are dropped.
      c.push_back(Printable(i < r.size() ? r[i] : std::string()));
      w[i] = std::max(w[i], Width(c.back()));
    }
    cells.push_back(c);
  }
  auto line = [&](const std::vector<std::string>& c) {
    std::string s;
    for (std::size_t i = 0; i < c.size(); ++i) {
      s += c[i];
      // Two spaces part the columns: a 4-character cell in a column 10 wide gets 8. The
      // subtraction can't wrap below zero, since w[i] is the maximum over these same cells. The
      // last column gets no padding.
      if (i + 1 < c.size()) s += std::string(w[i] - Width(c[i]) + 2, ' ');
    }
    return s + "\n";
  };
  std::string out = line(headers);
  for (const auto& c : cells) out += line(c);
  return out;
}

std::vector<int> OtherCardsAtAddress(const DeviceList& d) {
  std::map<std::string, std::set<std::string>> macs;
  // A set, so repeated rows with the same MAC count once. Three MACs at one address give each of
  // its rows 2, as the row's own MAC is taken off below.
  for (int r = 0; r < d.Count(); ++r) macs[d.Text(r, ColAddress)].insert(d.Text(r, ColMac));
  std::vector<int> others;
  for (int r = 0; r < d.Count(); ++r) others.push_back(int(macs[d.Text(r, ColAddress)].size()) - 1);
  return others;
}

std::string SharedAddressLines(const DeviceList& d) {
  const std::vector<int> others = OtherCardsAtAddress(d);
  // Addresses already reported; insert succeeds only at an address's first row, which keeps it to
  // one line.
  std::set<std::string> told;
  std::string out;
  for (int r = 0; r < d.Count(); ++r)
    if (others[std::size_t(r)] > 0 && told.insert(d.Text(r, ColAddress)).second)
      out += Printable(d.Text(r, ColAddress)) + " shares its address with " + std::to_string(others[std::size_t(r)]) +
             (others[std::size_t(r)] == 1 ? " other card\n" : " other cards\n");
  return out;
}

namespace {
// This order must match the header texts in Csv and PlainTable, and the loop in Csv counts on five
// entries.
constexpr int kShown[] = {ColAddress, ColHostName, ColVersion, ColModel, ColMac};

// The local address of row r, when the list comes with them.
const std::string* LocalOf(const std::vector<std::string>* local, int r) {
  // The pointer refers into the caller's vector. Csv and PlainTable write the extra header
  // whenever a list is given, so it needs an entry for each row to keep the cells under their
  // headers.
  return local && std::size_t(r) < local->size() ? &(*local)[std::size_t(r)] : nullptr;
}

std::string Json(const DeviceList& d, const std::vector<std::string>* local) {
  // The ordered type keeps the keys in the order they are set below.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  const std::vector<int> others = OtherCardsAtAddress(d);
  for (int r = 0; r < d.Count(); ++r) {
    nlohmann::ordered_json row;
    if (const std::string* l = LocalOf(local, r)) row["local"] = *l;
    row["ip"] = Latin1ToUtf8(d.Text(r, ColAddress));
    row["hostName"] = Latin1ToUtf8(d.Text(r, ColHostName));
    row["version"] = Latin1ToUtf8(d.Text(r, ColVersion));
    row["model"] = Latin1ToUtf8(d.Text(r, ColModel));
    row["mac"] = Latin1ToUtf8(d.Text(r, ColMac));
    // Left out for an unshared address, so readers must take a missing key as false.
    if (others[std::size_t(r)] > 0) row["sharesAddress"] = true;
    rows.push_back(row);
  }
  return DumpJson(rows, 2) + "\n";
}

std::string Csv(const DeviceList& d, const std::vector<std::string>* local) {
  std::string out = local ? "Local Address," : "";
  out += "IP Address,Host Name,Version,Model/Product,Mac Address\r\n";
  for (int r = 0; r < d.Count(); ++r) {
    if (const std::string* l = LocalOf(local, r)) out += CsvField(*l) + ",";
    for (int i = 0; i < 5; ++i) out += (i ? "," : "") + CsvField(d.Text(r, kShown[i]));
    out += "\r\n";
  }
  return out;
}

std::string PlainTable(const DeviceList& d, const std::vector<std::string>* local) {
  std::vector<std::string> headers = {"IP Address", "Host Name", "Version", "Model/Product", "Mac Address"};
  if (local) headers.insert(headers.begin(), "Local Address");
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < d.Count(); ++r) {
    std::vector<std::string> row;
    if (const std::string* l = LocalOf(local, r)) row.push_back(*l);
    // Cells stay raw here because Table passes each one through Printable itself.
    for (int c : kShown) row.push_back(d.Text(r, c));
    rows.push_back(row);
  }
  return Table(headers, rows);
}
}  // namespace

std::string DeviceListJson(const DeviceList& d) { return Json(d, nullptr); }
std::string DeviceListCsv(const DeviceList& d) { return Csv(d, nullptr); }
std::string DeviceListTable(const DeviceList& d) { return PlainTable(d, nullptr); }
std::string DeviceListJson(const DeviceList& d, const std::vector<std::string>& local) { return Json(d, &local); }
std::string DeviceListCsv(const DeviceList& d, const std::vector<std::string>& local) { return Csv(d, &local); }
std::string DeviceListTable(const DeviceList& d, const std::vector<std::string>& local) {
  return PlainTable(d, &local);
}

}  // namespace corvane::cli
