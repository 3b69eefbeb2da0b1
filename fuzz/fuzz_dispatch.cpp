// Datagrams from the LAN through the radix-64 decoder, the dispatcher and the
// main window's reply handlers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CorvaneDlg.h"
#include "app/Templates.h"
#include "wire/Radix64.h"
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
    dlg->Create();
    dlg->Endpoint().Dispatcher().ExpectFrom(corvane::Peer::Settings, 1);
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
  w.dlg->Endpoint().Dispatcher().Dispatch(datagram.data(), datagram.size(), (data[0] & 2) ? 1 : 2);
  // The SNMPv3 reply's fields, which the dispatcher hands on only while a request is pending.
  corvane::UsmTable table;
  corvane::ParseUsmReply(corvane::FieldReader(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)),
                         table);
  w.windows.messages.clear();
  if (w.dlg->Devices().Count() >= corvane::kMaxDevices) w.dlg->Devices().Clear();
  return 0;
}
