#pragma once
// Text output of the command line. Texts from the network are 8-bit wire
// bytes (Latin-1): JSON gets them as UTF-8; the table and CSV get them with
// control bytes escaped, so that a host on the LAN cannot drive the terminal
// or a spreadsheet.
#include <string>
#include <vector>

#include "app/DeviceList.h"

namespace corvane::cli {

// The device list as the discover command prints it.
std::string DeviceListJson(const DeviceList& d);
std::string DeviceListCsv(const DeviceList& d);
std::string DeviceListTable(const DeviceList& d);

std::string Latin1ToUtf8(const std::string& bytes);
// Latin-1 as UTF-8 with C0 controls, DEL and C1 (0x80-0x9F) written as "\x1b".
std::string Printable(const std::string& bytes);
// One CSV cell: Printable, a leading ' before = + - @ (formula guard), quoted
// when it holds a comma or a quote.
std::string CsvField(const std::string& bytes);
// A plain table with a header row, columns as wide as their widest cell;
// cells are wire bytes and go through Printable.
std::string Table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);

}  // namespace corvane::cli
