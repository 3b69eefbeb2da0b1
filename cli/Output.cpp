#include "cli/Output.h"

#include <algorithm>
#include <cstdio>

namespace corvane::cli {

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string JsonString(const std::string& bytes) {
  std::string out = "\"";
  for (char ch : Latin1ToUtf8(bytes)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string CsvField(const std::string& bytes) {
  const std::string t = Latin1ToUtf8(bytes);
  if (t.find_first_of(",\"\r\n") == std::string::npos) return t;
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
      c.push_back(Latin1ToUtf8(i < r.size() ? r[i] : std::string()));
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

}  // namespace corvane::cli

namespace corvane::cli {

namespace {
constexpr int kShown[] = {ColAddress, ColHostName, ColVersion, ColModel, ColMac};
}

std::string DeviceListJson(const DeviceList& d) {
  std::string out = "[";
  for (int r = 0; r < d.Count(); ++r) {
    out += r ? ",\n " : "\n ";
    out += "{\"ip\": " + JsonString(d.Text(r, ColAddress)) + ", \"hostName\": " + JsonString(d.Text(r, ColHostName)) +
           ", \"version\": " + JsonString(d.Text(r, ColVersion)) + ", \"model\": " + JsonString(d.Text(r, ColModel)) +
           ", \"mac\": " + JsonString(d.Text(r, ColMac)) + "}";
  }
  return out + (d.Count() ? "\n]\n" : "]\n");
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
