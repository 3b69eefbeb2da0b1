#include "cli/ConfigRead.h"

#include <algorithm>
#include <cstddef>
#include <sstream>

#include "app/CorvaneDlg.h"
#include "app/Templates.h"
#include "cli/Identify.h"
#include "cli/Output.h"
#include "platform/PosixEventLoop.h"
#include "platform/UdpSocket.h"
#include "wire/Framing.h"
#include "app/ConfigurationOperation.h"
#include "window/Headless.h"

namespace corvane::cli {
namespace {

// Longer than any exchange can take: Configure's 3 ticks, the dialog, then
// SetConfigure's 10.
constexpr int kGiveUpMs = 30000;

// Cards read at once: each takes a window and its socket for a few ticks.
constexpr std::size_t kReadsAtOnce = 32;

}  // namespace

Session::Session(Streams io, std::string invocation, bool confirmReset)
    : io_(io), invocation_(std::move(invocation)), ownLoop_(std::make_unique<PosixEventLoop>()), loop_(*ownLoop_) {
  Init(confirmReset);
}

Session::Session(IEventLoop& loop, Streams io, std::string invocation, bool confirmReset)
    : io_(io), invocation_(std::move(invocation)), loop_(loop) {
  Init(confirmReset);
}

Session::~Session() = default;  // the window first, then its system, then the loop

void Session::Init(bool confirmReset) {
  windows_ = std::make_unique<HeadlessWindowSystem>(loop_, CorvaneTemplates());
  windows_->onMessage = [this, confirmReset](const RecordedMessage& m) {
    io_.err << m.title << ": " << m.text << "\n";
    if (end_ == DialogEnd::Written) answered_ = true;
    return m.buttons == MbButtons::YesNo ? (confirmReset ? IDYES : IDNO) : IDOK;
  };
}

ExitStatus Session::Run(const DeviceArg& device, const std::string& password, bool identify, AtDialog atDialog) {
  if (const auto early = Begin(device, password, identify, std::move(atDialog))) return *early;
  const std::int64_t start = loop_.NowMs();
  bool timedOut = false;
  const auto watch = loop_.StartTimer(20, [&] {
    const bool waiting = Waiting();
    timedOut = loop_.NowMs() - start > kGiveUpMs;
    if (!waiting || timedOut) loop_.Quit(0);
  });
  loop_.Run();
  loop_.StopTimer(watch);
  return End(timedOut);
}

std::optional<ExitStatus> Session::Begin(const DeviceArg& device, const std::string& password, bool identify,
                                         AtDialog atDialog) {
  atDialog_ = std::move(atDialog);
  MainWindowOptions options;
  options.openTftp = false;  // configuration serves no files
  options.settingsDirectory = std::string();  // nor reads Corvane.ini
  dlg_ = std::make_unique<CCorvaneDlg>(*windows_, options);
  CCorvaneDlg& dlg = *dlg_;
  if (!dlg.EndpointReady()) return Fail(ExitStatus::Failed, "cannot open the protocol endpoint");
  dlg.Create();
  std::string error;
  const int row = AppendDeviceRow(dlg.Devices(), device, password, error);
  if (row < 0) return Fail(ExitStatus::BadArguments, error);
  if (identify) {
    const std::uint32_t card = ToHostOrder(device.address);
    const auto answers = AskIdentities(loop_, {card});
    if (answers && answers->count(card)) {
      const CardIdentity& identity = answers->at(card);
      dlg.Devices().SetText(row, ColVersion, identity.version);
      dlg.Devices().SetText(row, ColModel, identity.model);
      version_ = identity.version;
    }
  }
  ConfigurationOperation& op = dlg.Operations().Configuration();
  windows_->onModal = [this, &op](HeadlessView& v) {
    if (v.TemplateId() != IDD_CONFIGURATION) return v.Escape();
    end_ = atDialog_(v, op.Config());
    if (!v.ended) v.Press(IDCANCEL);
  };
  auto& view = static_cast<HeadlessView&>(*dlg.View());
  view.Press(MainWindowIds::IDC_CONFIGURATION);
  return std::nullopt;
}

bool Session::Waiting() const {
  if (!dlg_) return false;
  ConfigurationOperation& op = dlg_->Operations().Configuration();
  return end_ == DialogEnd::NotOpened ? dlg_->HasTimer(kControllerTimer)
         : end_ == DialogEnd::Written
             ? dlg_->Controller().State() == OperationState::AwaitSetConfigure && !answered_ &&
                   !(op.LastAnswer() && *op.LastAnswer() != "OK")
             : false;
}

ExitStatus Session::End(bool timedOut) {
  switch (end_) {
    case DialogEnd::NotOpened:
      return Fail(ExitStatus::Failed, windows_->messages.empty() ? "the card did not answer" : "the card refused");
    case DialogEnd::Cancelled:
    case DialogEnd::Reset:
      return ExitStatus::Done;
    case DialogEnd::Refused:
      return Fail(ExitStatus::BadArguments, refusal_.empty() ? "the values were refused; nothing was sent" : refusal_);
    case DialogEnd::Failed:
      return Fail(ExitStatus::Failed, refusal_);
    case DialogEnd::Written:
      break;
  }
  const ConfigurationOperation& op = dlg_->Operations().Configuration();
  if (op.LastAnswer() == "OK") return ExitStatus::Done;
  if (op.LastAnswer()) return Fail(ExitStatus::Failed, "the card answered \"" + Printable(*op.LastAnswer()) + "\"");
  return Fail(ExitStatus::Failed, timedOut ? "gave up waiting for the card" : "the card did not confirm the write");
}

ExitStatus Session::Fail(ExitStatus status, const std::string& message) {
  io_.err << invocation_ << ": " << message << "\n";
  return status;
}

void ReadConfigurations(const std::vector<DeviceArg>& cards, const std::string& password, Streams io,
                        const OnRead& onRead) {
  PosixEventLoop loop;
  for (std::size_t first = 0; first < cards.size(); first += kReadsAtOnce) {
    const std::size_t count = std::min(kReadsAtOnce, cards.size() - first);
    std::vector<std::unique_ptr<std::ostringstream>> said;
    std::vector<std::unique_ptr<Session>> sessions;
    std::vector<bool> begun;
    std::vector<std::optional<DeviceConfig>> read(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t k = first + i;
      said.push_back(std::make_unique<std::ostringstream>());
      sessions.push_back(
          std::make_unique<Session>(loop, Streams{io.out, *said.back()}, FormatIPv4(cards[k].address), false));
      const auto early = sessions.back()->Begin(cards[k], password, false, [&read, i](HeadlessView&, const DeviceConfig& c) {
        read[i] = c;
        return DialogEnd::Cancelled;
      });
      begun.push_back(!early);
    }
    const std::int64_t start = loop.NowMs();
    bool timedOut = false;
    const auto watch = loop.StartTimer(20, [&] {
      bool waiting = false;
      for (std::size_t i = 0; i < count; ++i) waiting = waiting || (begun[i] && sessions[i]->Waiting());
      timedOut = loop.NowMs() - start > kGiveUpMs;
      if (!waiting || timedOut) loop.Quit(0);
    });
    loop.Run();
    loop.StopTimer(watch);
    for (std::size_t i = 0; i < count; ++i) {
      if (begun[i]) sessions[i]->End(timedOut);
      // Every line names its card: the window's own messages do not.
      const std::string lead = FormatIPv4(cards[first + i].address) + ": ";
      std::istringstream lines(said[i]->str());
      for (std::string line; std::getline(lines, line);)
        io.err << (line.rfind(lead, 0) == 0 ? "" : lead) << line << "\n";
      onRead(first + i, read[i]);
    }
    sessions.clear();  // their windows before the next ones open
  }
}

}  // namespace corvane::cli
