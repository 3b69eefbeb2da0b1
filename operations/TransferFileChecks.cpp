// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/TransferFileChecks.h"

#include "platform/Files.h"

namespace corvane {

bool IsPlainFileName(std::string_view name) {
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '.' && c != '-' && c != '_') return false;
  }
  return true;
}

bool HasControlByte(std::string_view name) {
  // Read as unsigned: with a signed char, bytes from 0x80 up would be negative and pass for
  // control bytes, refusing accented names.
  for (const unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool CanOpenForTransfer(const std::string& path) {
  RawFile f;
  return f.Open(path);
}

bool IsConfigFileName(std::string_view name) { return name == "configure.ini" || name == "snmp.ini"; }

std::optional<std::string> TftpSizeProblem(const std::string& path) {
  RawFile f;
  if (!f.Open(path)) return std::nullopt;
  const std::int64_t size = f.Size();
  if (size < 0 || TftpCanServe(size)) return std::nullopt;
  return "too large for TFTP: " + std::to_string(size) + " bytes, where 512-byte blocks with 16-bit numbers carry " +
         std::to_string(kTftpLargestFile) + " at most";
}

namespace {
Refusal Box(const char* text, const char* title) { return {text, title, NoticeIcon::None, {}}; }
}  // namespace

std::optional<Refusal> CheckFileChosen(const std::string& path) {
  if (path.empty() || BaseName(path).empty()) return Box(kSelectFileFirst, "Warning");
  return std::nullopt;
}

std::optional<Refusal> CheckTransferName(TransferFileRule rule, const std::string& name) {
  switch (rule) {
    case TransferFileRule::Firmware:
      // Any name goes, but a control byte would break the command's fields.
      if (HasControlByte(name)) return Box(kIllegalFirmwareName, "Error");
      break;
    case TransferFileRule::BatchFirmware:
      // Tested separately because IsPlainFileName accepts an empty name.
      if (name.empty()) return Box(kSelectFileName, "Warning");
      if (!IsPlainFileName(name)) return Box(kIllegalFirmwareName, "Error");
      break;
    case TransferFileRule::ConfigurationFile:
      if (name.empty()) return Box(kSelectConfigFile, "Warning");
      if (!IsConfigFileName(name)) return Box(kIllegalConfigName, "Error");
      break;
  }
  return std::nullopt;
}

Checked<std::string> CheckTransferFile(TransferFileRule rule, const std::string& path) {
  const std::string name = BaseName(path);
  if (auto refusal = CheckTransferName(rule, name)) return *refusal;
  // The two configuration names are short enough to need no length test.
  if (rule != TransferFileRule::ConfigurationFile && !FitsTftpRequest(name)) return Box(kNameTooLongForTftp, "Error");
  if (!CanOpenForTransfer(path)) return Box(kCantOpenFile, "Warning");
  return name;
}

}  // namespace corvane
