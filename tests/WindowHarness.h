// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real main window, headless on the virtual clock, as the window's tests
// drive it: a user at its buttons and dialogs, every request it sends
// captured before any socket (never a datagram leaves), card replies handed
// to its endpoint, and the TFTP server's effects handed to the window.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/CorvaneDlg.h"

namespace corvane::test {

// A request as it left the window: the second it left on, where it went
// (host order; 255.255.255.255 for the limited broadcast), its command word
// and fields, and its text up to the last tab (the encoding fills its last
// group with zero bytes).
struct SentRequest {
  std::int64_t tick = 0;
  std::uint32_t ip = 0;
  std::uint16_t port = 0;
  std::string command;
  std::vector<std::string> fields;
  std::string text;
};

inline SentRequest ReadRequest(std::string_view encoded, std::uint32_t ip, std::uint16_t port, std::int64_t tick) {
  SentRequest r;
  r.tick = tick;
  r.ip = ip;
  r.port = port;
  const std::string t = Decode(std::string(encoded));
  r.text = t.substr(0, t.rfind('\t') + 1);
  std::vector<std::string> parts;
  for (std::size_t at = 0, tab; (tab = r.text.find('\t', at)) != std::string::npos; at = tab + 1)
    parts.push_back(r.text.substr(at, tab - at));
  if (parts.size() >= 2) {
    r.command = parts[1];
    r.fields.assign(parts.begin() + 2, parts.end());
  }
  return r;
}

constexpr std::uint32_t Ip(int a, int b, int c, int d) { return std::uint32_t(a << 24 | b << 16 | c << 8 | d); }

class MainWindowHarness {
 public:
  Headless h;
  TempDir dir;
  std::unique_ptr<CCorvaneDlg> dlg;
  std::vector<SentRequest> sent;
  // Per dialog template: what the user does when it opens.
  std::map<int, std::function<void(HeadlessView&)>> user;

  // Made-up adapters only, never the machine's own; any free TFTP port.
  MainWindowOptions Options(std::vector<Adapter> adapters) {
    MainWindowOptions o;
    o.tftpPort = 0;
    o.settingsDirectory = dir.Path();
    o.adapters = [adapters] { return adapters; };
    return o;
  }
  void Open(MainWindowOptions o) {
    dlg = std::make_unique<CCorvaneDlg>(h.windows, std::move(o));
    dlg->Endpoint().SetTransmitter([this](std::string_view encoded, std::uint32_t ip, std::uint16_t port) {
      sent.push_back(ReadRequest(encoded, ip, port, Now()));
      return SendResult{long(encoded.size())};
    });
    h.windows.onModal = [this](HeadlessView& v) {
      if (auto it = user.find(v.TemplateId()); it != user.end() && it->second) it->second(v);
    };
    ASSERT_TRUE(dlg->Create());
  }

  HeadlessView& View() { return static_cast<HeadlessView&>(*dlg->View()); }
  DeviceList& Rows() { return dlg->Devices(); }
  // Whole seconds of the virtual clock: the window's timer 1 ticks on them.
  std::int64_t Now() const { return h.loop.NowMs() / 1000; }
  void Tick(int n = 1) { h.loop.Advance(1000 * std::int64_t(n)); }

  // A card's reply, as the endpoint reads it.
  void Reply(const std::string& text, std::uint32_t from) {
    const std::string enc = Encode(text);
    dlg->Endpoint().Receive(enc.data(), enc.size(), from);
  }
  // The TFTP server's effects for a card.
  void Tftp(TftpEffect::Kind kind, std::uint32_t ip, const std::string& name = {}) {
    dlg->OnTftpEffect(TftpEffect::Of(kind, ip, name));
  }

  const SentRequest* Last(const std::string& command) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->command == command) return &*it;
    return nullptr;
  }
  std::vector<std::string> Commands() const {
    std::vector<std::string> c;
    for (const auto& r : sent) c.push_back(r.command);
    return c;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& r : h.windows.messages) m.push_back(r.text);
    return m;
  }
};

}  // namespace corvane::test
