// SPDX-License-Identifier: GPL-3.0-or-later
// discover: the Discover of the core for one local network, its list
// printed at the end; with --all, one for each local address, all at once.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "cli/DeviceArgs.h"
#include "cli/Output.h"
#include "cli/FleetArgs.h"
#include "cli/Runtime.h"
#include "cli/commands/Commands.h"
#include "devices/DeviceFile.h"
#include "operations/DiscoveryOperation.h"
#include "operations/Subnets.h"
#include "platform/Files.h"
#include "platform/PosixEventLoop.h"

namespace corvane::cli {
namespace {

// Runs one discovery for each chosen local network on a single event loop and merges the answers
// into one sorted list. Execute checks the arguments, then builds a Finder with its own endpoint
// and device list for each network. Watch starts the sweeps and polls them from a timer until the
// late-reply wait of each has passed. They share overAt: SweepEnded sets it, or Watch when a sweep
// does not start, and the timer reads it to decide when to leave the loop. After that the rows are
// merged, printed and, with --save, written to a file.
constexpr int kDefaultMaxCards = 65536;
constexpr int kMostMaxCards = 1 << 20;

// One network's discovery: its endpoint (bound to its local address with
// --all), its list, and when it is over: as the window's busy state, three
// seconds after the sweep's last datagram.
struct Finder : IReplySink, DiscoveryOperation::Host {
  Finder(PosixEventLoop& loop, int maxCards, std::string label, Streams io)
      : loop(loop), devices(maxCards), label(std::move(label)), maxCards(maxCards), io(io) {}
  void OnReply(ReplyCommand command, std::string_view fields, std::uint32_t) override {
    if (command != ReplyCommand::Discover) return;
    FieldReader reader(fields);
    discovery.OnDiscoverReply(reader);
  }
  // The wait counts from the end of the sweep, not from the last reply: with three ticks, a sweep
  // that ends at 5000 ms is over at 8000 ms, however many cards answer in between.
  void SweepEnded() override { overAt = loop.NowMs() + kDiscoverTicks * 1000; }
  void ListFull() override {
    // The list's limit is --max-cards here, not the window's.
    io.err << label << "Warning: more cards answered than --max-cards " << maxCards << " lets the list hold\n";
  }

