#pragma once
// Text output of the command line: wire bytes (Latin-1) shown as UTF-8.
#include <string>
#include <vector>

#include "app/DeviceList.h"

namespace corvane::cli {

// The device list as the discover command prints it.
std::string DeviceListJson(const DeviceList& d);
std::string DeviceListCsv(const DeviceList& d);
std::string DeviceListTable(const DeviceList& d);

std::string Latin1ToUtf8(const std::string& bytes);
std::string JsonString(const std::string& bytes);
std::string CsvField(const std::string& bytes);
// A plain table with a header row, columns as wide as their widest cell.
std::string Table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);

}  // namespace corvane::cli
