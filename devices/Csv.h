// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts for people and spreadsheets. Texts from cards are 8-bit wire bytes
// (Latin-1): they are written as UTF-8 with control bytes escaped, so that a
// host on the LAN cannot drive a terminal or a spreadsheet, and CSV cells
// are read back into the same bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

std::string Latin1ToUtf8(std::string_view bytes);
// The way back; nothing when the text is not UTF-8 or holds a character
// beyond Latin-1 (U+00FF).
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);
// Latin-1 as UTF-8 with C0 controls, DEL and C1 (0x80-0x9F) written as "\x1b".
std::string Printable(std::string_view bytes);

// Text read from a local file (UTF-8 as a rule), echoed in a message: in
// double quotes, with C0 controls, DEL and bytes that are not UTF-8 written
// as "\x1b", U+0080 to U+009F as "\u009b", and a quote or a backslash
// after a backslash; cut after maxChars characters, "..." after the closing
// quote saying so. Whatever a file holds, the terminal shows it inert and
// short.
std::string QuotedExcerpt(std::string_view text, std::size_t maxChars = 40);
// The same escapes for local text that a message carries as it stands (a
// path, an argument): whole, without the quotes, a quote or a backslash as
// it is. Plain text comes out unchanged.
std::string EscapedLocal(std::string_view text);

// One CSV cell: Printable, a ' before = + - @ (formula guard) and before '
// (so that reading drops exactly the guard) at the start and after each
// comma, semicolon or tab (a spreadsheet set to split on one of them starts
// a cell there), quoted when it holds one of these or a quote.
std::string CsvField(std::string_view bytes);

struct CsvRecord {
  int line = 0;  // where the record starts, from 1
  std::vector<std::string> fields;
};
// The records of a CSV text (RFC 4180: CR LF or LF ends a record; a quoted
// field may hold commas, "" for a quote and line breaks); a leading byte
// order mark and empty lines are skipped. Fields stay as written (UTF-8);
// CsvText reads one. Nothing, with error naming the line, for a quote in an
// unquoted field, text after a closing quote, or a quote never closed.
std::optional<std::vector<CsvRecord>> ParseCsv(std::string_view text, std::string& error);
// A cell as CsvField wrote it, back as wire bytes: the guards dropped, UTF-8
// to Latin-1. Nothing when it is not UTF-8 or holds a character beyond Latin-1.
std::optional<std::string> CsvText(std::string_view field);

}  // namespace corvane
