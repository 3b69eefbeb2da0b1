#pragma once
// How operations reach their cards: requests through the protocol endpoint,
// and the TFTP server's permission to serve a card a file.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The cards whose non-Discover replies count: the card of the settings
// operation (and the address it is being moved to) and the card of a transfer.
enum class Peer { Settings, SettingsNewAddress, Transfer };

class IDeviceEndpoint {
 public:
  virtual ~IDeviceEndpoint() = default;
  // To the card's own address when it lies in the PC's classful network, else
  // to the limited broadcast; names the card as the peer's. False when the
  // address text does not parse or the send failed.
  virtual bool SendToDevice(std::string_view encoded, const std::string& cardText, Peer peer) = 0;
  // Straight to the card's address, never broadcast (the Upgrade command).
  virtual bool SendStraightToDevice(std::string_view encoded, const std::string& cardText, Peer peer) = 0;
  virtual void ExpectFrom(Peer peer, std::uint32_t ip) = 0;
  virtual void Forget(Peer peer) = 0;
};

class ITransferGate {
 public:
  virtual ~ITransferGate() = default;
  virtual void Authorize(std::uint32_t ip, const std::string& name) = 0;
  virtual void Revoke(std::uint32_t ip) = 0;
};

}  // namespace corvane
