// The command table as data: a group's subcommands appear under their full
// path, texts stay on one line, and no field is empty (the bash completion
// splits on tabs, which would merge empty fields).
#include <gtest/gtest.h>

#include "cli/Completion.h"

namespace corvane::cli {
namespace {

class Leaf : public Command {
 public:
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
  explicit Group(CommandTable sub) : CommandGroup("config", "a group", "Holds\tsubcommands.", std::move(sub)) {}
};

TEST(CompletionData, ListsGroupsSubcommandsOptionsAndArguments) {
  CommandTable sub;
  sub.push_back(std::make_unique<Leaf>("get", std::vector<Option>{{"--password-file", "FILE", "the password's\nfile"}},
                                       std::vector<Positional>{{"DEVICE", "the card", 1, 1}}));
  sub.push_back(std::make_unique<Leaf>("set", std::vector<Option>{{"--json", "", ""}}, std::vector<Positional>{}));
  CommandTable table;
  table.push_back(std::make_unique<Group>(std::move(sub)));
  table.push_back(std::make_unique<Leaf>("info", std::vector<Option>{}, std::vector<Positional>{{"FILE", "files", 0, -1}}));

  EXPECT_EQ(CompletionData(table, "prog", "The intro.\n", {{"--version", "", "print the version"}}),
            "command\tprog\tprog COMMAND\t-\tThe intro.\n"
            "flag\tprog\t--version\tprint the version\n"
            "command\tprog config\tprog config COMMAND\ta group\tHolds subcommands.\n"
            "command\tprog config get\tprog config get [OPTIONS] DEVICE\ta leaf\tDoes one thing, over two lines.\n"
            "argument\tprog config get\tDEVICE\tthe card\n"
            "option\tprog config get\t--password-file\tFILE\tthe password's file\n"
            "command\tprog config set\tprog config set [OPTIONS]\ta leaf\tDoes one thing, over two lines.\n"
            "flag\tprog config set\t--json\t-\n"
            "command\tprog info\tprog info [FILE...]\ta leaf\tDoes one thing, over two lines.\n"
            "argument\tprog info\tFILE\tfiles\n");
}

}  // namespace
}  // namespace corvane::cli
