// SPDX-License-Identifier: GPL-3.0-or-later
// Datagrams from the LAN through the radix-64 decoder, the main window's
// endpoint and its handlers, and the record readers of every reply.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CorvaneDlg.h"
#include "app/Templates.h"
#include "platform/VirtualEventLoop.h"
#include "window/Headless.h"
#include "wire/DeviceConfig.h"
#include "wire/Radix64.h"
#include "wire/Usm.h"

namespace {
struct World {
  corvane::VirtualEventLoop loop;
  corvane::HeadlessWindowSystem windows{loop, corvane::CorvaneTemplates()};
  std::unique_ptr<corvane::CCorvaneDlg> dlg;
  World() {
    corvane::MainWindowOptions o;
    o.openTftp = false;
    o.settingsDirectory = "/nonexistent";
    o.adapters = [] { return std::vector<corvane::Adapter>{}; };
    dlg = std::make_unique<corvane::CCorvaneDlg>(windows, o);
    // Nothing leaves the process.
    dlg->Endpoint().SetTransmitter([](std::string_view encoded, std::uint32_t, std::uint16_t) {
      return corvane::SendResult{long(encoded.size()), false};
    });
    dlg->Create();
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World w;
  if (size == 0) return 0;
  std::string datagram;
  if (data[0] & 1) {
    // Already encoded, as it would arrive.
    datagram.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    // A reply text of our choosing, encoded, so the handlers see real fields.
    datagram = corvane::Radix64Encode(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  w.dlg->Endpoint().Receive(datagram.data(), datagram.size(), (data[0] & 2) ? 1 : 2);
  // Every reply's fields through the readers that take them.
  std::uint8_t text[corvane::kMaxDecodedText];
  if (const auto reply = corvane::DecodeReply(datagram.data(), datagram.size(), text)) {
    corvane::DeviceConfig config;
    corvane::FieldReader configure(reply->fields);
    corvane::ReadConfigureReply(configure, config);
    corvane::UsmTable table;
    corvane::ParseUsmReply(corvane::FieldReader(reply->fields), table);
  }
  w.windows.messages.clear();
  if (w.dlg->Devices().Count() >= corvane::kMaxDevices) w.dlg->Devices().Clear();
  return 0;
}
