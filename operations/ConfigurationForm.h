// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Configuration dialog's entries as the core knows them: what they show
// for a card's record, which of them the card lets a user change, and the
// checks OK makes before the record is taken back, in the dialog's order and
// with its messages. The dialog fills a form from its controls and calls
// these at OK; the command line fills one from FIELD=VALUE arguments and
// calls the same before anything is sent.
#include <array>
#include <optional>
#include <string>

#include "operations/Refusal.h"
#include "wire/DeviceConfig.h"

namespace corvane {

inline constexpr const char* kTooLongToSend = "The configuration is too long to send.";
inline constexpr const char* kDeviceManagerLabel = "Device Manager:";
inline constexpr const char* kGeneralUserLabel = "General User:";
inline constexpr const char* kReadOnlyUserLabel = "Read Only User:";

// A radio pair: 0 its first button, 1 its second, -1 neither checked.
using RadioChoice = int;

// The user classes of userLimits, each a pair of bits from bit 0 upward:
// the administrator, the device manager (the general user of a Projector)
// and the read-only user.
inline constexpr int kUserClasses = 3;

// How many characters the dialog's edit fields take: the host name, the
// contact and the location; the first and the second time server.
inline constexpr int kIdentificationLimit = 16;
inline constexpr int kTimeServer1Limit = 51;
inline constexpr int kTimeServer2Limit = 52;

struct ConfigurationForm {
  // Edit fields, as typed (8-bit texts).
  std::string hostName, systemContact, systemLocation, timeServer1, timeServer2;
  std::string webPort, telnetPort;
  std::string date, time;  // "MM/DD/YYYY", "hh:mm:ss"
  std::string ipv6Address, ipv6PrefixLength, ipv6Gateway, ipv6Dns;
  // IPv4 fields: nothing while one of their four octets is blank.
  std::optional<IPv4Bytes> ipAddress, subnetMask, gatewayAddress, dnsAddress;
  int timeZone = -1;  // the list's selection, -1 for none
  // Radio pairs: DHCP and HTTP, Telnet and DHCPv6 are Enable (0) then
  // Disable (1); the time is SNTP (0) then Manual (1); each user class is
  // In The LAN (0) then Allow Any (1).
  RadioChoice dhcp = -1, web = -1, telnet = -1, timeMode = -1, dhcpv6 = -1;
  std::array<RadioChoice, kUserClasses> userLimits{-1, -1, -1};

  bool operator==(const ConfigurationForm&) const = default;
};

// What the dialog offers for a card: from the record's blocks, the card's
// firmware version and its model, as its row shows them.
struct FormOffers {
  bool userLimits = false;  // the user-limit radios take a choice
  bool ipv6 = false;        // the IPv6 entries take a value
  bool readOnlyUser = true; // the read-only user's pair is shown (not on a Projector)
  bool resetToDefault = false;
  bool snmpv3 = false;
  const char* managerLabel = kDeviceManagerLabel;
  const char* readOnlyLabel = kReadOnlyUserLabel;
};
FormOffers OffersFor(const DeviceConfig& record, const std::string& version, const std::string& model);

// The entries as the dialog shows them when it opens on the record.
ConfigurationForm FormOf(const DeviceConfig& record);

// OK's checks and the taking back of the entries into a copy of the record,
// in the dialog's order: the first check that fails gives its refusal and
// nothing is taken.
Checked<DeviceConfig> TakeForm(const DeviceConfig& record, const ConfigurationForm& form);

// The data exchange alone (Reset to Default skips the other checks): the
// first entry that holds no integer.
std::optional<Refusal> CheckFormIntegers(const ConfigurationForm& form);

// Whether the record goes out as one SetConfigure for the card.
std::optional<Refusal> CheckSendable(const CardAccess& card, const DeviceConfig& record);

}  // namespace corvane
