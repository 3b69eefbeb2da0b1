// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text output of the command line. Texts from the network are 8-bit wire
// bytes (Latin-1): JSON gets them as UTF-8; the table and CSV get them with
// control bytes escaped, so that a host on the LAN cannot drive the terminal
// or a spreadsheet.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devices/Csv.h"
#include "devices/DeviceList.h"
#include "fleet/JsonText.h"

namespace corvane::cli {

// The device list as the discover command prints it.
std::string DeviceListJson(const DeviceList& d);
std::string DeviceListCsv(const DeviceList& d);
std::string DeviceListTable(const DeviceList& d);
// Rows of one address with different MACs are cards that share it: the JSON
// marks each "sharesAddress": true.
// For each row, how many other cards (other MACs) answered from its address.
std::vector<int> OtherCardsAtAddress(const DeviceList& d);
// "198.19.1.50 shares its address with 2 other cards", one line per address so shared.
std::string SharedAddressLines(const DeviceList& d);
// The same with a first column "Local Address": row r answered on local[r].
std::string DeviceListJson(const DeviceList& d, const std::vector<std::string>& local);
std::string DeviceListCsv(const DeviceList& d, const std::vector<std::string>& local);
std::string DeviceListTable(const DeviceList& d, const std::vector<std::string>& local);

// The text helpers, shared with the device files (devices/Csv.h).
using corvane::CsvField;
using corvane::Latin1ToUtf8;
using corvane::Printable;

// JSON with C1 controls escaped (fleet/JsonText.h).
using corvane::DumpJson;
using corvane::EscapeC1InJson;

// A firmware checksum for people: the CRC-32 as eight hexadecimal digits.
// The signed decimal that the wire carries is for JSON only.
std::string ChecksumHex(std::int32_t checksum);

// A plain table with a header row, columns as wide as their widest cell;
// cells are wire bytes and go through Printable.
std::string Table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);

}  // namespace corvane::cli
