/*
 * Gathers what a row's request carries and turns address text into a host-order number, or nothing
 * when the text does not parse.
 */
#include "operations/Operation.h"

#include "wire/Address.h"

namespace corvane {

CardAccess CardOf(const IDeviceRows& rows, int row) {
  return {rows.Text(row, ColAddress), rows.Text(row, ColMac), rows.Text(row, ColAccount), rows.Password(row)};
}

std::optional<std::uint32_t> CardAddress(const std::string& columnText) {
  IPv4Bytes card{};
  if (!ParseIPv4(columnText, card)) return std::nullopt;
  return ToHostOrder(card);
}

}  // namespace corvane
