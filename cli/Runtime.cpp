// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Runtime.h"

#include <cerrno>

#include "devices/Csv.h"
#include "operations/Resend.h"
#include "tftp/TftpTiming.h"
#include "platform/Adapters.h"

namespace corvane::cli {

namespace {

// The --local address of this run, once taken, and its entries of the
// table it was found in: the networks every runtime then works on.
struct Given {
  // Ties the event loop, the Discover endpoint, TFTP and the traffic handling together for one
  // command. TakeLocalOption stores its choice in state shared by the whole process, and a Runtime
  // copies its networks from there when built, so the option must be taken first. After opening
  // the sockets a command waits in RunUntil. Replies and TFTP effects go to traffic_ and then,
  // through arrived_, make RunUntil test its condition at once.
  std::optional<IPv4Bytes> address;
  std::vector<SubnetEntry> networks;
};
Given& GivenLocal() {
  // Built at the first call and shared by every later one, so the choice outlives any single
  // Runtime.
  static Given given;
  return given;
}

// The local networks a runtime works on: this PC's, or the --local one's alone.
std::vector<SubnetEntry> LocalNetworks() {
  // With --local taken, the adapters aren't listed again; otherwise each call lists them afresh.
  if (GivenLocal().address) return GivenLocal().networks;
  return BuildSubnetTable(ListAdapters());
}

std::optional<IPv4Bytes> RouteSourceTo(const IPv4Bytes& card) {
  std::uint32_t source = 0;
  if (!RouteSource(ToHostOrder(card), source)) return std::nullopt;
  return FromHostOrder(source);
}
}  // namespace

Option LocalOption() {
  return {"--local", "ADDR",
          "the local address (one of this PC's IPv4 addresses)\nthat the classful rule judges every card against;\n"
          "default: per card, the one whose network holds the\ncard, else the one its route leaves from"};
}

// Matches the address text exactly and returns the first index. On failure the message lists every
// address that would have matched.
std::optional<std::size_t> FindLocal(const std::vector<SubnetEntry>& subnets, const std::string& local,
                                     const std::string& shown, std::string& error) {
  for (std::size_t i = 0; i < subnets.size(); ++i)
    if (subnets[i].text == local) return i;
  std::string known;
  for (const SubnetEntry& s : subnets) known += " " + s.text;
  error = "--local " + shown + " is not one of this PC's addresses:" + known;
  return std::nullopt;
}

bool TakeLocalOption(const Arguments& args, std::string& error) {
  const auto local = args.Value("--local");
  if (!local) return true;
  std::vector<SubnetEntry> subnets = BuildSubnetTable(ListAdapters());
  const auto picked = FindLocal(subnets, *local, Printable(*local), error);
  if (!picked) return false;
  // Copied before the erase, which can shift or remove entries and so make the index stale. All
  // entries with this address are kept, not just the one picked.
  const IPv4Bytes address = subnets[*picked].address;
  std::erase_if(subnets, [&](const SubnetEntry& s) { return s.address != address; });
  GivenLocal() = {address, std::move(subnets)};
  return true;
}

std::vector<RoundSend> RoundSends(const std::vector<SubnetEntry>& networks) {
  std::vector<RoundSend> sends;
  for (const SubnetEntry& e : networks) {
    const std::uint32_t address = ToHostOrder(e.address), mask = ToHostOrder(PrefixMask(e.prefixLength));
    sends.push_back({RoundSend::Limited, address});
    // Setting all host bits gives the subnet's broadcast address: with /24, ~mask is 0x000000FF
    // and the last octet becomes 255. A /31 or /32 has no such address and gets the limited send
    // alone.
    if (e.prefixLength <= 30) sends.push_back({RoundSend::Directed, address | ~mask});
  }
  return sends;
}

// round_ owns the object and network_ holds a plain pointer to it, so both must change together or
// the pointer would dangle.
void Runtime::SetRound(std::vector<RoundSend> sends) {
  round_ = std::make_unique<DiscoverRound>(loop_, exchanges_, endpoint_, std::move(sends));
  network_.round = round_.get();
}

// The --local address goes first, then an earlier result, then a fresh lookup.
std::optional<IPv4Bytes> Runtime::LocalFor(const IPv4Bytes& card) {
  if (GivenLocal().address) return GivenLocal().address;
  if (const auto it = locals_.find(card); it != locals_.end()) return it->second;
  // Without --local, subnets_ holds every network of this PC.
  const auto local = LocalAddressFor(card, subnets_, RouteSourceTo);
  // An empty result is stored too, so a card without a local address isn't looked up again.
  locals_.emplace(card, local);
  return local;
}

Runtime::Runtime()
    : exchanges_([this] { return loop_.NowMs(); }, 1000),
      endpoint_(loop_, *this),
      tftp_(loop_, *this),
      network_{loop_, exchanges_, endpoint_, traffic_, &tftp_, kSharerListenMs, kCommandLineResend,
               nullptr, [] { return ReportClock::now(); }},
      subnets_(LocalNetworks()) {
  traffic_.Add(exchanges_);
  endpoint_.SetLocalAddress([this](const IPv4Bytes& card) { return LocalFor(card); });
  // What the command line's exchanges and transfers do on a lossy link: tell
  // the card again, and resend blocks as the round trips say.
  exchanges_.SetResend(kCommandLineResend);
  SetRound(RoundSends(subnets_));
}

Runtime::~Runtime() {
  // The round works on loop_, exchanges_ and endpoint_, so it goes first, while they still exist.
  // The Remove below undoes the constructor's Add.
  round_.reset();
  traffic_.Remove(exchanges_);
  endpoint_.Close();
  tftp_.Close();
}

bool Runtime::OpenEndpoint(std::uint32_t bindIp) { return endpoint_.Open(bindIp) == ProtocolEndpoint::OpenResult::Ok; }

Runtime::TftpOpen Runtime::OpenTftp(std::optional<int> inheritedFd, std::uint16_t port) {
  // Cleared so that a value left by an earlier call can't be taken for the reason of this failure.
  errno = 0;
  // An inherited descriptor takes precedence, and the port is then unused.
  if (inheritedFd ? tftp_.Adopt(*inheritedFd) : tftp_.Open(port)) {
    tftp_.TimeByLoop(kCommandLineTftpTiming);
    return TftpOpen::Ok;
  }
  if (errno == EADDRINUSE) return TftpOpen::InUse;
  if (errno == EACCES || errno == EPERM) return TftpOpen::NotPermitted;
  return TftpOpen::Failed;
}

void Runtime::RunUntil(const std::function<bool()>& done, int tickMs) {
  // A condition that already holds returns without entering the loop, which would otherwise wait
  // for a tick or an arrival.
  if (done()) return;
  bool quit = false;
  const auto check = [&] {
    // Once the condition has held, it isn't tested again and Quit isn't repeated, even if more
    // events come in before the loop returns.
    if (!quit && done()) {
      quit = true;
      loop_.Quit(0);
    }
  };
  // Expiry runs before the check because an exchange running out may be what fulfils the
  // condition.
  const auto timer = loop_.StartTimer(tickMs, [this, &check] {
    exchanges_.Expire();
    check();
  });
  // Whatever arrives may end the wait before the next tick.
  const auto outer = std::move(arrived_);
  // Refers to this call's local variables, so it must not stay behind after the return. Putting
  // back the earlier callback also lets a RunUntil run inside another.
  arrived_ = check;
  loop_.Run();
  arrived_ = outer;
  loop_.StopTimer(timer);
}

void Runtime::OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) {
  // Traffic takes the reply first, so the condition tested next sees its effect. Outside RunUntil
  // arrived_ may be empty, hence the test.
  traffic_.OnReply(command, fields, sender);
  if (arrived_) arrived_();
}

void Runtime::OnTftpEffect(const TftpEffect& e) {
  // Same order as for replies: the effect is recorded before the waiting condition is tested.
  traffic_.OnTftpEffect(e);
  if (arrived_) arrived_();
}

std::optional<std::string> Runtime::ServedPath(std::uint32_t ip, std::string_view name) {
  return traffic_.ServedPath(ip, name);
}

}  // namespace corvane::cli
