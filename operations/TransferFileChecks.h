#pragma once
// What the transfer dialogs (Upgrade, Batch Upgrade, Batch Configuration)
// check of a chosen file before a card is told to fetch it by its bare name.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "tftp/TftpServer.h"

namespace corvane {

inline constexpr const char* kCantOpenFile = "Can't open the file.";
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

// The paths the program can keep (Corvane.ini holds one a line); a file
// dialog refuses another with `refusal` (title "Warning"). Set by the owner.
struct PathRule {
  std::function<bool(const std::string&)> fits;
  std::string refusal;
  bool Fits(const std::string& path) const { return !fits || fits(path); }
};

}  // namespace corvane
