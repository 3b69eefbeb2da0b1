// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/Csv.h"

#include <cstdint>
#include <cstdio>

namespace corvane {

namespace {
// Converts between Latin-1 bytes and UTF-8, escapes text for display, and writes and reads CSV. On
// the way out, CsvField makes the bytes printable, guards cells that a spreadsheet could take for
// formulas, and quotes the field where needed. On the way in, ParseCsv splits the text into
// records and removes the quoting, and CsvText then drops the guards and returns Latin-1. The
// functions share no state, but the writing and reading sides must agree on Guarded and
// IsSeparator.
void AppendLatin1(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out += char(c);
  } else {
    // The top two bits go into the lead byte and the low six into the continuation: 0xE9 becomes
    // C3 A9. The lead is always C2 or C3, which is what Utf8ToLatin1 accepts.
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  }
}

// The apostrophe is in the set because it is also the guard: data that starts with one gets a
// second, so CsvText can remove one and leave the original.
bool Guarded(char first) { return first == '=' || first == '+' || first == '-' || first == '@' || first == '\''; }
bool IsSeparator(char c) { return c == ',' || c == ';' || c == '\t'; }
}  // namespace

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) AppendLatin1(out, c);
  return out;
}

std::optional<std::string> Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += char(c);
      continue;
    }
    // Only U+0080 to U+00FF have a byte: C2 or C3 and one continuation.
    if ((c != 0xC2 && c != 0xC3) || i + 1 >= utf8.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(utf8[++i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Reverses AppendLatin1: C3 A9 gives 0xC0 | 0x29, which is 0xE9.
    out += char(((c & 0x03) << 6) | (next & 0x3F));
  }
  return out;
}

std::string Printable(std::string_view bytes) {
  std::string out;
  // The bytes must be unsigned: as a negative char, 0xE9 would pass the test for less than 0x20
  // and be escaped.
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

namespace {
// The length of the UTF-8 sequence that starts text at i (1 to 4), or 0 when
// none does: a stray continuation, a lead byte without its continuations, an
// overlong form, a surrogate or a code point past U+10FFFF.
std::size_t Utf8Length(std::string_view text, std::size_t i, std::uint32_t& code) {
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t n = 0;
  if (c < 0x80) n = 1, code = c;
  else if (c >= 0xC2 && c <= 0xDF) n = 2, code = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, code = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, code = c & 0x07;
  else return 0;
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    code = (code << 6) | (d & 0x3F);
  }
  // Indexed by the length n, the least code point that needs that many bytes. E0 80 AF decodes to
  // 0x2F, below 0x800, and is refused as overlong.
  constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

// Escapes text into out up to maxChars characters; where it stopped.
std::size_t AppendEscaped(std::string& out, std::string_view text, std::size_t maxChars, bool quoted) {
  // shown counts characters of the input, so an escape such as \x1b uses up one of maxChars, not
  // four.
  std::size_t shown = 0, i = 0;
  char buf[8];
  while (i < text.size() && shown < maxChars) {
    std::uint32_t code = 0;
    const std::size_t n = Utf8Length(text, i, code);
    if (n == 0 || code < 0x20 || code == 0x7F) {
      // Only one byte is consumed for a bad sequence, so the next byte is tried as a fresh start
      // and valid text after it survives.
      std::snprintf(buf, sizeof buf, "\\x%02x", unsigned(static_cast<unsigned char>(text[i])));
      out += buf;
      i += 1;
    } else if (code >= 0x80 && code <= 0x9F) {
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(code));
      out += buf;
      i += n;
    } else {
      // Inside quotes a real backslash is doubled, which tells it from the start of an escape.
      if (quoted && (code == '"' || code == '\\')) out += '\\';
      out.append(text.substr(i, n));
      i += n;
    }
    ++shown;
  }
  return i;
}
}  // namespace

std::string QuotedExcerpt(std::string_view text, std::size_t maxChars) {
  std::string out = "\"";
  const std::size_t stopped = AppendEscaped(out, text, maxChars, true);
  out += '"';
  // The dots stand outside the quotes and appear only if text was left over: abcdef cut at 3 gives
  // "abc"..., while abc gives "abc".
  if (stopped < text.size()) out += "...";
  return out;
}

std::string EscapedLocal(std::string_view text) {
  std::string out;
  // A character takes at least one byte, so the byte count as limit never cuts the text short.
  AppendEscaped(out, text, text.size(), false);
  return out;
}

std::string CsvField(std::string_view bytes) {
  const std::string printable = Printable(bytes);
  // A cell starts at the field's start and after every separator that a
  // spreadsheet may split on, whatever separator it was set to.
  std::string t;
  for (std::size_t i = 0; i < printable.size(); ++i) {
    // For example, a;-1 becomes a;'-1, and the semicolon then has the whole field quoted.
    if ((i == 0 || IsSeparator(printable[i - 1])) && Guarded(printable[i])) t += '\'';
    t += printable[i];
  }
  // Line breaks need no test here, since Printable has already turned them into escapes.
  if (t.find_first_of(",;\t\"") == std::string::npos) return t;
  std::string out = "\"";
  for (char c : t) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Gives nullopt and sets error at the first malformed field, dropping the records read so far.
// Text with no records gives an empty list, not a failure.
std::optional<std::vector<CsvRecord>> ParseCsv(std::string_view text, std::string& error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<CsvRecord> records;
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n' || text.substr(i, 2) == "\r\n") {  // an empty line
      i += text[i] == '\n' ? 1 : 2;
      ++line;
      continue;
    }
    CsvRecord record{line, {}};
    for (;;) {  // one field per turn
      std::string field;
      if (i < text.size() && text[i] == '"') {
        // A quoted field may span lines, so the error names the line where the quote opened, not
        // the last one reached.
        const int opened = line;
        for (++i;; ++i) {
          if (i >= text.size()) {
            error = "line " + std::to_string(opened) + ": a quote is never closed";
            return std::nullopt;
          }
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              ++i;
              continue;
            }
            ++i;
            break;
          }
          if (text[i] == '\n') ++line;
          field += text[i];
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\n' && text.substr(i, 2) != "\r\n") {
          error = "line " + std::to_string(line) + ": text after a closing quote";
          return std::nullopt;
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && text.substr(i, 2) != "\r\n") {
          if (text[i] == '"') {
            error = "line " + std::to_string(line) + ": a quote inside a field that does not start with one";
            return std::nullopt;
          }
          field += text[i++];
        }
      }
      record.fields.push_back(std::move(field));
      // A comma always leads to another field, even at the end of the text: "a," gives two fields,
      // the second empty.
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      if (i < text.size()) i += text[i] == '\n' ? 1 : 2;
      ++line;
      break;
    }
    records.push_back(std::move(record));
  }
  return records;
}

std::optional<std::string> CsvText(std::string_view field) {
  std::string unguarded;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const bool cellStart = i == 0 || IsSeparator(field[i - 1]);
    // Cell starts are judged on the field as read, so only the first of two apostrophes goes: ''=x
    // becomes '=x. One before an unguarded character, as in 'abc, stays.
    if (cellStart && field[i] == '\'' && i + 1 < field.size() && Guarded(field[i + 1])) continue;
    unguarded += field[i];
  }
  return Utf8ToLatin1(unguarded);
}

}  // namespace corvane
