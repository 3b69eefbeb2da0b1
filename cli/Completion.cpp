// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Completion.h"

#include <algorithm>

namespace corvane::cli {

namespace {

// Flattens the tree of commands into tab-separated lines, one fact per line. CompletionData writes
// the program's own lines first, then Walk goes down the table depth first, each command's line
// coming before those of its arguments, options or subcommands. Every line passes through Line,
// which cleans each field with Flat: runs of white space shrink to one space and an empty text
// becomes "-", so a tab or line break in the output is always a separator.
std::string Flat(const std::string& text) {
  std::string out;
  for (char c : text) {
    const char d = (c == '\n' || c == '\t' || c == '\r') ? ' ' : c;
    if (d == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += d;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "-" : out;
}

std::string Line(std::initializer_list<std::string> fields) {
  std::string out;
  // Flat never returns an empty string, so out is empty only before the first field and no tab is
  // lost.
  for (const auto& f : fields) out += (out.empty() ? "" : "\t") + Flat(f);
  return out + "\n";
}

std::string Words(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

void Options(const std::string& path, const std::vector<Option>& options, std::string& out) {
  // An option whose value may be left out completes as a flag.
  for (const auto& o : options) {
    if (o.valueName.empty() || o.valueName.front() == '[') {
      out += Line({"flag", path, o.name, o.help});
      continue;
    }
    out += Line({"option", path, o.name, o.valueName, o.help});
    if (!o.words.empty()) out += Line({"option-words", path, o.name, Words(o.words)});
  }
}

void ArgumentLines(const std::string& path, const std::vector<Positional>& positionals, std::string& out) {
  // It turns to -1 once an open-ended declaration has passed, and stays there. Maximums of 1 and 2
  // give the places 0 to 0 and 1 to 2; after a maximum of -1, the next declaration's words get 0
  // and "any".
  int first = 0;  // the place of the declaration's first argument
  for (const auto& p : positionals) {
    out += Line({"argument", path, p.name, p.help});
    // After an open-ended declaration the places are unknown: the words are
    // offered at any place (FIELD= after any number of DEVICEs).
    if (!p.words.empty())
      out += Line({"argument-words", path, p.name, std::to_string(std::max(first, 0)),
                   p.max < 0 || first < 0 ? "any" : std::to_string(first + p.max - 1), Words(p.words)});
    for (const auto& [field, values] : p.values)
      if (!values.empty()) out += Line({"argument-values", path, p.name, field, Words(values)});
    first = p.max < 0 || first < 0 ? -1 : first + p.max;
  }
}

void Walk(const CommandTable& table, const std::string& parent, std::string& out) {
  for (const auto& c : table) {
    const std::string path = parent + " " + c->Name();
    // A group gets only its command line here; its own options and arguments are not written.
    if (const CommandTable* sub = c->Subcommands()) {
      out += Line({"command", path, path + " COMMAND", c->Summary(), c->Description()});
      Walk(*sub, path, out);
      continue;
    }
    // The usage line of the command's own help.
    std::string synopsis = c->Help(path);
    synopsis = synopsis.substr(0, synopsis.find('\n'));
    // 7 is the length of "Usage: ", which Help puts first.
    if (synopsis.rfind("Usage: ", 0) == 0) synopsis.erase(0, 7);
    out += Line({"command", path, synopsis, c->Summary(), c->Description()});
    ArgumentLines(path, c->Positionals(), out);
    Options(path, c->Options(), out);
  }
}

}  // namespace

std::string CompletionData(const CommandTable& table, const std::string& program, const std::string& intro,
                           const std::vector<Option>& programOptions,
                           const std::vector<EnvironmentVariable>& environment) {
  // The program has no summary, so that field comes out as "-".
  std::string out = Line({"command", program, program + " COMMAND", "", intro});
  Options(program, programOptions, out);
  for (const auto& v : environment) out += Line({"environment", program, v.name, v.help});
  Walk(table, program, out);
  return out;
}

}  // namespace corvane::cli
