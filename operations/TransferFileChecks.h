// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the transfer dialogs (Upgrade, Batch Upgrade, Batch Configuration)
// check of a chosen file before a card is told to fetch it by its bare name,
// with their messages: the dialogs call these at Browse and at their final
// button, the command line before any card is commanded.
#include <cstddef>
#include <functional>
#include <string>
#include <optional>
#include <string_view>

#include "operations/Refusal.h"
#include "tftp/TftpServer.h"

namespace corvane {

inline constexpr const char* kCantOpenFile = "Can't open the file.";
inline constexpr const char* kSelectFileFirst = "Please select the file name before upgrading!";
inline constexpr const char* kSelectFileName = "Please select a file name before upgrading!";
inline constexpr const char* kSelectConfigFile = "Please select a file name before uploading!";
inline constexpr const char* kIllegalConfigName =
    "Illegal file name! The file name should be 'configure.ini' or 'snmp.ini'. Please modify the file name "
    "and try again.";
inline constexpr const char* kIllegalFirmwareName =
    "Illegal file name! The file name should only contain letters, numbers and the '.', '-', and '_' "
    "characters. Please modify the file name and try again.";
inline constexpr const char* kNameTooLongForTftp =
    "The file name is too long for the SNMP/Web device to fetch it. Please rename the file and try again.";

// A card asks for the name in one TFTP read request of at most 256 bytes:
// opcode (2), the name and its NUL, "octet" and its NUL.
inline constexpr std::size_t kMaxTransferName = kTftpMaxRequest - 2 - 1 - 5 - 1;

// Letters, digits, '.', '-' and '_' only (the empty name passes).
bool IsPlainFileName(std::string_view name);
// A tab (it would shift the command's later fields) or another control byte.
bool HasControlByte(std::string_view name);
inline bool FitsTftpRequest(std::string_view name) { return name.size() <= kMaxTransferName; }
// A regular file that can be opened for reading now.
bool CanOpenForTransfer(const std::string& path);
// Exactly "configure.ini" or "snmp.ini", case-sensitive.
bool IsConfigFileName(std::string_view name);
// Why the server cannot send the file by its size (TftpCanServe), naming the
// limit; nothing for a file it can, or one that cannot be opened (the other
// checks tell of that). The command line refuses such a file before any card
// is told of it; the window leaves the refusal to the server, as it always has.
std::optional<std::string> TftpSizeProblem(const std::string& path);

// Which dialog's rules: the Upgrade dialog takes any name a card can ask
// for; Batch Upgrade only plain names; Batch Configuration only the two
// configuration files.
enum class TransferFileRule { Firmware, BatchFirmware, ConfigurationFile };

// Whether a file was chosen at all: for the Upgrade dialog, before it looks
// at the selected row.
std::optional<Refusal> CheckFileChosen(const std::string& path);
// The batch dialogs' test of a name, at Browse and again at their final button.
std::optional<Refusal> CheckTransferName(TransferFileRule rule, const std::string& name);
// The final button's checks of the chosen path: the name the card is told
// (the path's own, which the server maps back to it), or the refusal.
Checked<std::string> CheckTransferFile(TransferFileRule rule, const std::string& path);

// The paths the program can keep (Corvane.ini holds one a line); a file
// dialog refuses another with `refusal` (title "Warning"). Set by the owner.
struct PathRule {
  std::function<bool(const std::string&)> fits;
  std::string refusal;
  bool Fits(const std::string& path) const { return !fits || fits(path); }
};

}  // namespace corvane
