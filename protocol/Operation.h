#pragma once
// What every operation works with: the one controller, the device rows, the
// endpoint to the cards and the TFTP server's permissions.
#include "protocol/DeviceEndpoint.h"
#include "protocol/DeviceRows.h"
#include "protocol/Framing.h"
#include "protocol/OperationController.h"

namespace corvane {

struct OperationContext {
  OperationController& controller;
  IDeviceRows& rows;
  IDeviceEndpoint& endpoint;
  ITransferGate& transfers;
};

// A request for one card that carries the row's column 0 text (as shown,
// zero padding included), its MAC address, account and stored password.
RequestBuilder CardRequest(std::string_view command, const IDeviceRows& rows, int row);

// The card's address as the wire and the dispatcher know it (host order).
std::optional<std::uint32_t> CardAddress(const std::string& columnText);

}  // namespace corvane
