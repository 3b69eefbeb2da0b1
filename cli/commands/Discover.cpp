// discover: the main window's Discover button, its list printed at the end.
#include <unistd.h>

#include <cstdio>

#include "app/CorvaneDlg.h"
#include "app/Templates.h"
#include "cli/DeviceArgs.h"
#include "cli/Output.h"
#include "cli/commands/Commands.h"
#include "platform/PosixEventLoop.h"
#include "window/Headless.h"

namespace corvane::cli {
namespace {
using enum MainWindowIds::Id;

class Discover : public Command {
 public:
  Discover()
      : Command("discover", "find the SNMP/Web cards of one local network",
                "Finds the SNMP/Web cards of one local network, as the main window's Discover\n"
                "button does: a directed and a limited broadcast, then every host address in\n"
                "turn; then waits for late replies. The device list goes to stdout, messages\n"
                "and progress (on a terminal) to stderr.") {
    options_ = {
        {"--local", "ADDR",
         "the local address to discover from, one of this PC's\nIPv4 addresses (default: the first usable one, as the\n"
         "main window picks it)"},
        {"--network", "ADDR", "the network address to sweep (default: the local\naddress's network)"},
        {"--mask", "MASK", "the subnet mask (default: the local address's mask)"},
        {"--json", "", "print the device list as JSON"},
        {"--csv", "", "print the device list as CSV"},
        {"--list-local", "", "print the usable local addresses and exit"},
        {"--stats", "", "print timings and datagram counts on stderr"},
    };
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    if (args.Has("--json") && args.Has("--csv")) return Fail(io, ExitStatus::BadArguments, "--json or --csv, not both");
    // Every value is checked before the window exists: nothing is sent for a typo.
    const auto network = args.Value("--network");
    if (network && !ParseDottedQuad(*network))
      return Fail(io, ExitStatus::BadArguments, "--network " + *network + " is not a dotted quad (four numbers 0 to 255)");
    const auto mask = args.Value("--mask");
    std::string error;
    if (mask && !ParseNetmask(*mask, error)) return Fail(io, ExitStatus::BadArguments, "--mask " + error);

    PosixEventLoop loop;
    HeadlessWindowSystem windows(loop, CorvaneTemplates());
    windows.onMessage = [&io](const RecordedMessage& m) {
      io.err << m.title << ": " << m.text << "\n";
      return m.buttons == MbButtons::YesNo ? IDNO : IDOK;
    };
    MainWindowOptions options;
    options.openTftp = false;  // discovery serves no files
    CCorvaneDlg dlg(windows, options);
    if (!dlg.EndpointReady()) return Fail(io, ExitStatus::Failed, "cannot open the protocol endpoint");
    dlg.Create();
    auto& view = static_cast<HeadlessView&>(*dlg.View());

    if (args.Has("--list-local")) {
      for (std::size_t i = 0; i < dlg.Subnets().size(); ++i) {
        std::string net, m;
        DescribeSubnet(dlg.Subnets(), int(i), net, m);
        io.out << dlg.Subnets()[i].text << "  network " << net << "  mask " << m << "\n";
      }
      return ExitStatus::Done;
    }
    if (dlg.Subnets().empty())
      return Fail(io, ExitStatus::Failed, "this PC has no usable IPv4 address to discover from");
    if (const auto local = args.Value("--local")) {
      int found = -1;
      for (std::size_t i = 0; i < dlg.Subnets().size(); ++i)
        if (dlg.Subnets()[i].text == *local) found = int(i);
      if (found < 0) {
        std::string known;
        for (const auto& s : dlg.Subnets()) known += " " + s.text;
        return Fail(io, ExitStatus::BadArguments, "--local " + *local + " is not one of this PC's addresses:" + known);
      }
      view.Pick(IDC_LOCAL_ADDRESS, found);
    }
    if (network) view.Type(IDC_SUBNET, *network);
    if (mask) view.Type(IDC_MASK, *mask);
    Watch(loop, dlg, view, args.Has("--stats"), io);

    if (args.Has("--json")) {
      io.out << DeviceListJson(dlg.Devices());
    } else if (args.Has("--csv")) {
      io.out << DeviceListCsv(dlg.Devices());
    } else {
      io.out << DeviceListTable(dlg.Devices());
      io.err << dlg.Devices().Count() << (dlg.Devices().Count() == 1 ? " device" : " devices") << " found\n";
    }
    return ExitStatus::Done;
  }

 private:
  // Presses Discover and runs the loop until the busy state ends: discovery
  // has no end message.
  static void Watch(PosixEventLoop& loop, CCorvaneDlg& dlg, HeadlessView& view, bool stats, Streams io) {
    const bool showProgress = ::isatty(STDERR_FILENO);
    std::uint64_t shown = ~0ull;
    const std::int64_t pressed = loop.NowMs();
    std::int64_t lastRow = -1, sweepEnd = -1;
    int rows = 0;
    char line[160];
    view.Press(IDC_DISCOVER);
    const auto watch = loop.StartTimer(stats ? 5 : 100, [&] {
      if (dlg.Devices().Count() != rows) rows = dlg.Devices().Count(), lastRow = loop.NowMs() - pressed;
      if (sweepEnd < 0 && !dlg.Sweep()) sweepEnd = loop.NowMs() - pressed;
      if (showProgress) {
        if (const DiscoverySweep* s = dlg.Sweep(); s && s->Position() != shown) {
          shown = s->Position();
          std::snprintf(line, sizeof line, "\rsweep %llu/%llu, %d found", (unsigned long long)shown,
                        (unsigned long long)s->Total(), dlg.Devices().Count());
          io.err << line << std::flush;
        } else if (!s && dlg.Busy()) {
          io.err << "\r\033[Kwaiting for late replies, " << dlg.Devices().Count() << " found" << std::flush;
        }
      }
      if (!dlg.Busy() && !dlg.Sweep()) loop.Quit(0);
    });
    loop.Run();
    loop.StopTimer(watch);
    if (showProgress) io.err << "\r\033[K" << std::flush;
    if (stats) {
      std::snprintf(line, sizeof line,
                    "stats: last new row %lld ms, sweep sent %lld ms, busy ended %lld ms, %llu datagrams received\n",
                    (long long)lastRow, (long long)sweepEnd, (long long)(loop.NowMs() - pressed),
                    (unsigned long long)dlg.Endpoint().DatagramsReceived());
      io.err << line;
    }
  }
};

}  // namespace

std::unique_ptr<Command> DiscoverCommand() { return std::make_unique<Discover>(); }

}  // namespace corvane::cli
