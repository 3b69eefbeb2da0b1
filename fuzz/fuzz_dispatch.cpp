// Datagrams from the LAN through the radix-64 decoder, the endpoint and the
// main window's hub; and the fields of the replies that only a pending
// request would let through, read on their own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CorvaneDlg.h"
#include "app/Templates.h"
#include "wire/Radix64.h"
#include "wire/DeviceConfig.h"
#include "wire/Usm.h"
#include "window/Headless.h"
#include "platform/VirtualEventLoop.h"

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
    // Nothing the window might send leaves the process.
    dlg->Endpoint().SetTransmitter([](std::string_view, std::uint32_t, std::uint16_t) { return corvane::SendResult{}; });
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
  // The Configure and SNMPv3 replies' fields, which reach their readers only
  // while a request is pending.
  const std::string_view fields(reinterpret_cast<const char*>(data + 1), size - 1);
  corvane::UsmTable table;
  corvane::ParseUsmReply(corvane::FieldReader(fields), table);
  corvane::DeviceConfig config;
  corvane::FieldReader reader(fields);
  corvane::ReadConfigureReply(reader, config);
  w.windows.messages.clear();
  if (w.dlg->Devices().Count() >= corvane::kMaxDevices) w.dlg->Devices().Clear();
  return 0;
}
