// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Command.h"

#include <algorithm>

#include "cli/Environment.h"
#include "devices/Csv.h"

namespace corvane::cli {

namespace {
// Turns a command line into the run of one command, with the help and error texts around it.
// Dispatch matches the first word against a table and passes on the rest: a group sends them
// through Dispatch again under a longer invocation, a plain command through Parse and then
// Execute. Parse and Help read the same declarations, so what is accepted is what is printed. Run
// stores the invocation first, because Fail puts it before its messages.
constexpr std::size_t kHelpColumn = 22;

bool IsHelp(const std::string& s) { return s == "--help" || s == "-h"; }

// "  --mask MASK         the subnet mask", continuation lines indented.
std::string HelpEntry(const std::string& head, const std::string& help) {
  std::string out = "  " + head;
  // The help text starts at column 22, at least two spaces after the head. "--mask MASK" makes 13
  // characters and gets 9 of padding; a head of 19 makes 21, and 21 + 2 > 22 moves the text to the
  // next line.
  if (out.size() + 2 > kHelpColumn) out += "\n" + std::string(kHelpColumn, ' ');
  else out += std::string(kHelpColumn - out.size(), ' ');
  for (char c : help) {
    out += c;
    if (c == '\n') out += std::string(kHelpColumn, ' ');
  }
  return out + "\n";
}

// Optimal string alignment distance: insertions, deletions, substitutions
// and swaps of two neighbours each count one.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // The swap: "ab" to "ba" costs 2 by the line above, but d[0][0] + 1 = 1 here. The indexes
      // are unsigned, so i > 1 and j > 1 keep the subtractions from wrapping round.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// With min 0 and max -1, FILE becomes "[FILE...]".
std::string UsageOf(const Positional& p) {
  std::string s = p.name;
  if (p.max != 1) s += "...";
  return p.min == 0 ? "[" + s + "]" : s;
}
}  // namespace

std::vector<std::string> NearestWords(const std::string& typed, const std::vector<std::string>& known) {
  // Dashes are no part of the typo: "--jsn" is three letters from "--json".
  const auto letters = [](const std::string& s) { return s.substr(std::min(s.find_first_not_of('-'), s.size())); };
  const std::string t = letters(typed);
  if (t.empty()) return {};
  std::vector<std::string> nearest, begun;
  // Five letters allow 5 / 3 = 1 edit, six allow 2, and twelve are held to 2; one or two letters
  // would give 0 and are raised to 1.
  std::size_t best = std::max<std::size_t>(1, std::min<std::size_t>(2, t.size() / 3));  // the most edits allowed
  for (const std::string& k : known) {
    const std::string w = letters(k);
    // A beginning may be too many edits away to count as a typo: "disc" is four from "discover".
    // It is kept aside and used only if no near word turns up and no other word begins the same
    // way.
    if (t.size() >= 3 && w.size() > t.size() && w.compare(0, t.size(), t) == 0) begun.push_back(k);
    const std::size_t d = EditDistance(t, w);
    // A distance as long as the word itself means nothing typed was of use: "x" is one edit from
    // "h", yet no typo of it.
    if (d > best || d >= w.size()) continue;
    // best shrinks to the smallest distance seen, so farther words found earlier are dropped and
    // ties are kept.
    if (d < best) nearest.clear(), best = d;
    if (std::find(nearest.begin(), nearest.end(), k) == nearest.end()) nearest.push_back(k);
  }
  if (nearest.empty() && begun.size() == 1) return begun;
  return nearest;
}

std::string DidYouMean(const std::string& typed, const std::vector<std::string>& known) {
  const auto words = NearestWords(typed, known);
  if (words.empty()) return {};
  std::string out = " did you mean ";
  for (std::size_t i = 0; i < words.size(); ++i)
    out += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return out + "?";
}

std::optional<std::string> Arguments::Value(std::string_view option) const {
  const auto it = options_.find(option);
  // A flag, or an option whose optional value was left out, has an entry with an empty list: Has
  // is true, Value gives nothing, and back() must not be called.
  if (it == options_.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> Arguments::Values(std::string_view option) const {
  const auto it = options_.find(option);
  return it == options_.end() ? std::vector<std::string>() : it->second;
}

std::string Command::Help(const std::string& invocation) const {
  // Walk in cli/Completion.cpp cuts its synopsis out of this first line, relying on the "Usage: "
  // prefix and the line break after the arguments.
  std::string out = "Usage: " + invocation;
  if (!options_.empty()) out += " [OPTIONS]";
  for (const auto& p : positionals_) out += " " + UsageOf(p);
  out += "\n\n" + description_ + "\n";
  if (!positionals_.empty()) {
    out += "\nArguments:\n";
    for (const auto& p : positionals_) out += HelpEntry(p.name, p.help);
  }
  out += "\nOptions:\n";
  for (const auto& o : options_) out += HelpEntry(o.valueName.empty() ? o.name : o.name + " " + o.valueName, o.help);
  out += HelpEntry("-h, --help", "show this help");
  return out;
}

std::optional<Arguments> Command::Parse(const std::vector<std::string>& args, std::string& error) const {
  Arguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is a positional, but "-5" before any "--" is looked up as an option.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      parsed.positionals_.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // Only the first '=' splits: "--mask=a=b" has the value "a=b". Without one, eq is npos and
    // substr keeps the whole argument.
    const auto eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const auto option = std::find_if(options_.begin(), options_.end(), [&](const Option& o) { return o.name == name; });
    if (option == options_.end()) {
      std::vector<std::string> known = {"--help"};
      for (const auto& o : options_) known.push_back(o.name);
      const std::string hint = DidYouMean(name, known);
      error = "unknown option " + EscapedLocal(name) + (hint.empty() ? "" : ":" + hint);
      return std::nullopt;
    }
    if (option->valueName.empty()) {
      if (eq != std::string::npos) {
        error = name + " takes no value";
        return std::nullopt;
      }
      // The bare index creates the entry, with an empty list, that Has looks for.
      parsed.options_[name];
      continue;
    }
    // "[N]": the value may be left out; given apart, it is a plain number.
    const bool optional = option->valueName.front() == '[';
    const auto isNumber = [](const std::string& t) {
      return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    if (eq != std::string::npos) {
      parsed.options_[name].push_back(a.substr(eq + 1));
    } else if (optional) {
      auto& values = parsed.options_[name];
      // A following "5" is consumed; a following "file" is left for the next turn of the loop. A
      // value given after '=' skips this test.
      if (i + 1 < args.size() && isNumber(args[i + 1])) values.push_back(args[++i]);
    } else if (i + 1 < args.size()) {
      // Whatever comes next is the value, even if it starts with a dash.
      parsed.options_[name].push_back(args[++i]);
    } else {
      error = name + " needs a value";
      return std::nullopt;
    }
  }
  // Positionals are taken in order: each declaration takes at least its
  // minimum, the open-ended one whatever is left over.
  int need = 0;
  bool open = false;
  for (const auto& p : positionals_) need += p.min, open = open || p.max < 0;
  int capacity = 0;
  for (const auto& p : positionals_) capacity += p.max < 0 ? 0 : p.max;
  const int given = int(parsed.positionals_.size());
  if (given < need) {
    // Adds up the minimums until they pass what was given: if FILE and DEVICE need one each and
    // one argument came, counted goes 1, 2 and DEVICE is named. given < need ensures that the
    // break is reached.
    int counted = 0;
    for (const auto& p : positionals_) {
      counted += p.min;
      if (counted > given) {
        error = "needs " + p.name;
        break;
      }
    }
    return std::nullopt;
  }
  // capacity skips open-ended declarations, so it is a limit only without them. With capacity 1
  // and two arguments, positionals_[1] is the first one too many.
  if (!open && given > capacity) {
    error = "unexpected argument " + EscapedLocal(parsed.positionals_[std::size_t(capacity)]);
    return std::nullopt;
  }
  return parsed;
}

ExitStatus Command::Fail(Streams io, ExitStatus status, const std::string& message) const {
  io.err << invocation_ << ": " << message << "\n";
  return status;
}

ExitStatus Command::Run(const std::vector<std::string>& args, const std::string& invocation, Streams io) {
  invocation_ = invocation;
  // Looked for before parsing, so help appears even beside unknown options or missing arguments,
  // or where "-h" stands as an option's value.
  for (const auto& a : args) {
    if (a == "--") break;
    if (IsHelp(a)) {
      io.out << Help(invocation);
      return ExitStatus::Done;
    }
  }
  std::string error;
  const auto parsed = Parse(args, error);
  if (!parsed) return Fail(io, ExitStatus::BadArguments, error + " (see " + invocation + " --help)");
  return Execute(*parsed, io);
}

ExitStatus CommandGroup::Run(const std::vector<std::string>& args, const std::string& invocation, Streams io) {
  invocation_ = invocation;
  return Dispatch(subcommands_, args, invocation, intro_, io);
}

namespace {
// Dispatch joins names with a space, so a group's program, such as "corvane-cli config", contains
// one.
bool IsProgram(const std::string& program) { return program.find(' ') == std::string::npos; }
}  // namespace

std::string CommandList(const CommandTable& table, const std::string& program, const std::string& intro) {
  std::string out = "Usage: " + program + " COMMAND [OPTIONS] [ARGUMENTS]\n\n" + intro;
  if (!intro.empty() && intro.back() != '\n') out += '\n';
  out += "\nCommands:\n";
  for (const auto& c : table) out += HelpEntry(c->Name(), c->Summary());
  if (IsProgram(program)) {
    out += "\nOptions:\n";
    for (const auto& o : ProgramOptions()) out += HelpEntry(o.name, o.help);
    out += HelpEntry("-h, --help", "list the commands");
    out += "\nEnvironment:\n";
    for (const auto& v : EnvironmentVariables()) out += HelpEntry(v.name, v.help);
  }
  return out + "\n\"" + program + " COMMAND --help\" describes one command.\n";
}

ExitStatus Dispatch(const CommandTable& table, const std::vector<std::string>& args, const std::string& program,
                    const std::string& intro, Streams io) {
  if (args.empty()) {
    io.err << CommandList(table, program, intro);
    return ExitStatus::BadArguments;
  }
  if (IsHelp(args[0]) || args[0] == "help") {
    // "help config" becomes "config --help"; further words are dropped. "help help" becomes "help
    // --help", then "--help --help", which prints the list and ends the recursion.
    if (args[0] == "help" && args.size() > 1) return Dispatch(table, {args[1], "--help"}, program, intro, io);
    io.out << CommandList(table, program, intro);
    return ExitStatus::Done;
  }
  for (const auto& c : table)
    if (c->Name() == args[0])
      return c->Run(std::vector<std::string>(args.begin() + 1, args.end()), program + " " + c->Name(), io);
  // Decides which words the hint is drawn from; a lone "-" counts as a command.
  const bool option = args[0].size() > 1 && args[0][0] == '-';
  std::vector<std::string> known;
  if (option) {
    known.push_back("--help");
    if (IsProgram(program))
      for (const auto& o : ProgramOptions()) known.push_back(o.name);
  } else {
    for (const auto& c : table) known.push_back(c->Name());
    known.push_back("help");
  }
  const std::string hint = DidYouMean(args[0], known);
  io.err << program << ": unknown " << (option ? "option " : "command ") << EscapedLocal(args[0])
         << (hint.empty() ? "" : ":" + hint)
         << " (see " << program << " --help)\n";
  return ExitStatus::BadArguments;
}

}  // namespace corvane::cli
