#include "cli/TransferRun.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "app/CorvaneDlg.h"
#include "app/Templates.h"
#include "cli/Credentials.h"
#include "cli/Output.h"
#include "cli/DeviceFile.h"
#include "platform/PosixEventLoop.h"
#include "upgrade/Crc32.h"
#include "window/Headless.h"

namespace corvane::cli {

namespace {

std::optional<int> g_inheritedTftp;

const SecretSource kCardPassword{"password", "CORVANE_PASSWORD", "--password-file", "Password: "};
const SecretSource kBatchPassword{"batch password", "CORVANE_BATCH_PASSWORD", "--batch-password-file",
                                  "Batch password: "};

// Messages the result lines already tell.
bool TellsAResult(const std::string& text) {
  return text == kUploadSuccessful || text == kUpgradeCompleted || text == kUploadCompleted ||
         text == kNoResponseLan || text == Present(Outcome::AccountMismatched).text ||
         text == Present(Outcome::PacketFormatMismatched).text || text.rfind("The file transfer to ", 0) == 0;
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return Printable(text);
}

std::string PortProblem(const TransferRequest& r) {
  if (r.tftpPortGiven) return "cannot bind UDP port " + std::to_string(r.tftpPort) + " for the cards to fetch the file from";
  return "cannot bind UDP port 69, where the cards fetch the file from: it takes root or CAP_NET_BIND_SERVICE, "
         "or a socket handed over by socket activation (systemd-socket-activate --datagram --listen=69 "
         "corvane-cli ...); another TFTP server may hold the port";
}

}  // namespace

void KeepInheritedTftpSocket(std::optional<int> fd) { g_inheritedTftp = fd; }

std::vector<Option> TransferOptions() {
  return {
      {"--batch-account", "NAME", "the account of every card when two or more DEVICEs\nare given (default: empty)"},
      SecretFileOption(kBatchPassword),
      SecretFileOption(kCardPassword),
      DeviceFileOption(),
      {"--dry-run", "", "print what would be sent to whom (passwords as ********)\nand send nothing"},
      {"--json", "", "print the results as JSON"},
      ReportOption(),
      RetryFromOption(),
      {"--tftp-port", "N", "serve on UDP port N instead of 69 (for the simulator's\n--tftp-port; cards fetch from 69)"},
  };
}

ExitStatus PrepareTransfer(TransferRequest& r, const Arguments& args, Streams io, const std::string& invocation) {
  auto fail = [&](const std::string& message) {
    io.err << invocation << ": " << message << "\n";
    return ExitStatus::BadArguments;
  };
  r.json = args.Has("--json");
  r.dryRun = args.Has("--dry-run");
  std::string error;
  if (const auto report = args.Value("--report")) {
    if (!ReportFormatOf(*report, error)) return fail(error);
    r.report = *report;
  }
  // ACCOUNT@ADDRESS arguments come first; a device file's or a report's
  // accounts are the batch account when they agree.
  std::size_t named = 0;
  if (const auto retry = args.Value("--retry-from")) {
    if (!args.Positionals().empty() || args.Has("--devices"))
      return fail("--retry-from takes its cards from the report; no DEVICE or --devices with it");
    auto devices = RetryDevices(*retry, error);
    if (!devices) return fail(error);
    if (devices->empty()) {
      io.err << invocation << ": every card of " << *retry << " ended done; nothing to retry\n";
      return ExitStatus::Done;
    }
    r.devices = std::move(*devices);
  } else {
    auto devices = GatherDevices(args, args.Positionals(), error);
    if (!devices) return fail(error);
    r.devices = std::move(*devices);
    named = args.Positionals().size();
  }
  r.single = r.devices.size() == 1;
  if (const auto port = args.Value("--tftp-port")) {
    char* end = nullptr;
    const long n = std::strtol(port->c_str(), &end, 10);
    if (port->empty() || *end || n < 1 || n > 65535) return fail("--tftp-port " + *port + " is not a port number");
    r.tftpPort = std::uint16_t(n);
    r.tftpPortGiven = true;
  }
  if (r.single) {
    if (args.Has("--batch-account") || args.Has(kBatchPassword.fileOption))
      return fail("the batch account and password are for two or more DEVICEs; one card uses its own");
    const DeviceArg& d = r.devices[0];
    if (r.dryRun) {
      r.batch.account = d.account;
      return RunTransfer(r, io, invocation);
    }
    SecretSource source = kCardPassword;
    source.prompt = "Password for " + (d.account.empty() ? "" : d.account + "@") + FormatIPv4(d.address) + ": ";
    const auto password = ObtainSecret(source, args, error);
    if (!password) return fail(error);
    r.password = *password;
    r.batch = {d.account, *password};  // a batch of one serves the card with its own, an empty password too
    return RunTransfer(r, io, invocation);
  }
  if (args.Has(kCardPassword.fileOption)) return fail("--password-file is for one DEVICE; several use --batch-password-file");
  for (std::size_t i = 0; i < named; ++i)
    if (!r.devices[i].account.empty())
      return fail(FormatIPv4(r.devices[i].address) + ": two or more cards are served with --batch-account, not ACCOUNT@");
  std::optional<std::string> listed;  // the account the file or report gives its cards
  for (std::size_t i = named; i < r.devices.size(); ++i) {
    const std::string& a = r.devices[i].account;
    if (a.empty()) continue;
    if (listed && *listed != a)
      return fail(FormatIPv4(r.devices[i].address) +
                  ": its cards have different accounts; a batch is served with one (--batch-account)");
    listed = a;
  }
  for (DeviceArg& d : r.devices) d.account.clear();
  r.batch.account = args.Value("--batch-account").value_or(listed.value_or(""));
  if (r.batch.account.size() > kMaxAccount) return fail("--batch-account is longer than 16 characters");
  for (unsigned char c : r.batch.account)
    if (c < 0x20 || c == 0x7F) return fail("--batch-account holds a control character");
  if (r.dryRun) return RunTransfer(r, io, invocation);
  const auto password = ObtainSecret(kBatchPassword, args, error);
  if (!password) return fail(error);
  r.batch.password = *password;
  return RunTransfer(r, io, invocation);
}

std::string ResultText(const CardResult& o) {
  if (o.card.outcome == CardOutcome::Refused)
    return "refused (Error " + Printable(std::string(1, o.code)) + ")";  // the card's byte
  return OutcomeWord(o.card.outcome);
}

std::string ResultsTable(const std::vector<CardResult>& results) {
  std::string out;
  for (const auto& o : results) out += FormatIPv4(o.card.address) + " " + ResultText(o) + "\n";
  return out;
}

std::string ResultsJson(const std::vector<CardResult>& results) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const auto& o : results) {
    nlohmann::ordered_json entry{{"address", FormatIPv4(o.card.address)}, {"result", OutcomeWord(o.card.outcome)}};
    if (o.card.outcome == CardOutcome::Refused) {
      if (o.code >= '0' && o.code <= '9') entry["error"] = o.code - '0';
      else entry["error"] = Latin1ToUtf8(std::string(1, o.code));
    }
    all.push_back(entry);
  }
  return all.dump(2) + "\n";
}

