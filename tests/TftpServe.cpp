// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the TFTP server on its own, for the interoperability tests and the
// benchmark: serves NAME=PATH files to the addresses allowed, and prints what
// the main window would show. --timing window (the default) resends on the
// window's 100 ms ticks; --timing cli as the command line does, each
// transfer on its measured round trips.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "app/TftpTexts.h"
#include "platform/PosixEventLoop.h"
#include "wire/Address.h"
#include "tftp/TftpSocket.h"

namespace {

volatile std::sig_atomic_t stop = 0;

struct Host : corvane::ITftpHost {
  std::map<std::string, std::string, std::less<>> files;
  std::function<void()> transferEnded;
  void OnTftpEffect(const corvane::TftpEffect& e) override {
    if (e.kind == corvane::TftpEffect::Completed || e.kind == corvane::TftpEffect::Abandoned) transferEnded();
    if (e.kind == corvane::TftpEffect::Completed) std::printf("completed %s\n", corvane::IPv4ToText(e.ip).c_str());
    if (const auto notice = corvane::TftpEffectNotice(e))
      std::printf("message: %s: %s\n", notice->title.c_str(), notice->text.c_str());
    std::fflush(stdout);
  }
  std::optional<std::string> ServedPath(std::uint32_t, std::string_view name) override {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane;
  PosixEventLoop loop;
  Host host;
  TftpSocket server(loop, host);
  int port = 0, seconds = 0;
  bool cliTiming = false;
  std::vector<std::uint32_t> allowed;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i], value = argv[i + 1];
    if (opt == "--port") port = std::atoi(value.c_str());
    else if (opt == "--seconds") seconds = std::atoi(value.c_str());
    else if (opt == "--timing" && (value == "window" || value == "cli")) cliTiming = value == "cli";
    else if (opt == "--file") {
      const auto eq = value.find('=');
      host.files[value.substr(0, eq)] = value.substr(eq + 1);
    } else if (opt == "--allow") {
      IPv4Bytes b{};
      if (!ParseIPv4(value, b)) return 2;
      allowed.push_back(ToHostOrder(b));
    } else {
      std::fprintf(stderr, "usage: %s --port N --file NAME=PATH... --allow IP... [--seconds N] [--timing window|cli]\n",
                   argv[0]);
      return 2;
    }
  }
  // Authorisation ends with each transfer; the tests fetch again and again.
  const auto authorize = [&] {
    for (std::uint32_t ip : allowed)
      for (const auto& [name, path] : host.files) server.Server().Authorize(ip, name);
  };
  host.transferEnded = authorize;
  authorize();
  if (!server.Open(std::uint16_t(port))) {
    std::fprintf(stderr, "cannot bind port %d\n", port);
    return 1;
  }
  if (cliTiming) server.TimeByLoop(kCommandLineTftpTiming);
  if (!cliTiming) loop.StartTimer(100, [&] { server.OnRetransmitTick(); });
  std::signal(SIGTERM, [](int) { stop = 1; });
  std::signal(SIGINT, [](int) { stop = 1; });
  std::printf("ready\n");
  std::fflush(stdout);
  const std::int64_t end = seconds > 0 ? loop.NowMs() + seconds * 1000LL : 0;
  while (!stop && (end == 0 || loop.NowMs() < end)) loop.RunOnce(100);
  return 0;
}
