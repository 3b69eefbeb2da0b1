// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// upgrade and upload-config: the file, checked as the transfer dialogs
// check it, then the fleet layer's transfer job over the cards.
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace corvane::cli {

// The port-69 socket handed over to the process (socket activation), taken
// first thing in main; the transfer commands serve on it when there is one.
void KeepInheritedTftpSocket(std::optional<int> fd);
std::optional<int> InheritedTftpSocket();

inline constexpr int kDefaultVerifySeconds = 300;

// The options both transfer commands take besides their file; the
// upgrade's also --verify, --force, --reinstall, --allow-other-product,
// --allow-older and --require-match.
std::vector<Option> TransferOptions(bool firmware);
// Runs the transfer of `file` (as given) to the cards the arguments name.
ExitStatus RunTransfer(bool firmware, const std::string& file, const Arguments& args, Streams io,
                       const std::string& invocation);

// The refusal of a firmware file that is no correct upgrade image, or one
// without ".bin" in its name (without "invocation: "), unless --force; none
// for a correct one or one that cannot be opened (the file checks name that
// case).
std::optional<std::string> ImageRefusal(const std::string& path, bool force);

}  // namespace corvane::cli