  PosixEventLoop& loop;
  DeviceList devices;
  // Prefix for warnings: the local address and a colon with --all, empty for a single network.
  std::string label;
  int maxCards;
  Streams io;
  // Members are built in the order they are declared, so loop and devices must stay above
  // endpoint, and endpoint above discovery, which is handed all three.
  ProtocolEndpoint endpoint{loop, *this};
  DiscoveryOperation discovery{loop, endpoint, devices, *this};
  std::string local;
  std::int64_t overAt = -1;  // below 0 while the sweep runs
};

// A file --save may write: its folder exists and takes new files, and it is
// no directory, device or FIFO. Checked before anything is sent.
bool SavePathUsable(const std::string& path, std::string& error) {
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (slash != std::string::npos && slash + 1 == path.size()) {
    error = "--save " + EscapedLocal(path) + " names a folder, not a file";
    return false;
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error =
        "--save " + EscapedLocal(path) + ": the folder " + EscapedLocal(dir) + " does not exist or cannot be written";
    return false;
  }
  if (::access(path.c_str(), F_OK) == 0 && !ReadRegularFile(path, 0)) {
    error = "--save " + EscapedLocal(path) + " is not a regular file";
    return false;
  }
  return true;
}

class Discover : public Command {
 public:
  Discover()
      : Command("discover", "find the SNMP/Web cards of one local network, or of all",
                "Finds the SNMP/Web cards of one local network, as the main window's Discover\n"
                "button does: a directed and a limited broadcast, then every host address in\n"
                "turn; then waits for late replies. With --all, every local network at once.\n"
                "The device list goes to stdout, messages and progress (on a terminal) to\n"
                "stderr, the cards sorted by address. Unlike the window, the list is not bound\n"
                "to 256 cards, and cards that answer from one address (new cards at their\n"
                "factory address) have a row each, one per MAC: stderr says \"ADDRESS shares\n"
                "its address with N other cards\", and --json marks their rows\n"
                "\"sharesAddress\": true.") {
    options_ = {
        {"--local", "ADDR",
         "the local address to discover from, one of this PC's\nIPv4 addresses (default: the first usable one, as the\n"
         "main window picks it)"},
        {"--network", "ADDR", "the network address to sweep (default: the local\naddress's network)"},
        {"--mask", "MASK", "the subnet mask (default: the local address's mask)"},
        {"--all", "",
         "discover from every usable local address at once, each\nits own network; the list shows the local address\n"
         "each card answered on"},
        {"--max-cards", "N",
         "list at most N cards (default 65536; the window keeps\n256); a warning says when more answered"},
        {"--save", "FILE",
         "also write the cards found as a device file (CSV with\naddress, account, host name, mac; never a password)\n"
         "for --devices and the window's Import"},
        {"--account", "NAME",
         "with --save: the account written for every card (the\nfile's account column; empty without it)"},
        {"--json", "", "print the device list as JSON"},
        {"--csv", "", "print the device list as CSV"},
        {"--list-local", "", "print the usable local addresses and exit"},
        {"--stats", "", "print timings and datagram counts on stderr"},
    };
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    if (args.Has("--json") && args.Has("--csv")) return Fail(io, ExitStatus::BadArguments, "--json or --csv, not both");
    const bool all = args.Has("--all");
    for (const char* one : {"--local", "--network", "--mask"})
      if (all && args.Has(one))
        return Fail(io, ExitStatus::BadArguments, std::string(one) + " names one network: not with --all");
    // Every value is checked before the window exists: nothing is sent for a typo.
    const auto network = args.Value("--network");
    if (network && !ParseDottedQuad(*network))
      return Fail(io, ExitStatus::BadArguments, "--network " + EscapedLocal(*network) + " is not a dotted quad (four numbers 0 to 255)");
    const auto mask = args.Value("--mask");
    std::string error;
    if (mask && !ParseNetmask(*mask, error)) return Fail(io, ExitStatus::BadArguments, "--mask " + error);
    int maxCards = kDefaultMaxCards;
    if (!ReadOptionNumber(args, "--max-cards", 1, kMostMaxCards, maxCards, error))
      return Fail(io, ExitStatus::BadArguments, error);
    const auto save = args.Value("--save");
    if (save && !SavePathUsable(*save, error)) return Fail(io, ExitStatus::BadArguments, error);
    const auto account = args.Value("--account");
    if (account && !save) return Fail(io, ExitStatus::BadArguments, "--account is written by --save: not without it");
    if (account && !CheckAccount(*account, error)) return Fail(io, ExitStatus::BadArguments, "--account: " + error);

    // The adapters are read once: every window sees the same local addresses.
    const std::vector<Adapter> adapters = ListAdapters();
    const std::vector<SubnetEntry> subnets = BuildSubnetTable(adapters);
    if (args.Has("--list-local")) {
      for (std::size_t i = 0; i < subnets.size(); ++i) {
        std::string net, m;
        DescribeSubnet(subnets, int(i), net, m);
        io.out << subnets[i].text << "  network " << net << "  mask " << m << "\n";
      }
      return ExitStatus::Done;
    }
    if (subnets.empty()) return Fail(io, ExitStatus::Failed, "this PC has no usable IPv4 address to discover from");
    int picked = 0;
    if (const auto local = args.Value("--local")) {
      const auto found = FindLocal(subnets, *local, EscapedLocal(*local), error);
      if (!found) return Fail(io, ExitStatus::BadArguments, error);
      picked = int(*found);
    }

    PosixEventLoop loop;
    std::vector<std::unique_ptr<Finder>> finders;
    for (std::size_t i = 0; i < subnets.size(); ++i) {
      if (!all && int(i) != picked) continue;
      finders.push_back(std::make_unique<Finder>(loop, maxCards, all ? subnets[i].text + ": " : "", io));
      Finder& f = *finders.back();
      f.local = subnets[i].text;
      // Cards that share an address (new ones at their factory address) each get their row.
      f.discovery.KeepRowPerMac(true);
      // From its own address, each asks its own network and hears only the
      // cards that answer it there.
      if (f.endpoint.Open(all ? ToHostOrder(subnets[i].address) : 0) != ProtocolEndpoint::OpenResult::Ok)
        return Fail(io, ExitStatus::Failed, "cannot open the protocol endpoint" + (all ? " on " + subnets[i].text : ""));
    }
    Watch(loop, finders, subnets, network, mask, args.Has("--stats"), io);

    // One list of every network's rows, each with the local address it came
    // to, sorted by address as numbers (replies come in any order).
    struct DiscoveredRow {
      std::optional<IPv4Bytes> address;  // a reply's address field need not be one
      std::size_t finder;
      int row;
    };
    std::vector<DiscoveredRow> rows;
    for (std::size_t i = 0; i < finders.size(); ++i) {
      const DeviceList& d = finders[i]->devices;
      for (int r = 0; r < d.Count(); ++r) rows.push_back({ParseDottedQuad(d.Text(r, ColAddress)), i, r});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const DiscoveredRow& a, const DiscoveredRow& b) {
      if (a.address.has_value() != b.address.has_value()) return a.address.has_value();  // the odd ones last
      return a.address < b.address;
    });
    DeviceList found(maxCards);
    std::vector<std::string> local;
    bool cut = false;
    for (const DiscoveredRow& f : rows) {
      const DeviceList& d = finders[f.finder]->devices;
      const int row = found.AppendDiscovered(d.Text(f.row, ColAddress));
      if (row < 0) {
        cut = true;
        break;
      }
      for (int c = 0; c < kColumns; ++c) found.SetText(row, c, d.Text(f.row, c));
      local.push_back(finders[f.finder]->local);
    }
    if (cut) io.err << "Warning: the local addresses together found more than --max-cards " << maxCards << "\n";
    io.err << SharedAddressLines(found);

