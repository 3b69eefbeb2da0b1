// SPDX-License-Identifier: GPL-3.0-or-later
// The device list's side of a discovery, as DiscoveryOperation::OnDiscoverReply
// does it per reply: look the address up, append a row for a new card, set
// its columns. Every card answers twice (the broadcasts, then its own sweep
// request), so N cards make 2N replies against a list that grows to N rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "devices/DeviceList.h"
#include "wire/Address.h"

namespace {

std::vector<std::string> Addresses(int n) {
  std::vector<std::string> out;
  out.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i)
    out.push_back(corvane::FormatIPv4({198, std::uint8_t(18 + (i >> 16)), std::uint8_t(i >> 8), std::uint8_t(i)}));
  return out;
}

void Reply(corvane::DeviceList& list, const std::string& ip) {
  int row = list.FindByAddress(ip);
  if (row < 0) row = list.AppendDiscovered(ip);
  if (row < 0) return;
  list.SetText(row, corvane::ColMac, "00:11:22:33:44:55");
  list.SetText(row, corvane::ColVersion, "2.05");
  list.SetText(row, corvane::ColModel, "QUIVA NMC");
  list.SetText(row, corvane::ColHostName, "ups");
}

void DiscoverCards(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto ips = Addresses(n);
  for (auto _ : state) {
    corvane::DeviceList list(n);
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& ip : ips) Reply(list, ip);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);  // replies
}
BENCHMARK(DiscoverCards)->Arg(256)->Arg(4096)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
