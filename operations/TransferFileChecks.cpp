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
  for (const unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool CanOpenForTransfer(const std::string& path) {
  RawFile f;
  return f.Open(path);
}

}  // namespace corvane
