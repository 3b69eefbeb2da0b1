#pragma once
// What every operation works with: the one controller, the device rows, the
// endpoint to the cards and the TFTP server's permissions.
#include "operations/DeviceEndpoint.h"
#include "devices/DeviceRows.h"
#include "operations/ReplyDispatcher.h"
#include "wire/Framing.h"
#include "operations/OperationController.h"

namespace corvane {

struct OperationContext {
  OperationController& controller;
  IDeviceRows& rows;
  IDeviceEndpoint& endpoint;
  ITransferGate& transfers;
};

// What a request for the card of `row` carries: the row's column 0 text (as
// shown, zero padding included), its MAC address, account and stored password.
CardAccess CardOf(const IDeviceRows& rows, int row);
inline RequestBuilder CardRequest(std::string_view command, const IDeviceRows& rows, int row) {
  return CardRequest(command, CardOf(rows, row));
}

// The card's address as the wire and the dispatcher know it (host order).
std::optional<std::uint32_t> CardAddress(const std::string& columnText);

}  // namespace corvane
