// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TftpTexts.h"

#include "wire/Address.h"

namespace corvane {

std::optional<TftpNotice> TftpEffectNotice(const TftpEffect& effect) {
  switch (effect.kind) {
    case TftpEffect::Accepted:
    case TftpEffect::Progress:
    case TftpEffect::Completed:
    case TftpEffect::NameRefused:  // the card is told; the window shows nothing
      return std::nullopt;
    case TftpEffect::TooManyConnections:
      return TftpNotice{"Too many TFTP connections.", "Warning", MbIcon::None};
    case TftpEffect::CannotOpen:
      return TftpNotice{"Can't open the file.", "Warning", MbIcon::None};
    case TftpEffect::FileTooLarge:
      return TftpNotice{"The file is too large to transfer by TFTP.", "Warning", MbIcon::Warning};
    case TftpEffect::Abandoned: {
      // The effect carries the address in host order, so it is converted before formatting.
      const std::string lead = "The file transfer to " + FormatIPv4(FromHostOrder(effect.ip)) + " was interrupted: ";
      if (effect.reason == TftpAbandon::ReadError)
        return TftpNotice{lead + "the file could not be read.", "Warning", MbIcon::Warning};
      // Every abandon reason other than ReadError ends up with this text.
      return TftpNotice{lead + "the SNMP/Web device stopped responding.", "Warning", MbIcon::Warning};
    }
  }
  return std::nullopt;
}

}  // namespace corvane
