// SPDX-License-Identifier: GPL-3.0-or-later
// MD5 against OpenSSL's in the same run, CRC-32, and the time to localise one key.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include "wire/LocalizedKey.h"
#include "wire/Crc32.h"

namespace {

std::vector<unsigned char> Data(std::size_t n) {
  std::vector<unsigned char> d(n);
  // A fixed pattern keeps runs comparable: the bytes start 7, 138, 13 (269 modulo 256). As 131 is
  // odd, all 256 values occur before the pattern repeats.
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(i * 131 + 7);
  return d;
}

void Md5Ours(benchmark::State& state) {
  const auto d = Data(std::size_t(state.range(0)));
  // The buffer is filled outside the timed loop, so only the digest is measured. DoNotOptimize
  // keeps the compiler from dropping a result nobody reads.
  for (auto _ : state) benchmark::DoNotOptimize(corvane::Md5Of(d.data(), d.size()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Md5OpenSsl(benchmark::State& state) {
  const auto d = Data(std::size_t(state.range(0)));
  unsigned char out[16];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_Digest(d.data(), d.size(), out, &len, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Crc32Ours(benchmark::State& state) {
  const auto d = Data(std::size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(corvane::Crc32(d.data(), d.size()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void LocaliseKey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(corvane::passwordToLocalizedKey("maplesyrup", "\x80\x00\x1f\x88"));
}

// The 64-byte input shows the cost of a short call, where MD5's padding adds a second block to the
// one of data; 65536 bytes show the sustained rate. Both MD5 benchmarks need the same sizes to be
// compared.
BENCHMARK(Md5Ours)->Arg(64)->Arg(1 << 16);
BENCHMARK(Md5OpenSsl)->Arg(64)->Arg(1 << 16);
BENCHMARK(Crc32Ours)->Arg(1 << 16);
BENCHMARK(LocaliseKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
