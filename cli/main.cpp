// corvane-cli: the main window's commands for scripts, on the same core. Its
// dialogs are answered from the arguments; its messages go to stderr.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/CorvaneDlg.h"
#include "app/Templates.h"
#include "cli/Output.h"
#include "platform/Files.h"
#include "platform/PosixEventLoop.h"
#include "upgrade/Crc32.h"
#include "upgrade/FirmwareImage.h"
#include "window/Headless.h"

namespace corvane {
namespace {
using enum MainWindowIds::Id;

constexpr const char* kUsage = R"(Usage: corvane-cli COMMAND [OPTIONS]

Commands:
  discover            Find the SNMP/Web cards of one local network, as the
                      main window's Discover button does: a directed and a
                      limited broadcast, then every host address in turn.
    --local ADDR      the local address to discover from, one of this PC's
                      IPv4 addresses (default: the first usable one, as the
                      main window picks it)
    --network ADDR    the network address to sweep (default: the local
                      address's network)
    --mask MASK       the subnet mask (default: the local address's mask)
    --json | --csv    print the device list as JSON or CSV (default: a table)
    --list-local      print the usable local addresses and exit
    --stats           print timings and datagram counts on stderr

  firmware-info FILE...
                      What the upgrade dialogs would show of each firmware
                      file ("File Information:"), its size, its TFTP block
                      count and the checksum the Upgrade command announces.
    --json            print the results as JSON

  --help              show this text

Exit status: 0 when the command ran; 1 when it could not (no endpoint, no
local address, unreadable file); 2 for wrong arguments.
)";

int Fail(int code, const std::string& message) {
  std::cerr << "corvane-cli: " << message << "\n";
  return code;
}

struct DiscoverArgs {
  std::string local, network, mask;
  enum { Table, Json, Csv } format = Table;
  bool listLocal = false;
  bool stats = false;
};

int Discover(const DiscoverArgs& args) {
  PosixEventLoop loop;
  HeadlessWindowSystem windows(loop, CorvaneTemplates());
  windows.onMessage = [](const RecordedMessage& m) {
    std::cerr << m.title << ": " << m.text << "\n";
    return m.buttons == MbButtons::YesNo ? IDNO : IDOK;
  };
  MainWindowOptions options;
  options.openTftp = false;  // discovery serves no files
  CCorvaneDlg dlg(windows, options);
  if (!dlg.EndpointReady()) return Fail(1, "cannot open the protocol endpoint");
  dlg.Create();
  auto& view = static_cast<HeadlessView&>(*dlg.View());

  if (args.listLocal) {
    for (std::size_t i = 0; i < dlg.Subnets().size(); ++i) {
      std::string net, mask;
      DescribeSubnet(dlg.Subnets(), int(i), net, mask);
      std::cout << dlg.Subnets()[i].text << "  network " << net << "  mask " << mask << "\n";
    }
    return 0;
  }
  if (dlg.Subnets().empty()) return Fail(1, "this PC has no usable IPv4 address to discover from");
  if (!args.local.empty()) {
    int found = -1;
    for (std::size_t i = 0; i < dlg.Subnets().size(); ++i)
      if (dlg.Subnets()[i].text == args.local) found = int(i);
    if (found < 0) {
      std::string known;
      for (const auto& s : dlg.Subnets()) known += " " + s.text;
      return Fail(2, "--local " + args.local + " is not one of this PC's addresses:" + known);
    }
    view.Pick(IDC_LOCAL_ADDRESS, found);
  }
  IPv4Bytes check{};
  if (!args.network.empty()) {
    if (!ParseIPv4(args.network, check)) return Fail(2, "--network needs a dotted quad: " + args.network);
    view.Type(IDC_SUBNET, args.network);
  }
  if (!args.mask.empty()) {
    if (!ParseIPv4(args.mask, check)) return Fail(2, "--mask needs a dotted quad: " + args.mask);
    view.Type(IDC_MASK, args.mask);
  }

  const bool showProgress = ::isatty(2);
  std::uint64_t shown = ~0ull;
  const std::int64_t pressed = loop.NowMs();
  std::int64_t lastRow = -1, sweepEnd = -1;
  int rows = 0;
  view.Press(IDC_DISCOVER);
  // Discovery has no end message: it is over when the busy state ends.
  const auto watch = loop.StartTimer(args.stats ? 5 : 100, [&] {
    if (dlg.Devices().Count() != rows) rows = dlg.Devices().Count(), lastRow = loop.NowMs() - pressed;
    if (sweepEnd < 0 && !dlg.Sweep()) sweepEnd = loop.NowMs() - pressed;
    if (showProgress) {
      if (const DiscoverySweep* s = dlg.Sweep(); s && s->Position() != shown) {
        shown = s->Position();
        std::fprintf(stderr, "\rsweep %llu/%llu, %d found", (unsigned long long)shown,
                     (unsigned long long)s->Total(), dlg.Devices().Count());
      } else if (!s && dlg.Busy()) {
        std::fprintf(stderr, "\r\033[Kwaiting for late replies, %d found", dlg.Devices().Count());
      }
    }
    if (!dlg.Busy() && !dlg.Sweep()) loop.Quit(0);
  });
  loop.Run();
  loop.StopTimer(watch);
  if (showProgress) std::fprintf(stderr, "\r\033[K");
  if (args.stats)
    std::fprintf(stderr, "stats: last new row %lld ms, sweep sent %lld ms, busy ended %lld ms, %llu datagrams received\n",
                 (long long)lastRow, (long long)sweepEnd, (long long)(loop.NowMs() - pressed),
                 (unsigned long long)dlg.Endpoint().DatagramsReceived());

  if (args.format == DiscoverArgs::Json) std::cout << cli::DeviceListJson(dlg.Devices());
  else if (args.format == DiscoverArgs::Csv) std::cout << cli::DeviceListCsv(dlg.Devices());
  else {
    std::cout << cli::DeviceListTable(dlg.Devices());
    std::cerr << dlg.Devices().Count() << (dlg.Devices().Count() == 1 ? " device" : " devices") << " found\n";
  }
  return 0;
}

int FirmwareInfo(const std::vector<std::string>& files, bool json) {
  int status = 0;
  if (json) std::cout << "[";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    const std::string name = BaseName(path);
    RawFile f;
    const bool readable = f.Open(path);
    const std::int64_t size = readable ? f.Size() : -1;
    f.Close();
    if (!readable) status = 1;
    const bool qualifies = QualifiesAsFirmwareName(name);
    const FirmwareImageInfo info = qualifies ? ReadFirmwareImageInfo(path) : FirmwareImageInfo{};
    const std::int32_t checksum = FirmwareChecksum(path).value_or(0);
    const long long blocks = size >= 0 ? size / 512 : -1;
    if (json) {
      std::cout << (i ? ",\n " : "\n ") << "{\"file\": " << cli::JsonString(path)
                << ", \"readable\": " << (readable ? "true" : "false")
                << ", \"qualifies\": " << (qualifies ? "true" : "false")
                << ", \"information\": " << cli::JsonString(info.text) << ", \"size\": " << size
                << ", \"blockCount\": " << blocks << ", \"checksum\": " << checksum << "}";
      continue;
    }
    std::cout << path << "\n";
    if (!readable) {
      std::cout << "  cannot be read\n";
      continue;
    }
    if (qualifies) std::cout << "  File Information: " << cli::Latin1ToUtf8(info.text) << "\n";
    else std::cout << "  not read: the name does not contain \".bin\"\n";
    std::cout << "  Size: " << size << " bytes\n  Blocks: " << blocks << " of 512 bytes (" << blocks + 1
              << " DATA packets)\n  Checksum: " << checksum << "\n";
  }
  if (json) std::cout << (files.empty() ? "]\n" : "\n]\n");
  return status;
}

int Main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.empty() || a[0] == "--help" || a[0] == "-h" || a[0] == "help") {
    std::cout << kUsage;
    return a.empty() ? 2 : 0;
  }
  const std::string command = a[0];
  a.erase(a.begin());
  for (const auto& s : a)
    if (s == "--help" || s == "-h") {
      std::cout << kUsage;
      return 0;
    }
  if (command == "discover") {
    DiscoverArgs args;
    for (std::size_t i = 0; i < a.size(); ++i) {
      auto value = [&](std::string& out) {
        if (i + 1 >= a.size()) return false;
        out = a[++i];
        return true;
      };
      if (a[i] == "--json") args.format = DiscoverArgs::Json;
      else if (a[i] == "--csv") args.format = DiscoverArgs::Csv;
      else if (a[i] == "--list-local") args.listLocal = true;
      else if (a[i] == "--stats") args.stats = true;
      else if (a[i] == "--local" ? !value(args.local) : a[i] == "--network" ? !value(args.network)
               : a[i] == "--mask" ? !value(args.mask) : true)
        return Fail(2, "discover: unknown option or missing value: " + a[i] + " (see --help)");
    }
    return Discover(args);
  }
  if (command == "firmware-info") {
    bool json = false;
    std::vector<std::string> files;
    for (const auto& s : a) {
      if (s == "--json") json = true;
      else if (s.rfind("--", 0) == 0) return Fail(2, "firmware-info: unknown option " + s);
      else files.push_back(s);
    }
    if (files.empty()) return Fail(2, "firmware-info needs at least one FILE (see --help)");
    return FirmwareInfo(files, json);
  }
  return Fail(2, "unknown command " + command + " (see --help)");
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) { return corvane::Main(argc, argv); }
