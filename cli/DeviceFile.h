// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --devices FILE, taken by every command that takes DEVICE...: the cards of
// a device file (app/DeviceFile.h) join those named as arguments. A command
// declares DeviceFileOption() and its DEVICE positional with min 0, then asks
// GatherDevices for its cards; on nothing it exits BadArguments with the
// error, before anything is sent.
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/DeviceArgs.h"

namespace corvane::cli {

Option DeviceFileOption();

// The DEVICE arguments, then the cards of each --devices FILE in the order
// given. Nothing, with error set, for a malformed argument, a file that
// cannot be read or has a malformed line (named with its line number), a
// card named twice, or no card at all.
std::optional<std::vector<DeviceArg>> GatherDevices(const Arguments& args, const std::vector<std::string>& deviceArgs,
                                                    std::string& error);

// A batch is served with one account. When the cards that name one (from
// device files, a report or ACCOUNT@) name different ones: the message that
// refuses them, each account with the files and lines that give it (or the
// cards' addresses when no file does), e.g.
//   site.csv: its cards have different accounts: "admin" (lines 2-4, 6),
//   "guest" (line 5); a batch is served with one (--batch-account)
// Nothing when they agree; a card without an account agrees with any.
std::optional<std::string> DifferentAccountsMessage(const std::vector<DeviceArg>& devices);
// --batch-account given while cards name other accounts: the warning that
// it overrides theirs, e.g.
//   --batch-account "root" overrides the accounts of site.csv: "admin" (lines 2-4)
// Nothing when no card names another account.
std::optional<std::string> BatchAccountOverridesMessage(const std::vector<DeviceArg>& devices,
                                                        const std::string& batchAccount);

}  // namespace corvane::cli
