/*
 * Builds the common start of a request from one device row, and turns a row's address text into a
 * host-order number, or nothing when it does not parse.
 */
#include "protocol/Operation.h"

#include "protocol/Address.h"

namespace corvane {

RequestBuilder CardRequest(std::string_view command, const IDeviceRows& rows, int row) {
  RequestBuilder request(command);
  request.Field(rows.Text(row, ColAddress)).Field(rows.Text(row, ColMac)).Field(rows.Text(row, ColAccount));
  request.Field(rows.Password(row));
  return request;
}

std::optional<std::uint32_t> CardAddress(const std::string& columnText) {
  IPv4Bytes card{};
  if (!ParseIPv4(columnText, card)) return std::nullopt;
  return ToHostOrder(card);
}

}  // namespace corvane