std::string DryRunText(const TransferRequest& r) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(r.file, ec);
  const std::string path = ec ? r.file : absolute.string();
  std::string out = "dry run, nothing sent: would tell " + std::to_string(r.devices.size()) +
                    (r.devices.size() == 1 ? " card" : " cards") + " to fetch " + Printable(path);
  if (const auto sum = FirmwareChecksum(path)) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", unsigned(*sum));
    out += std::string(" (CRC-32 ") + hex + ")";
  }
  out += "\n";
  for (const DeviceArg& d : r.devices)
    out += FormatIPv4(d.address) + " account \"" + Printable(r.batch.account) + "\" password ********\n";
  return out;
}

ExitStatus RunTransfer(const TransferRequest& r, Streams io, const std::string& invocation) {
  auto fail = [&](ExitStatus status, const std::string& message) {
    io.err << invocation << ": " << message << "\n";
    return status;
  };
  if (r.dryRun) {
    if (!FirmwareChecksum(r.file)) return fail(ExitStatus::BadArguments, Printable(r.file) + ": cannot be read");
    io.out << DryRunText(r);
    return ExitStatus::Done;
  }
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(r.file, ec);
  const std::string path = ec ? r.file : absolute.string();

  PosixEventLoop loop;
  HeadlessWindowSystem windows(loop, CorvaneTemplates());
  bool quiet = true;  // the window's own messages while it starts and while its dialog checks
  windows.onMessage = [&](const RecordedMessage& m) {
    if (!quiet && !TellsAResult(m.text)) io.err << m.title << ": " << OneLine(m.text) << "\n";
    return m.buttons == MbButtons::YesNo ? IDNO : IDOK;
  };
  MainWindowOptions options;
  if (g_inheritedTftp && !r.tftpPortGiven) options.tftpFd = g_inheritedTftp;
  options.tftpPort = r.tftpPort;
  options.settingsDirectory = std::string();  // Corvane.ini is neither read nor written
  CCorvaneDlg dlg(windows, options);
  if (!dlg.EndpointReady()) return fail(ExitStatus::Failed, "cannot open the protocol endpoint");
  if (!dlg.TftpReady()) return fail(ExitStatus::Failed, PortProblem(r));
  dlg.Create();
  auto& view = static_cast<HeadlessView&>(*dlg.View());

  // The cards, checked, in the order given; each result in the same order.
  const auto checksum = FirmwareChecksum(path);
  std::vector<CardResult> outcomes;
  std::map<std::string, std::size_t> byRow;
  std::vector<int> rows;
  for (const DeviceArg& d : r.devices) {
    std::string error;
    const int row = AppendDeviceRow(dlg.Devices(), d, r.single ? r.password : std::string(), error);
    if (row < 0) return fail(ExitStatus::BadArguments, FormatIPv4(d.address) + ": " + error);
    dlg.Devices().SetChecked(row, true);
    rows.push_back(row);
    byRow[d.RowText()] = outcomes.size();
    CardResult o;
    o.card.address = d.address;
    o.card.account = r.batch.account;
    o.card.file = r.file;
    o.card.checksum = checksum;
    outcomes.push_back(o);
  }
  if (!outcomes.empty()) dlg.Devices().Select(0);

  // The dialog, answered as a user would; a check that refuses leaves it
  // open with its message, and nothing is sent.
  std::string refusal;
  windows.onOpenFile = [&](const std::string&) -> std::optional<std::string> { return path; };
  windows.onModal = [&](HeadlessView& v) {
    const std::size_t before = windows.messages.size();
    auto refused = [&] {
      if (windows.messages.size() == before) return false;
      refusal = OneLine(windows.messages[before].text);
      v.Escape();
      return true;
    };
    const CardCredentials& batch = r.batch;
    switch (v.TemplateId()) {
      case IDD_UPGRADE:
        v.Press(UpgradeIds::IDC_UPG_BROWSE);
        if (!refused()) v.Press(UpgradeIds::IDC_UPG_NOW);
        break;
      case IDD_UPGRADE_ALL:
        v.Press(UpgradeAllIds::IDC_ALL_BROWSE);
        if (refused()) return;
        v.Type(UpgradeAllIds::IDC_ALL_ACCOUNT, batch.account);
        v.Type(UpgradeAllIds::IDC_ALL_PASSWORD, batch.password);
        v.Press(UpgradeAllIds::IDC_ALL_NOW);
        break;
      case IDD_CONFIGURE_ALL:
        v.Press(ConfigureAllIds::IDC_CFGALL_BROWSE);
        if (refused()) return;
        v.Type(ConfigureAllIds::IDC_CFGALL_ACCOUNT, batch.account);
        v.Type(ConfigureAllIds::IDC_CFGALL_PASSWORD, batch.password);
        v.Press(ConfigureAllIds::IDC_CFGALL_UPLOAD);
        break;
      default:
        return;  // the progress window: the loop runs until it closes itself
    }
    if (!v.ended) refused();
  };

  // Each card's fate, from the job's events.
  TransferJob& job = r.firmware ? static_cast<TransferJob&>(dlg.Operations().Upgrade()) : dlg.Operations().Upload();
  const bool singlePath = r.single && r.firmware;
  bool over = false, accepted = false;
  char lastError = 0;
  std::optional<std::size_t> current;
  std::int64_t commandedAt = 0;
  job.onEvent = [&](const TransferEvent& e) {
    if (e.kind == TransferEvent::Finished) {
      over = true;
      return;
    }
    const auto it = byRow.find(e.card);
    if (it == byRow.end()) return;
    CardResult& o = outcomes[it->second];
    const auto end = [&](CardOutcome outcome, char code = 0) {
      o.card.outcome = outcome;
      o.code = code;
      o.card.error = code >= '0' && code <= '9' ? code - '0' : static_cast<unsigned char>(code);
      o.card.end = ReportClock::now();
    };
    switch (e.kind) {
      case TransferEvent::Commanded:
        o.card.start = ReportClock::now();
        current = it->second;
        commandedAt = loop.NowMs();
        accepted = false;
        lastError = 0;
        break;
      case TransferEvent::Accepted:
        accepted = true;
        break;
      case TransferEvent::Completed:
        end(CardOutcome::Done);
        over = over || singlePath;
        break;
      case TransferEvent::Unanswered:
        end(lastError ? CardOutcome::Refused : CardOutcome::NoResponse, lastError);
        over = over || singlePath;
        break;
      case TransferEvent::Refused:
        lastError = e.code;
        if (e.code == '2') {  // the batch ends there
          end(CardOutcome::Refused, e.code);
          over = true;
        }
        break;
      case TransferEvent::Abandoned:
        end(CardOutcome::Interrupted);
        over = true;
        break;
      case TransferEvent::Finished:
        break;
    }
  };

  const int button = singlePath ? MainWindowIds::IDC_UPGRADE
                     : r.firmware ? MainWindowIds::IDC_BATCH_UPGRADE
                                  : MainWindowIds::IDC_BATCH_CONFIGURATION;
  view.Press(button);
  if (!refusal.empty()) return fail(ExitStatus::BadArguments, refusal);
  if (dlg.Controller().State() != (r.firmware ? OperationState::UpgradeNext : OperationState::UploadNext))
    return fail(ExitStatus::Failed, "the transfer did not start");
  // The batch commands its first card on the next tick: a card kept back
  // before then is unchecked, passed over, and ends not reached.
  if (r.beforeCommanding) {
    const std::vector<bool> keep = r.beforeCommanding(r, io);
    for (std::size_t i = 0; i < r.devices.size() && i < keep.size(); ++i)
      if (!keep[i]) dlg.Devices().SetChecked(rows[i], false);
  }
  quiet = false;

  // A card that answered "OK" and never asks for the file holds the window's
  // batch for good; here it counts as not answering once its wait is over.
  const std::int64_t waitMs = (r.firmware ? 15 : 5) * 1000 + 2000;
  const bool showProgress = ::isatty(STDERR_FILENO) == 1;
  char line[160];
  const auto watch = loop.StartTimer(100, [&] {
    if (!over && current && !accepted && outcomes[*current].card.outcome == CardOutcome::NotReached &&
        dlg.Controller().State() == OperationState::Idle && loop.NowMs() - commandedAt > waitMs) {
      outcomes[*current].card.outcome = CardOutcome::NoResponse;
      outcomes[*current].card.end = ReportClock::now();
      over = true;
    }
    if (showProgress && current && accepted && !over) {
      const auto ip = job.Commanded();
      for (const TftpSession& s : dlg.Tftp().Server().Sessions()) {
        if (!ip || s.address != *ip) continue;
        std::snprintf(line, sizeof line, "\r\033[K%s: %d/%d blocks", FormatIPv4(outcomes[*current].card.address).c_str(),
                      int(s.block - 1), int(dlg.Tftp().Server().BlockCount()) + 1);
        io.err << line << std::flush;
      }
    }
    if (over && !dlg.Transfers().Progress().IsOpen()) loop.Quit(0);
  });
  loop.Run();
  loop.StopTimer(watch);
  if (showProgress) io.err << "\r\033[K" << std::flush;

  io.out << (r.json ? ResultsJson(outcomes) : ResultsTable(outcomes));
  ExitStatus status = ExitStatus::Done;
  if (r.report) {
    std::vector<CardReport> cards;
    for (const auto& o : outcomes) cards.push_back(o.card);
    std::string error;
    if (!WriteReport(*r.report, cards, error)) status = fail(ExitStatus::Failed, error);
  }
  for (const auto& o : outcomes)
    if (o.card.outcome != CardOutcome::Done) status = ExitStatus::Failed;
  return status;
}

}  // namespace corvane::cli
