// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window shows for the TFTP server's effects: the engine hands
// back kinds and data, the words live here.
#include <optional>
#include <string>

#include "tftp/TftpServer.h"
#include "window/Dialog.h"

namespace corvane {

struct TftpNotice {
  std::string text;
  std::string title;
  MbIcon icon = MbIcon::None;
};

// The message box an effect calls for; nothing for the effects that show none
// (accepted, progress, completed: the progress window and the controller
// carry those).
std::optional<TftpNotice> TftpEffectNotice(const TftpEffect& effect);

}  // namespace corvane
