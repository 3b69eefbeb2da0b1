// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceFile.h"

#include <algorithm>
#include <array>

#include "devices/Csv.h"
#include "platform/Files.h"

namespace corvane {

namespace {
// Turns lists of cards into CSV text and back, and moves them into and out of a DeviceList.
// ReadDeviceFile loads a file for ParseDeviceFile, which has ParseCsv split it into records, then
// either passes them to ParseAddressList or maps the header to column numbers and checks each line
// against them. The first failure ends a parse: nothing is returned, and error gains the line and
// then the path on its way up. Field ties the steps together, indexing kFieldNames and the columns
// seen, while numbers from kFields up stand for the extra columns of DeviceFileRules.
enum Field { kAddress, kAccount, kHostName, kMac, kFields };
// Indexed by Field, and also the order in which FormatDeviceFile writes the header. That function
// lists the cells of a line by hand, so a change of order here has to be made there too.
constexpr std::array<const char*, kFields> kFieldNames = {"address", "account", "host name", "mac"};

struct HeaderName {
  const char* name;
  int field;
};
// Names stand in lower case because HeaderKey folds the file's name before the comparison; an
// entry with a capital would match nothing. Names that share a field count as one column, so "mac"
// and "mac address" in one header are a repeat.
constexpr HeaderName kHeaderNames[] = {
    {"address", kAddress},    {"ip address", kAddress}, {"account", kAccount}, {"host name", kHostName},
    {"hostname", kHostName},  {"mac", kMac},            {"mac address", kMac},
};

// Spaces at the ends go and only A to Z are folded, whatever the locale: " IP Address " gives "ip
// address". Spaces inside the name stay, which is why the table lists both "host name" and
// "hostname".
std::string HeaderKey(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string key(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

bool HasControl(std::string_view text) {
  // The bytes are taken as unsigned: as a signed char, a Latin-1 letter such as 0xE9 would be
  // negative, fall below 0x20 and be refused as a control character.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

std::string Line(int line) { return "line " + std::to_string(line) + ": "; }

// The result is a view into the caller's text and lasts only as long as that text does.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An address of a file: the field as written is what the message quotes.
std::optional<IPv4Bytes> ParseFileAddress(std::string_view field, std::string_view value, std::string& error) {
  // Tested here before ParseCardAddress repeats it, so that a malformed address is reported with
  // the quoted, shortened field. What is left for ParseCardAddress to refuse is 0.0.0.0.
  if (!ParseDottedQuad(value)) {
    error = QuotedExcerpt(field) + " is not an IPv4 address (four numbers 0 to 255)";
    return std::nullopt;
  }
  return ParseCardAddress(value, error);
}

// A file without a header: one address per line, nothing else. Its first
// line tells: one field starting with a digit, which no header name does.
bool IsAddressList(const CsvRecord& first) {
  if (first.fields.size() != 1) return false;
  const std::string_view f = TrimBlanks(first.fields.front());
  return !f.empty() && f.front() >= '0' && f.front() <= '9';
}

// The field of a known column, by a header's name; -1 for none.
int HeaderField(std::string_view name) {
  const std::string key = HeaderKey(name);
  for (const auto& h : kHeaderNames)
    if (key == h.name) return h.field;
  return -1;
}

// What any file's first line may be quoted for: a line that names a column
// of ours is a header, with typos. Of any other line (a file given by
// mistake, perhaps one its reader may not read) nothing is quoted.
bool LooksLikeHeader(const CsvRecord& first) {
  // One known name is enough: "adress,account" counts as a header through its second field, and
  // the column loop can then quote the misspelt first one.
  return std::any_of(first.fields.begin(), first.fields.end(), [](const std::string& f) { return HeaderField(f) >= 0; });
}

// Gives the line's number and nothing of its content, as the rule above LooksLikeHeader asks.
std::string NotAHeader(const CsvRecord& first) {
  return "line " + std::to_string(first.line) +
         " is not a device file header (address,account[,host name][,mac]) nor an IPv4 address";
}

// All or nothing: one bad line drops the entries gathered so far. The entries carry only an
// address and a line number, and the account stays empty.
std::optional<std::vector<DeviceFileEntry>> ParseAddressList(const std::vector<CsvRecord>& records,
                                                             std::string& error) {
  std::vector<DeviceFileEntry> entries;
  // Taken by reference because the error branch recognises the first record by its address in the
  // vector. With a copy that test would fail, and the text of a first line like "10 apples" would
  // be quoted.
  for (const CsvRecord& record : records) {
    if (record.fields.size() != 1) {
      error = Line(record.line) + std::to_string(record.fields.size()) +
              " fields in a list of addresses (without a header, a line holds one address)";
      return std::nullopt;
    }
    const std::string_view field = TrimBlanks(record.fields.front());
    DeviceFileEntry e;
    e.line = record.line;
    const auto address = ParseFileAddress(field, field, error);
    if (!address) {
      // The first line told only that it starts with a digit.
      error = &record == &records.front() ? NotAHeader(record) : Line(record.line) + error;
      return std::nullopt;
    }
    e.address = *address;
    entries.push_back(std::move(e));
  }
  return entries;
}
}  // namespace

std::optional<IPv4Bytes> ParseCardAddress(std::string_view text, std::string& error) {
  const auto bytes = ParseDottedQuad(text);
  if (!bytes) {
    error = EscapedLocal(text) + " is not an IPv4 address (four numbers 0 to 255)";
    return std::nullopt;
  }
  if (*bytes == IPv4Bytes{}) {
    error = "0.0.0.0 is not a card's address";
    return std::nullopt;
  }
  return bytes;
}

bool CheckAccount(std::string_view account, std::string& error) {
  // Counts wire bytes, one per Latin-1 character, so callers pass the decoded cell and not its
  // UTF-8 form. Sixteen bytes pass, seventeen are refused rather than cut.
  if (account.size() > kMaxAccount) {
    error = "the account is longer than " + std::to_string(kMaxAccount) + " characters";
    return false;
  }
  if (HasControl(account)) {
    error = "the account holds a control character";
    return false;
  }
  return true;
}

std::string FormatDeviceFile(const std::vector<DeviceFileEntry>& entries) {
  std::string out;
  // Only the names after the first get a comma before them. The entry's line number and extra
  // fields have no column here and are not written.
  for (int f = 0; f < kFields; ++f) out += (f ? "," : "") + std::string(kFieldNames[std::size_t(f)]);
  out += "\r\n";
  for (const auto& e : entries) {
    out += CsvField(FormatIPv4(e.address)) + "," + CsvField(e.account) + "," + CsvField(e.hostName) + "," +
           CsvField(e.mac) + "\r\n";
  }
  return out;
}

std::optional<std::vector<DeviceFileEntry>> ParseDeviceFile(std::string_view text, std::string& error) {
  return ParseDeviceFile(text, DeviceFileRules{}, error);
}

std::optional<std::vector<DeviceFileEntry>> ParseDeviceFile(std::string_view text, const DeviceFileRules& rules,
                                                            std::string& error) {
  // No text file holds one; /proc/self/environ, for one, does.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    const auto lines = std::count(text.begin(), text.begin() + std::ptrdiff_t(nul), '\n');
    error = Line(int(lines) + 1) + "a NUL byte: a binary file, not a device file";
    return std::nullopt;
  }
  // ParseCsv already names the line in its error, so that text is passed on without another
  // prefix.
  const auto records = ParseCsv(text, error);
  if (!records) return std::nullopt;
  if (records->empty()) {
    error = rules.plan ? "no header line (mac, and the fields to give: mac,ipAddress,hostName)"
                       : "no header line (address,account,host name,mac)";
    return std::nullopt;
  }
  const CsvRecord& header = records->front();
  // A column named as one of the rules' fields, exactly; -1 for none.
  const auto fieldColumn = [&](std::string_view name) {
    // Compares case and all, unlike HeaderField. The index returned is the position in
    // rules.fields, which fieldSeen and the stored column numbers share.
    for (std::size_t k = 0; k < rules.fields.size(); ++k)
      if (name == rules.fields[k]) return int(k);
    return -1;
  };
  const auto looksLikePlan = [&] {
    return std::any_of(header.fields.begin(), header.fields.end(),
                       [&](const std::string& f) { return fieldColumn(TrimBlanks(f)) >= 0; });
  };
  // This comes before the header test, since an address is no column name and would be refused
  // there. A plan doesn't take this way, as a bare address gives no MAC.
  if (IsAddressList(header) && !rules.plan) return ParseAddressList(*records, error);
  // In a plan one of the rules' fields is enough to pass. A header without a mac column then gets
  // as far as the more exact message after the loop.
  if (!LooksLikeHeader(header) && !(rules.plan && looksLikePlan())) {
    error = rules.plan ? Line(header.line) + "is not a plan's header (mac, and the fields to give: mac,ipAddress)"
                       : NotAHeader(header);
    return std::nullopt;
  }
  std::vector<int> columns;  // the field of each column; kFields + k for the rules' field k
  std::array<bool, kFields> seen{};
  std::vector<bool> fieldSeen(rules.fields.size(), false);
  for (const std::string& name : header.fields) {
    const std::string key = HeaderKey(name);
    // The rules' fields are tried before the file's own columns, so a name that is in both goes to
    // the rules' field and does not set seen.
    if (const int k = fieldColumn(TrimBlanks(name)); k >= 0) {
      if (fieldSeen[std::size_t(k)]) {
        error = Line(header.line) + "the column " + QuotedExcerpt(name) + " comes twice";
        return std::nullopt;
      }
      fieldSeen[std::size_t(k)] = true;
      // kFields is 4, so the rules' field 1 is stored as 5, and the line loop subtracts 4 to find
      // its name again.
      columns.push_back(kFields + k);
      continue;
    }
    // A field written in other letters is a typo, not the device file's
    // column of the same letters ("hostname" is not hostName).
    for (const std::string& f : rules.fields)
      if (HeaderKey(f) == key) {
        // With hostName among the rules' fields, a header "HostName" arrives here: it is no exact
        // match, yet it is also a spelling of the device file's own column, so the message points
        // to "host name" as well.
        const bool hostName = HeaderField(name) == kHostName;
        error = Line(header.line) + "unknown column " + QuotedExcerpt(name) + ": a plan names its fields exactly as " +
                "config set does (" + f + ")" + (hostName ? "; the card's name as found is \"host name\"" : "");
        return std::nullopt;
      }
    const int field = HeaderField(name);
    // Looks anywhere in the folded name, so "Admin Password" is caught too. It stands before the
    // unknown-column test because such a name is unknown as well and would otherwise get the
    // general message.
    if (key.find("password") != std::string::npos) {
      error = Line(header.line) + "a device file holds no passwords: remove the column " + QuotedExcerpt(name);
      return std::nullopt;
    }
    if (field < 0) {
      error = Line(header.line) + "unknown column " + QuotedExcerpt(name) +
              (rules.plan ? " (a plan has mac, the fields to give, and address, account, host name)"
                          : " (a device file has address, account, host name, mac)");
      return std::nullopt;
    }
    // Tested by field and not by spelling, so "address,ip address" is refused as a repeat.
    if (seen[std::size_t(field)]) {
      error = Line(header.line) + "the column " + QuotedExcerpt(name) + " comes twice";
      return std::nullopt;
    }
    seen[std::size_t(field)] = true;
    columns.push_back(field);
  }
  if (rules.plan && !seen[kMac]) {
    error = Line(header.line) + "a plan names each card by its MAC: the header needs the column mac";
    return std::nullopt;
  }
  // This holds with cardsByMac too: the address column has to be there, and only its cells may be
  // empty.
  if (!rules.plan && (!seen[kAddress] || !seen[kAccount])) {
    error = Line(header.line) + "the header needs the columns address and account";
    return std::nullopt;
  }

  std::vector<DeviceFileEntry> entries;
  // Starts at 1 because record 0 is the header. A file with nothing but a header gives an empty
  // list, not an error.
  for (std::size_t r = 1; r < records->size(); ++r) {
    const CsvRecord& record = (*records)[r];
    const std::string at = Line(record.line);
    // Equal counts are what let columns[c] and record.fields[c] be read with one index below.
    if (record.fields.size() != columns.size()) {
      error = at + std::to_string(record.fields.size()) + (record.fields.size() == 1 ? " field" : " fields") +
              " where the header has " + std::to_string(columns.size());
      return std::nullopt;
    }
    DeviceFileEntry e;
    e.line = record.line;
    // The address is judged only after the whole line is read: the mac column may come later, and
    // whether an empty address is allowed depends on it.
    std::string addressCell;
    bool addressGiven = false;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const int field = columns[c];
      // From here on the value is wire bytes with the spreadsheet guards dropped, the form the
      // length and control checks expect.
      const auto value = CsvText(record.fields[c]);
      if (!value) {
        const std::string column =
            field >= kFields ? rules.fields[std::size_t(field - kFields)] : kFieldNames[std::size_t(field)];
        error = at + "the " + column + " is not UTF-8 text within Latin-1";
        return std::nullopt;
      }
      if (field >= kFields) {
        if (!value->empty()) e.fields.emplace_back(rules.fields[std::size_t(field - kFields)], *value);
        continue;
      }
      std::string why;
      switch (field) {
        case kAddress:
          // Kept as written, for the message. Whether it was given is judged on the decoded value,
          // so a cell of blanks counts as given and goes through the address check.
          addressCell = record.fields[c];
          addressGiven = !value->empty();
          break;
        case kAccount:
          if (!CheckAccount(*value, why)) {
            error = at + why;
            return std::nullopt;
          }
          e.account = *value;
          break;
        default:
          // Host name and MAC go into the row, and the MAC on the wire.
          if (HasControl(*value)) {
            error = at + "the " + kFieldNames[std::size_t(field)] + " holds a control character";
            return std::nullopt;
          }
          (field == kHostName ? e.hostName : e.mac) = *value;
          break;
      }
    }
    // A card named by its MAC alone, or, in a plan, always by its MAC.
    const bool byMac = rules.plan || ((rules.cardsByMac || !seen[kAddress]) && !addressGiven && !e.mac.empty());
    // Outside a plan a given address wins, and the MAC beside it is stored without this check.
    // With cardsByMac, an empty address and a MAC come here; if both are empty, byMac is false and
    // the address check below refuses the line. An empty MAC gets this far only in a plan, hence
    // the wording of that message.
    if (byMac && !MacKey(e.mac)) {
      error = at + (e.mac.empty() ? std::string("no MAC: a plan names each card by its MAC")
                                  : QuotedExcerpt(e.mac) + " is not a MAC address (six pairs of hex digits, apart by "
                                                           "\":\" or \"-\")");
      return std::nullopt;
    }
    // An address that was given is checked even in a plan, where it is then not stored. An empty
    // one is let through only when the MAC names the card.
    if (addressGiven || (seen[kAddress] && !byMac)) {
      // CsvText has a value here: the loop decoded this same cell and would have returned if it
      // had none.
      const auto address = ParseFileAddress(addressCell, *CsvText(addressCell), error);
      if (!address) {
        error = at + error;
        return std::nullopt;
      }
      // In a plan the address is where the card was found: it is looked
      // for by its MAC all the same.
      if (!rules.plan) e.address = *address;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::optional<std::vector<DeviceFileEntry>> ReadDeviceFile(const std::string& path, std::string& error) {
  return ReadDeviceFile(path, DeviceFileRules{}, error);
}

std::optional<std::vector<DeviceFileEntry>> ReadDeviceFile(const std::string& path, const DeviceFileRules& rules,
                                                           std::string& error) {
  // Asking for one byte more than the limit lets the size test below tell a file of exactly
  // 16,777,216 bytes, which passes, from a larger one.
  const auto content = ReadRegularFile(path, kDeviceFileMaxBytes + 1);
  if (!content) {
    error = EscapedLocal(path) + ": cannot be read (no such regular file, or no permission)";
    return std::nullopt;
  }
  if (content->size() > kDeviceFileMaxBytes) {
    error = EscapedLocal(path) + ": larger than " + std::to_string(kDeviceFileMaxBytes >> 20) + " MiB, no device file";
    return std::nullopt;
  }
  auto entries = ParseDeviceFile(*content, rules, error);
  if (!entries) error = EscapedLocal(path) + ": " + error;
  return entries;
}

bool WriteDeviceFile(const std::string& path, const std::vector<DeviceFileEntry>& entries, std::string& error) {
  std::string why;
  if (SaveFileSafely(path, FormatDeviceFile(entries), why)) return true;
  error = EscapedLocal(path) + ": cannot be written" + (why.empty() ? "" : " (" + why + ")");
  return false;
}

std::vector<DeviceFileEntry> DeviceFileEntries(const DeviceList& list, int* skipped) {
  std::vector<DeviceFileEntry> entries;
  // Set to zero first, so the caller gets the count of this call and not a running total.
  if (skipped) *skipped = 0;
  for (int r = 0; r < list.Count(); ++r) {
    const auto address = ParseDottedQuad(list.Text(r, ColAddress));
    if (!address) {
      if (skipped) ++*skipped;
      continue;
    }
    entries.push_back({*address, list.Text(r, ColAccount), list.Text(r, ColHostName), list.Text(r, ColMac), 0});
  }
  return entries;
}

std::string RowsLeftOut(int skipped) {
  return std::to_string(skipped) + (skipped == 1 ? " row was left out: its address is not an IPv4 address."
                                                 : " rows were left out: their addresses are not IPv4 addresses.");
}

ImportResult ImportDevices(DeviceList& list, const std::vector<DeviceFileEntry>& entries) {
  ImportResult result;
  for (const auto& e : entries) {
    // Tested before the duplicate check, so once the list is full the remaining entries are
    // neither added nor counted.
    if (list.Count() >= list.Capacity()) {
      result.full = true;
      break;
    }
    const std::string text = FormatIPv4Padded(e.address);
    if (list.FindByIp(text) >= 0) {
      ++result.duplicates;
      continue;
    }
    // The capacity test above rules out -1 here. Each append also selects its row, so the last
    // card added ends up selected.
    const int row = list.AppendEntered(text, e.account, std::string());
    if (!e.hostName.empty()) list.SetText(row, ColHostName, e.hostName);
    if (!e.mac.empty()) list.SetText(row, ColMac, e.mac);
    ++result.added;
  }
  return result;
}

}  // namespace corvane
