// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command base of corvane-cli. A command declares its options and
// arguments; the base parses them, refuses what it does not know (exit 2,
// nothing sent) and writes the command's help from the same declarations.
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/ExitStatus.h"

namespace corvane::cli {

struct Option {
  std::string name;       // "--mask"
  std::string valueName;  // "MASK"; empty for a flag; "[N]": a number that may be left out
  std::string help;       // may hold line breaks
  // The values the option takes when they are a fixed set of words, for the
  // bash completion: {"noauth", "auth", "priv"}. The command still checks
  // the value itself.
  std::vector<std::string> words = {};
};

struct Positional {
  std::string name;  // "FILE"
  std::string help;
  int min = 1;
  int max = 1;  // -1: any number
  // Words the bash completion offers for it; one that ends in "=" (the
  // FIELD= of FIELD=VALUE) is completed without a space after it.
  std::vector<std::string> words = {};
  // For such a "FIELD=" word, the words its VALUE takes ("timeMode=": sntp, manual).
  std::vector<std::pair<std::string, std::vector<std::string>>> values = {};
};

// What the base parsed: options by name, then the positional arguments.
class Arguments {
 public:
  bool Has(std::string_view option) const { return options_.count(std::string(option)) > 0; }
  // The value of an option that takes one (the last given), or nothing.
  std::optional<std::string> Value(std::string_view option) const;
  // Every value given to an option, in order.
  std::vector<std::string> Values(std::string_view option) const;
  const std::vector<std::string>& Positionals() const { return positionals_; }

 private:
  friend class Command;
  std::map<std::string, std::vector<std::string>, std::less<>> options_;
  std::vector<std::string> positionals_;
};

struct Streams {
  std::ostream& out;  // results
  std::ostream& err;  // messages and progress
};

class Command {
 public:
  virtual ~Command() = default;
  const std::string& Name() const { return name_; }
  const std::string& Summary() const { return summary_; }
  // The declarations, for the completion data and the manual page.
  const std::string& Description() const { return description_; }
  const std::vector<Option>& Options() const { return options_; }
  const std::vector<Positional>& Positionals() const { return positionals_; }
  // A group's subcommands; none for a plain command.
  virtual const std::vector<std::unique_ptr<Command>>* Subcommands() const { return nullptr; }
  // Usage line, description, arguments and options. invocation is what the
  // user typed before the arguments, e.g. "corvane-cli discover".
  std::string Help(const std::string& invocation) const;
  // Parses the arguments after the command's name and runs the command;
  // --help (or -h) prints the help instead.
  virtual ExitStatus Run(const std::vector<std::string>& args, const std::string& invocation, Streams io);

 protected:
  Command(std::string name, std::string summary, std::string description)
      : name_(std::move(name)), summary_(std::move(summary)), description_(std::move(description)) {}
  virtual ExitStatus Execute(const Arguments& args, Streams io) = 0;

  std::vector<Option> options_;
  std::vector<Positional> positionals_;
  // Set by Run: the invocation, for messages.
  std::string invocation_;

  // "corvane-cli discover: message" on stderr; returns status.
  ExitStatus Fail(Streams io, ExitStatus status, const std::string& message) const;

 private:
  std::optional<Arguments> Parse(const std::vector<std::string>& args, std::string& error) const;
  std::string name_, summary_, description_;
};

using CommandTable = std::vector<std::unique_ptr<Command>>;

// A command whose first argument names one of its subcommands, as in
// "config get DEVICE"; "config --help" lists them.
class CommandGroup : public Command {
 public:
  ExitStatus Run(const std::vector<std::string>& args, const std::string& invocation, Streams io) override;
  const CommandTable* Subcommands() const override { return &subcommands_; }

 protected:
  CommandGroup(std::string name, std::string summary, std::string description, CommandTable subcommands)
      : Command(name, summary, description), intro_(std::move(description)), subcommands_(std::move(subcommands)) {}
  ExitStatus Execute(const Arguments&, Streams) override { return ExitStatus::Done; }  // Run never calls it

 private:
  std::string intro_;
  CommandTable subcommands_;
};

// Picks the command named by args[0] from table and runs it with the rest.
// program is the invocation so far ("corvane-cli", or "corvane-cli config"
// for a command with subcommands); intro is printed above the command list.
ExitStatus Dispatch(const CommandTable& table, const std::vector<std::string>& args, const std::string& program,
                    const std::string& intro, Streams io);
// The list of commands with their one-line summaries; the program's own
// (program without a space: not a group's) adds its options and the
// environment variables it reads (cli/Environment.h).
std::string CommandList(const CommandTable& table, const std::string& program, const std::string& intro);

// The words a mistyped word was most likely meant to be: those nearest to it
// by edit distance (a letter added, dropped, changed, or two swapped), when
// they are near enough for a typo, or the one word it begins. Empty when
// none is.
std::vector<std::string> NearestWords(const std::string& typed, const std::vector<std::string>& known);
// " did you mean discover?" / " did you mean --json or --csv?", or "".
std::string DidYouMean(const std::string& typed, const std::vector<std::string>& known);

}  // namespace corvane::cli
