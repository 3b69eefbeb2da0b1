// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command table as data, for the bash completion and the manual page:
// both are generated from it, so a new command appears in them by itself.
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Environment.h"

namespace corvane::cli {

// One line per entry, fields separated by tabs, none empty; PATH is the
// command's invocation ("corvane-cli", "corvane-cli config get"):
//   command        PATH SYNOPSIS SUMMARY DESCRIPTION   (a group's synopsis ends in COMMAND)
//   option         PATH --NAME VALUE HELP              (an option that takes a value)
//   option-words   PATH --NAME WORDS                   (its values, when a fixed set)
//   flag           PATH --NAME HELP
//   argument       PATH NAME HELP
//   argument-words PATH NAME FIRST LAST WORDS          (words for it; FIRST and LAST are
//                                                       the places, from 0, of the
//                                                       arguments it takes, LAST "any"
//                                                       when open-ended)
//   argument-values PATH NAME FIELD= WORDS             (after one of its FIELD= words,
//                                                       the words its VALUE takes)
//   environment    PATH NAME HELP                      (a variable the program reads)
// WORDS are separated by spaces. Line breaks and tabs inside texts become
// spaces. programOptions are the options the program itself takes before
// any command.
std::string CompletionData(const CommandTable& table, const std::string& program, const std::string& intro,
                           const std::vector<Option>& programOptions,
                           const std::vector<EnvironmentVariable>& environment = EnvironmentVariables());

}  // namespace corvane::cli