    if (args.Has("--json")) {
      io.out << (all ? DeviceListJson(found, local) : DeviceListJson(found));
    } else if (args.Has("--csv")) {
      io.out << (all ? DeviceListCsv(found, local) : DeviceListCsv(found));
    } else {
      io.out << (all ? DeviceListTable(found, local) : DeviceListTable(found));
      io.err << found.Count() << (found.Count() == 1 ? " device" : " devices") << " found";
      if (all) io.err << " from " << finders.size() << (finders.size() == 1 ? " local address" : " local addresses");
      io.err << "\n";
    }
    if (save) return Save(*save, account.value_or(""), found, io);
    return ExitStatus::Done;
  }

 private:
  // A row per card, by its address and MAC, so that cards that share an
  // address keep a line each (the file is a plan once the fields to give
  // are added); a card that answered on two local addresses is written once.
  ExitStatus Save(const std::string& path, const std::string& account, const DeviceList& found, Streams io) {
    int skipped = 0;
    std::vector<DeviceFileEntry> entries;
    std::set<std::pair<IPv4Bytes, std::string>> seen;
    for (auto& e : DeviceFileEntries(found, &skipped))
      if (seen.insert({e.address, MacKey(e.mac).value_or(e.mac)}).second) {
        e.account = account;
        entries.push_back(std::move(e));
      }
    if (skipped > 0) io.err << "Warning: " << RowsLeftOut(skipped) << "\n";
    std::string error;
    if (!WriteDeviceFile(path, entries, error)) return Fail(io, ExitStatus::Failed, error);
    return ExitStatus::Done;
  }

