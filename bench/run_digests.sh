#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# MD5 throughput against OpenSSL (goal: at least 0.8 of it), CRC-32, and the
# time per localised key.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-bench
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON -DCORVANE_BUILD_GUI=OFF \
  -DCORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target corvane_bench_digests >/dev/null
"$build/bench/corvane_bench_digests" --benchmark_format=json --benchmark_out="$build/digests.json" \
  --benchmark_out_format=json >/dev/null
python3 - "$build/digests.json" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
ours, ssl = runs["Md5Ours/65536"]["bytes_per_second"], runs["Md5OpenSsl/65536"]["bytes_per_second"]
print(f"MD5, 64 KiB buffers: ours {ours/1e6:.0f} MB/s, OpenSSL {ssl/1e6:.0f} MB/s, ratio {ours/ssl:.2f} (goal >= 0.80)")
print(f"CRC-32: {runs['Crc32Ours/65536']['bytes_per_second']/1e6:.0f} MB/s")
k = runs["LocaliseKey"]
print(f"key localisation: {k['real_time']:.2f} {k['time_unit']} per key")
PY
