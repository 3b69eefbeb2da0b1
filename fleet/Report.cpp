// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/Report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "devices/Csv.h"
#include "devices/DeviceFile.h"
#include "fleet/JsonText.h"
#include "platform/Files.h"
#include "wire/Framing.h"

namespace corvane {

namespace {
using json = nlohmann::ordered_json;

constexpr const char* kCsvHeader = "address,account,outcome,error,file,checksum,start,end";
// With the cards' MACs, when one has one.
constexpr const char* kCsvHeaderWithMac = "address,account,outcome,error,file,checksum,start,end,mac";
constexpr std::size_t kReportMaxBytes = 64u << 20;

std::string FormatTime(ReportClock::time_point t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  const std::time_t seconds = std::time_t(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  const int milli = int(ms - std::int64_t(seconds) * 1000);
  std::tm tm{};
  ::gmtime_r(&seconds, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, milli);
  return buf;
}

std::optional<ReportClock::time_point> ParseTime(const std::string& text) {
  std::tm tm{};
  int milli = 0;
  char z = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &milli, &z) != 8 || z != 'Z')
    return std::nullopt;
  // The clock counts nanoseconds from 1970: it ends in 2262.
  if (tm.tm_year < 1970 || tm.tm_year > 2199) return std::nullopt;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  const std::time_t seconds = ::timegm(&tm);
  const auto t = ReportClock::time_point(std::chrono::duration_cast<ReportClock::duration>(
      std::chrono::seconds(seconds) + std::chrono::milliseconds(milli)));
  if (FormatTime(t) != text) return std::nullopt;  // a field out of range, or a stray character
  return t;
}

std::optional<std::int64_t> ParseInteger(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -v : v;
}

// The checks both formats share, on texts already turned back into bytes.
struct Fields {
  std::string address, account, outcome, error, file, checksum, start, end;
  std::string block = {};
  std::string mac = {};
};

std::optional<CardReport> ReadCard(const Fields& f, std::string& error) {
  CardReport c;
  std::string why;
  // A card named by its MAC alone has no address of its own.
  const bool byMac = f.address.empty() && MacKey(f.mac);
  const auto address = byMac ? std::optional<IPv4Bytes>(IPv4Bytes{}) : ParseCardAddress(f.address, why);
  if (!address || !CheckAccount(f.account, why)) {
    error = f.address.empty() && !f.mac.empty() ? QuotedExcerpt(Latin1ToUtf8(f.mac)) + " is not a MAC address" : why;
    return std::nullopt;
  }
  for (unsigned char ch : f.mac)
    if (ch < 0x20 || ch == 0x7F) {
      error = "the MAC holds a control character";
      return std::nullopt;
    }
  c.address = *address;
  c.account = f.account;
  c.mac = f.mac;
  const auto outcome = OutcomeFromWord(f.outcome, &c.version);
  if (!outcome) {
    error = "unknown outcome " + QuotedExcerpt(Latin1ToUtf8(f.outcome));
    return std::nullopt;
  }
  c.outcome = *outcome;
  if (c.outcome == CardOutcome::Refused) {
    const auto n = ParseInteger(f.error);
    if (!n || *n < INT32_MIN || *n > INT32_MAX) {
      error = "a refused card needs its error number";
      return std::nullopt;
    }
    c.error = int(*n);
  } else if (!f.error.empty()) {
    error = "an error number for a card that was not refused";
    return std::nullopt;
  }
  if (!f.block.empty()) {
    const auto n = ParseInteger(f.block);
    if (c.outcome != CardOutcome::Stalled || !n || *n < 0 || *n > 0xFFFF) {
      error = "a block number belongs to a stalled card, 0 to 65535";
      return std::nullopt;
    }
    c.block = int(*n);
  }
  c.file = f.file;
  if (!f.checksum.empty()) {
    const auto n = ParseInteger(f.checksum);
    if (!n || *n < INT32_MIN || *n > INT32_MAX) {
      error = "the checksum " + Printable(f.checksum) + " is not a 32-bit number";
      return std::nullopt;
    }
    c.checksum = std::int32_t(*n);
  }
  for (auto [text, out, name] : {std::tuple{&f.start, &c.start, "start"}, std::tuple{&f.end, &c.end, "end"}}) {
    if (text->empty()) continue;
    *out = ParseTime(*text);
    if (!*out) {
      error = std::string("the ") + name + " time " + Printable(*text) +
              " is not YYYY-MM-DDThh:mm:ss.mmmZ (UTC, 1970 to 2199)";
      return std::nullopt;
    }
  }
  return c;
}

json JsonCard(const CardReport& c) {
  const auto orNull = [](const auto& v) { return v ? json(*v) : json(nullptr); };
  const bool byMac = c.address == IPv4Bytes{} && !c.mac.empty();
  json out = json{{"address", byMac ? json(nullptr) : json(FormatIPv4(c.address))},
              {"account", Latin1ToUtf8(c.account)},
              {"outcome", Latin1ToUtf8(c.Word())},
              {"error", c.outcome == CardOutcome::Refused ? json(c.error) : json(nullptr)},
              {"file", Latin1ToUtf8(c.file)},
              {"checksum", orNull(c.checksum)},
              {"start", c.start ? json(FormatTime(*c.start)) : json(nullptr)},
              {"end", c.end ? json(FormatTime(*c.end)) : json(nullptr)},
              {"resends", c.resends}};
  if (c.block) out["block"] = *c.block;
  if (!c.mac.empty()) out["mac"] = Latin1ToUtf8(c.mac);
  return out;
}

std::optional<std::vector<CardReport>> ParseJson(std::string_view text, std::string& error) {
  if (!JsonNestsWithin(text)) {
    error = JsonTooDeepText() + ": not a report, which nests two";
    return std::nullopt;
  }
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) {
    error = "not a JSON array of cards";
    return std::nullopt;
  }
  std::vector<CardReport> cards;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const json& j = doc[i];
    const std::string at = "card " + std::to_string(i + 1) + ": ";
    Fields f;
    // Texts come back to bytes; numbers to their decimal text, so that both
    // formats share one set of checks.
    const auto take = [&](const char* key, std::string& out, bool text) {
      if (!j.contains(key) || j[key].is_null()) return true;
      if (text && j[key].is_string()) {
        const auto bytes = Utf8ToLatin1(j[key].get<std::string>());
        if (!bytes) return false;
        out = *bytes;
        return true;
      }
      if (!text && j[key].is_number_integer()) {
        out = std::to_string(j[key].get<std::int64_t>());
        return true;
      }
      return false;
    };
    if (!j.is_object() || !take("address", f.address, true) || !take("account", f.account, true) ||
        !take("outcome", f.outcome, true) || !take("error", f.error, false) || !take("file", f.file, true) ||
        !take("checksum", f.checksum, false) || !take("start", f.start, true) || !take("end", f.end, true) ||
        !take("block", f.block, false) || !take("mac", f.mac, true)) {
      error = at + "not an object of texts and numbers as a report writes them";
      return std::nullopt;
    }
    auto card = ReadCard(f, error);
    if (!card) {
      error = at + error;
      return std::nullopt;
    }
    if (j.contains("resends") && !j["resends"].is_null()) {
      if (!j["resends"].is_number_unsigned() || j["resends"].get<std::uint64_t>() > 0x7FFFFFFF) {
        error = at + "resends is not a count";
        return std::nullopt;
      }
      card->resends = int(j["resends"].get<std::uint64_t>());
    }
    cards.push_back(std::move(*card));
  }
  return cards;
}

