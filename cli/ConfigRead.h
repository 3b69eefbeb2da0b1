#pragma once
// A card's configuration read as the main window's Configuration... button
// reads it: the config commands drive one card through it, upload-config
// reads every card of a batch before any is commanded.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/DeviceArgs.h"
#include "platform/EventLoop.h"
#include "wire/DeviceConfig.h"

namespace corvane {
class CCorvaneDlg;
class HeadlessView;
class HeadlessWindowSystem;
class PosixEventLoop;
}  // namespace corvane

namespace corvane::cli {

enum class DialogEnd { NotOpened, Cancelled, Refused, Failed, Written, Reset };

// Presses Configuration... for the card and lets `atDialog` answer dialog
// 131; then waits for what the window waits for. The window's messages go to
// stderr as it shows them.
class Session {
 public:
  using AtDialog = std::function<DialogEnd(HeadlessView&, const DeviceConfig&)>;

  // With a loop of its own.
  Session(Streams io, std::string invocation, bool confirmReset);
  // On `loop`, which several sessions may share (see ReadConfigurations).
  Session(IEventLoop& loop, Streams io, std::string invocation, bool confirmReset);
  ~Session();

  // With identify, the row shows the card's version and model first, as a
  // discovered row would, so that the dialog offers what the card offers.
  ExitStatus Run(const DeviceArg& device, const std::string& password, bool identify, AtDialog atDialog);

  // Run in three steps, for sessions sharing a loop: Begin presses the button
  // (a status when it ended before anything was sent), Waiting tells whether
  // the window still waits, End gives the outcome once the loop has run.
  std::optional<ExitStatus> Begin(const DeviceArg& device, const std::string& password, bool identify,
                                  AtDialog atDialog);
  bool Waiting() const;
  ExitStatus End(bool timedOut);

  std::string refusal_;  // why the values did not go in, or why the change stopped
  const std::string& Version() const { return version_; }

 private:
  void Init(bool confirmReset);
  ExitStatus Fail(ExitStatus status, const std::string& message);

  Streams io_;
  std::string invocation_;
  std::unique_ptr<PosixEventLoop> ownLoop_;
  IEventLoop& loop_;
  std::unique_ptr<HeadlessWindowSystem> windows_;
  std::unique_ptr<CCorvaneDlg> dlg_;
  AtDialog atDialog_;
  DialogEnd end_ = DialogEnd::NotOpened;
  bool answered_ = false;  // a message after the write went out
  std::string version_;
};

// Reads each card's configuration as "config get" does, its row holding
// its DeviceArg's account and `password`; several cards at once on one loop,
// so a batch takes a few of the window's ticks, not a tick per card. Card by
// card, in order: the window's messages and why it was not read go to
// io.err, each line led by its address, then `onRead` gets its index and its
// configuration, or nothing.
using OnRead = std::function<void(std::size_t, const std::optional<DeviceConfig>&)>;
void ReadConfigurations(const std::vector<DeviceArg>& cards, const std::string& password, Streams io,
                        const OnRead& onRead);

}  // namespace corvane::cli
