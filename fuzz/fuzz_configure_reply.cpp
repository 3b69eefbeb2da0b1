// SPDX-License-Identifier: GPL-3.0-or-later
// A Configure reply's fields into the device configuration, and the record
// back out as SetConfigure: the reply is taken whole or not at all, and what
// was taken goes back out with as many fields as came in.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wire/DeviceConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fields(reinterpret_cast<const char*>(data), size);
  corvane::DeviceConfig config;
  const corvane::DeviceConfig before = config;
  corvane::FieldReader reader(fields);
  if (!corvane::ReadConfigureReply(reader, config)) {
    if (!(config == before)) std::abort();  // a dropped reply changes nothing
    return 0;
  }
  const corvane::BuiltRequest request = corvane::BuildSetConfigure({"010.000.000.001", "", "admin", "pw"}, config);
  if (request.result == corvane::BuildResult::Ok) {
    std::size_t tabs = 0;
    for (char c : request.text) tabs += c == '\t';
    if (tabs != std::size_t(6 + config.FieldCount())) std::abort();  // tag, command, four row fields
  }
  (void)corvane::ReadVersion(fields);
  return 0;
}