std::optional<std::vector<CardReport>> ParseCsvReport(std::string_view text, std::string& error) {
  const auto records = ParseCsv(text, error);
  if (!records) return std::nullopt;
  std::string header;
  if (!records->empty())
    for (std::size_t i = 0; i < records->front().fields.size(); ++i) header += (i ? "," : "") + records->front().fields[i];
  if (header != kCsvHeader && header != kCsvHeaderWithMac) {
    error = std::string("line 1: the header is not ") + kCsvHeader;
    return std::nullopt;
  }
  const std::size_t columns = header == kCsvHeader ? 8 : 9;
  std::vector<CardReport> cards;
  for (std::size_t r = 1; r < records->size(); ++r) {
    const CsvRecord& record = (*records)[r];
    const std::string at = "line " + std::to_string(record.line) + ": ";
    if (record.fields.size() != columns) {
      error = at + std::to_string(record.fields.size()) + " fields where the header has " + std::to_string(columns);
      return std::nullopt;
    }
    std::array<std::string, 9> v;
    for (std::size_t i = 0; i < columns; ++i) {
      const auto bytes = CsvText(record.fields[i]);
      if (!bytes) {
        error = at + "not UTF-8 text within Latin-1";
        return std::nullopt;
      }
      v[i] = *bytes;
    }
    auto card = ReadCard(Fields{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], {}, v[8]}, error);
    if (!card) {
      error = at + error;
      return std::nullopt;
    }
    cards.push_back(std::move(*card));
  }
  return cards;
}
}  // namespace

