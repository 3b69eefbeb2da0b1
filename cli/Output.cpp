#include "cli/Output.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace corvane::cli {

namespace {
void AppendLatin1(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out += char(c);
  } else {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  }
}
}  // namespace

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) AppendLatin1(out, c);
  return out;
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      AppendLatin1(out, c);
    }
  }
  return out;
}

std::string CsvField(const std::string& bytes) {
  std::string t = Printable(bytes);
  if (!t.empty() && (t[0] == '=' || t[0] == '+' || t[0] == '-' || t[0] == '@')) t.insert(0, 1, '\'');
  if (t.find_first_of(",\"") == std::string::npos) return t;
  std::string out = "\"";
  for (char c : t) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

namespace {
std::size_t Width(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}
}  // namespace

std::string Table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> w(headers.size());
  for (std::size_t i = 0; i < headers.size(); ++i) w[i] = Width(headers[i]);
  std::vector<std::vector<std::string>> cells;
  for (const auto& r : rows) {
    std::vector<std::string> c;
    for (std::size_t i = 0; i < headers.size(); ++i) {
      c.push_back(Printable(i < r.size() ? r[i] : std::string()));
      w[i] = std::max(w[i], Width(c.back()));
    }
    cells.push_back(c);
  }
  auto line = [&](const std::vector<std::string>& c) {
    std::string s;
    for (std::size_t i = 0; i < c.size(); ++i) {
      s += c[i];
      if (i + 1 < c.size()) s += std::string(w[i] - Width(c[i]) + 2, ' ');
    }
    return s + "\n";
  };
  std::string out = line(headers);
  for (const auto& c : cells) out += line(c);
  return out;
}

namespace {
constexpr int kShown[] = {ColAddress, ColHostName, ColVersion, ColModel, ColMac};
}

std::string DeviceListJson(const DeviceList& d) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (int r = 0; r < d.Count(); ++r) {
    rows.push_back({{"ip", Latin1ToUtf8(d.Text(r, ColAddress))},
                    {"hostName", Latin1ToUtf8(d.Text(r, ColHostName))},
                    {"version", Latin1ToUtf8(d.Text(r, ColVersion))},
                    {"model", Latin1ToUtf8(d.Text(r, ColModel))},
                    {"mac", Latin1ToUtf8(d.Text(r, ColMac))}});
  }
  return rows.dump(2) + "\n";
}

std::string DeviceListCsv(const DeviceList& d) {
  std::string out = "IP Address,Host Name,Version,Model/Product,Mac Address\r\n";
  for (int r = 0; r < d.Count(); ++r) {
    for (int i = 0; i < 5; ++i) out += (i ? "," : "") + CsvField(d.Text(r, kShown[i]));
    out += "\r\n";
  }
  return out;
}

std::string DeviceListTable(const DeviceList& d) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < d.Count(); ++r) {
    std::vector<std::string> row;
    for (int c : kShown) row.push_back(d.Text(r, c));
    rows.push_back(row);
  }
  return Table({"IP Address", "Host Name", "Version", "Model/Product", "Mac Address"}, rows);
}

}  // namespace corvane::cli
