// SPDX-License-Identifier: GPL-3.0-or-later
// The command table as data: a group's subcommands appear under their full
// path, texts stay on one line, and no field is empty (the bash completion
// splits on tabs, which would merge empty fields; a FIELD= whose value has
// no words gets no line).
#include <gtest/gtest.h>

#include "cli/Completion.h"

namespace corvane::cli {
namespace {

class Leaf : public Command {
 public:
  // The description holds a line break on purpose, so that each leaf's command line in the output
  // shows it turned into a space. The base constructor takes only the texts; options and
  // positionals are set in the body.
  Leaf(std::string name, std::vector<Option> options, std::vector<Positional> positionals)
      : Command(std::move(name), "a leaf", "Does one thing,\nover two lines.") {
    options_ = std::move(options);
    positionals_ = std::move(positionals);
  }

 protected:
  ExitStatus Execute(const Arguments&, Streams) override { return ExitStatus::Done; }
};

class Group : public CommandGroup {
 public:
  // The tab in the description would split a field if it were copied as it is; the expected text
  // has a space there.
  explicit Group(CommandTable sub) : CommandGroup("config", "a group", "Holds\tsubcommands.", std::move(sub)) {}
};

TEST(CompletionData, ListsGroupsSubcommandsOptionsAndArguments) {
  CommandTable sub;
  sub.push_back(std::make_unique<Leaf>("get", std::vector<Option>{{"--password-file", "FILE", "the password's\nfile"}},
                                       std::vector<Positional>{{"DEVICE", "the card", 1, 1}}));
  sub.push_back(std::make_unique<Leaf>(
      "set", std::vector<Option>{{"--json", "", ""}, {"--level", "LEVEL", "how safe", {"noauth", "auth", "priv"}}},
      std::vector<Positional>{{"DEVICE", "the card", 1, 1}, {"FIELD=VALUE", "a field", 1, -1, {"hostName=", "timeMode="},
                               {{"timeMode=", {"sntp", "manual"}}, {"hostName=", {}}}}}));
  CommandTable table;
  table.push_back(std::make_unique<Group>(std::move(sub)));
  table.push_back(std::make_unique<Leaf>("info", std::vector<Option>{}, std::vector<Positional>{{"FILE", "files", 0, -1}}));

  EXPECT_EQ(CompletionData(table, "prog", "The intro.\n", {{"--version", "", "print the version"}},
                           {{"PROG_TOKEN", "the token\nto use"}}),
            "command\tprog\tprog COMMAND\t-\tThe intro.\n"
            "flag\tprog\t--version\tprint the version\n"
            "environment\tprog\tPROG_TOKEN\tthe token to use\n"
            "command\tprog config\tprog config COMMAND\ta group\tHolds subcommands.\n"
            "command\tprog config get\tprog config get [OPTIONS] DEVICE\ta leaf\tDoes one thing, over two lines.\n"
            "argument\tprog config get\tDEVICE\tthe card\n"
            "option\tprog config get\t--password-file\tFILE\tthe password's file\n"
            "command\tprog config set\tprog config set [OPTIONS] DEVICE FIELD=VALUE...\ta leaf\t"
            "Does one thing, over two lines.\n"
            "argument\tprog config set\tDEVICE\tthe card\n"
            "argument\tprog config set\tFIELD=VALUE\ta field\n"
            "argument-words\tprog config set\tFIELD=VALUE\t1\tany\thostName= timeMode=\n"
            "argument-values\tprog config set\tFIELD=VALUE\ttimeMode=\tsntp manual\n"
            "flag\tprog config set\t--json\t-\n"
            "option\tprog config set\t--level\tLEVEL\thow safe\n"
            "option-words\tprog config set\t--level\tnoauth auth priv\n"
            "command\tprog info\tprog info [FILE...]\ta leaf\tDoes one thing, over two lines.\n"
            "argument\tprog info\tFILE\tfiles\n");

  // Words of a positional between others: the places it takes.
  CommandTable two;
  two.push_back(std::make_unique<Leaf>(
      "pick", std::vector<Option>{},
      std::vector<Positional>{{"A", "a", 1, 1}, {"B", "b", 0, 2, {"x", "y"}}, {"C", "c", 1, 1, {"z"}}}));
  const std::string data = CompletionData(two, "prog", "", {}, {});
  EXPECT_NE(data.find("argument-words\tprog pick\tB\t1\t2\tx y\n"), std::string::npos) << data;
  EXPECT_NE(data.find("argument-words\tprog pick\tC\t3\t3\tz\n"), std::string::npos) << data;
}

}  // namespace
}  // namespace corvane::cli