int ReportedError(std::string_view code) {
  if (const auto n = ErrorCodeNumber(code)) return *n;
  return code.empty() ? 0 : static_cast<unsigned char>(code[0]);
}

std::optional<ReportFormat> ReportFormatOf(const std::string& path, std::string& error) {
  const auto dot = path.rfind('.');
  std::string ext = dot == std::string::npos || path.find('/', dot) != std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (ext == "json") return ReportFormat::Json;
  if (ext == "csv") return ReportFormat::Csv;
  error = EscapedLocal(path) + ": a report is named .json or .csv";
  return std::nullopt;
}

std::string FormatReport(const std::vector<CardReport>& cards, ReportFormat format) {
  if (format == ReportFormat::Json) {
    json all = json::array();
    for (const auto& c : cards) all.push_back(JsonCard(c));
    return DumpJson(all, 2) + "\n";
  }
  const bool macs = std::any_of(cards.begin(), cards.end(), [](const CardReport& c) { return !c.mac.empty(); });
  std::string out = std::string(macs ? kCsvHeaderWithMac : kCsvHeader) + "\r\n";
  for (const auto& c : cards) {
    const bool byMac = c.address == IPv4Bytes{} && !c.mac.empty();
    // Numbers and times are the program's own: written as they are.
    out += (byMac ? std::string() : CsvField(FormatIPv4(c.address))) + "," + CsvField(c.account) + "," +
           CsvField(c.Word()) + "," + (c.outcome == CardOutcome::Refused ? std::to_string(c.error) : "") + "," +
           CsvField(c.file) + "," + (c.checksum ? std::to_string(*c.checksum) : "") + "," +
           (c.start ? FormatTime(*c.start) : "") + "," + (c.end ? FormatTime(*c.end) : "") +
           (macs ? "," + CsvField(c.mac) : std::string()) + "\r\n";
  }
  return out;
}

std::optional<std::vector<CardReport>> ParseReport(std::string_view text, ReportFormat format, std::string& error) {
  return format == ReportFormat::Json ? ParseJson(text, error) : ParseCsvReport(text, error);
}

bool WriteReport(const std::string& path, const std::vector<CardReport>& cards, std::string& error) {
  const auto format = ReportFormatOf(path, error);
  if (!format) return false;
  std::string why;
  if (SaveFileSafely(path, FormatReport(cards, *format), why)) return true;
  error = EscapedLocal(path) + ": cannot be written" + (why.empty() ? "" : " (" + why + ")");
  return false;
}

std::optional<std::vector<CardReport>> ReadReport(const std::string& path, std::string& error) {
  const auto format = ReportFormatOf(path, error);
  if (!format) return std::nullopt;
  const auto content = ReadRegularFile(path, kReportMaxBytes + 1);
  if (!content) {
    error = EscapedLocal(path) + ": cannot be read (no such regular file, or no permission)";
    return std::nullopt;
  }
  if (content->size() > kReportMaxBytes) {
    error = EscapedLocal(path) + ": larger than " + std::to_string(kReportMaxBytes >> 20) + " MiB, no report";
    return std::nullopt;
  }
  auto cards = ParseReport(*content, *format, error);
  if (!cards) error = EscapedLocal(path) + ": " + error;
  return cards;
}

std::vector<FleetCard> CardsToRetry(const std::vector<CardReport>& cards) {
  std::vector<FleetCard> retry;
  for (const auto& c : cards)
    if (!EndedWell(c.outcome)) retry.push_back(FleetCard{c.address, c.account, {}, c.mac});
  return retry;
}

std::optional<std::vector<FleetCard>> RetryCards(const std::string& path, std::string& error) {
  const auto cards = ReadReport(path, error);
  if (!cards) return std::nullopt;
  return CardsToRetry(*cards);
}

std::optional<ReportFile> ReportFile::Create(const std::string& path, std::vector<CardReport> cards,
                                             std::string& error) {
  if (!WriteReport(path, cards, error)) return std::nullopt;
  return ReportFile(path, std::move(cards));
}

bool ReportFile::Update(std::size_t index, const CardReport& card, std::string& error) {
  if (index >= cards_.size()) return false;
  cards_[index] = card;
  return WriteReport(path_, cards_, error);
}

}  // namespace corvane