  // Starts every discovery and runs the loop until each is over: discovery
  // has no end message.
  static void Watch(PosixEventLoop& loop, std::vector<std::unique_ptr<Finder>>& finders,
                    const std::vector<SubnetEntry>& subnets, const std::optional<std::string>& network,
                    const std::optional<std::string>& mask, bool stats, Streams io) {
    const bool showProgress = ::isatty(STDERR_FILENO);
    // No sweep starts at this value, so the first position is drawn even when it is 0.
    std::uint64_t shown = ~0ull;
    const std::int64_t pressed = loop.NowMs();
    std::int64_t lastRow = -1, sweepEnd = -1;
    int rows = 0;
    char line[160];
    for (auto& f : finders) {
      // The search has no end test: local must be a text taken from this same table.
      int i = 0;
      while (subnets[std::size_t(i)].text != f->local) ++i;
      std::string net, m;
      DescribeSubnet(subnets, i, net, m);
      // The two overrides are independent: --mask alone keeps the subnet's own network. If the
      // sweep does not start, overAt must be set here, since at -1 the finder would count as busy
      // forever and Run would not return.
      if (f->discovery.Start(true, network.value_or(net), mask.value_or(m)) != DiscoveryOperation::StartResult::Started)
        f->overAt = loop.NowMs() + kDiscoverTicks * 1000;
    }
    // The times in --stats are only as fine as this period, hence the shorter one for them.
    const auto watch = loop.StartTimer(stats ? 5 : 100, [&] {
      int count = 0;
      bool sweeping = false, busy = false;
      std::uint64_t position = 0, total = 0;
      for (auto& f : finders) {
        count += f->devices.Count();
        // One finder is enough to keep the loop going. With overAt at 8000 it is still busy at
        // 7999 and over at 8000.
        busy = busy || f->overAt < 0 || loop.NowMs() < f->overAt;
        // A finished sweep leaves both sums: two networks at 254/254 and 100/254 show 354/508,
        // then 100/254 once the first ends. The redraw test below is therefore "different", not
        // "greater".
        if (const DiscoverySweep* s = f->discovery.Sweep()) {
          sweeping = true;
          position += s->Position();
          total += s->Total();
        }
      }
      if (count != rows) rows = count, lastRow = loop.NowMs() - pressed;
      // Set once, at the first tick that finds no sweep running.
      if (sweepEnd < 0 && !sweeping) sweepEnd = loop.NowMs() - pressed;
      if (showProgress) {
        if (sweeping && position != shown) {
          shown = position;
          std::snprintf(line, sizeof line, "\rsweep %llu/%llu, %d found", (unsigned long long)position,
                        (unsigned long long)total, count);
          io.err << line << std::flush;
        } else if (!sweeping && busy) {
          // The escape sequence clears the line first, as the sweep text it replaces may be
          // longer.
          io.err << "\r\033[Kwaiting for late replies, " << count << " found" << std::flush;
        }
      }
      if (!busy && !sweeping) loop.Quit(0);
    });
    loop.Run();
    // The callback holds references to locals of this function, so the timer must stop before it
    // returns.
    loop.StopTimer(watch);
    // Wipes the progress line so that the results start on a clean one.
    if (showProgress) io.err << "\r\033[K" << std::flush;
    if (stats) {
      std::uint64_t received = 0;
      for (auto& f : finders) received += f->endpoint.DatagramsReceived();
      std::snprintf(line, sizeof line,
                    "stats: last new row %lld ms, sweep sent %lld ms, busy ended %lld ms, %llu datagrams received\n",
                    (long long)lastRow, (long long)sweepEnd, (long long)(loop.NowMs() - pressed),
                    (unsigned long long)received);
      io.err << line;
    }
  }
};

}  // namespace

// The class is in an unnamed namespace, so other files can create it only through this function.
std::unique_ptr<Command> DiscoverCommand() { return std::make_unique<Discover>(); }

}  // namespace corvane::cli
