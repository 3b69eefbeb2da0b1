// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ConfigurationTemplate.h"

#include "operations/ConfigurationForm.h"

namespace corvane {

// Group numbers run from 1, so IDC_DHCP_ENABLE and IDC_DHCP_DISABLE both carry 5. The groups must
// match the pairs CConfiguration reads: a button given another pair's number would join the wrong
// group.
DialogTemplate ConfigurationTemplate() {
  using K = ControlKind;
  using enum ConfigurationIds::Id;
  // Radio buttons of one group share a number.
  enum Group : int { kTimeMode = 1, kAdmin, kManager, kReadOnly, kDhcp, kDhcpv6, kHttp, kTelnet };
  // A null text marks a control that CConfiguration fills when it opens. The two labels start with
  // a text that OnInitDialog replaces to suit the card's version and model. An ampersand marks the
  // access key; the four buttons use D, S, O and C, which need to stay distinct.
  return {IDD_CONFIGURATION,
          "Configuration",
          {
              {IDC_HOST_NAME, K::Edit, nullptr},
              {IDC_CONTACT, K::Edit, nullptr},
              {IDC_LOCATION, K::Edit, nullptr},
              {IDC_SNTP, K::RadioButton, "*SNTP", kTimeMode},
              {IDC_MANUAL, K::RadioButton, "Manual", kTimeMode},
              {IDC_TIME_ZONE, K::ComboList, nullptr},
              {IDC_TIME_SERVER1, K::Edit, nullptr},
              {IDC_TIME_SERVER2, K::Edit, nullptr},
              {IDC_DATE, K::Edit, nullptr},
              {IDC_TIME, K::Edit, nullptr},
              {IDC_ADMIN_LAN, K::RadioButton, "In The LAN", kAdmin},
              {IDC_ADMIN_ANY, K::RadioButton, "Allow Any", kAdmin},
              {IDC_MANAGER_LAN, K::RadioButton, "In The LAN", kManager},
              {IDC_MANAGER_ANY, K::RadioButton, "Allow Any", kManager},
              {IDC_READONLY_LAN, K::RadioButton, "In The LAN", kReadOnly},
              {IDC_READONLY_ANY, K::RadioButton, "Allow Any", kReadOnly},
              {IDC_MANAGER_LABEL, K::Static, kDeviceManagerLabel},
              {IDC_READONLY_LABEL, K::Static, kReadOnlyUserLabel},
              {IDC_DHCP_ENABLE, K::RadioButton, "Enable", kDhcp},
              {IDC_DHCP_DISABLE, K::RadioButton, "*Disable", kDhcp},
              {IDC_IP_ADDRESS, K::IPAddress, nullptr},
              {IDC_SUBNET_MASK, K::IPAddress, nullptr},
              {IDC_GATEWAY, K::IPAddress, nullptr},
              {IDC_DNS, K::IPAddress, nullptr},
              {IDC_DHCPV6_ENABLE, K::RadioButton, "Enable", kDhcpv6},
              {IDC_DHCPV6_DISABLE, K::RadioButton, "*Disable", kDhcpv6},
              {IDC_IPV6_ADDRESS, K::UpperEdit, nullptr},
              {IDC_IPV6_PREFIX, K::DigitsEdit, nullptr},
              {IDC_IPV6_GATEWAY, K::UpperEdit, nullptr},
              {IDC_IPV6_DNS, K::UpperEdit, nullptr},
              {IDC_HTTP_ENABLE, K::RadioButton, "Enable", kHttp},
              {IDC_HTTP_DISABLE, K::RadioButton, "Disable", kHttp},
              {IDC_TELNET_ENABLE, K::RadioButton, "Enable", kTelnet},
              {IDC_TELNET_DISABLE, K::RadioButton, "Disable", kTelnet},
              {IDC_HTTP_PORT, K::Edit, nullptr},
              {IDC_TELNET_PORT, K::Edit, nullptr},
              {IDC_RESET_DEFAULT, K::PushButton, "Reset to &Default"},
              {IDC_SNMPV3, K::PushButton, "&SNMPv3..."},
              {IDC_CFG_OK, K::DefPushButton, "&OK"},
              {IDC_CFG_CANCEL, K::PushButton, "&Cancel"},
          }};
}

// The manager and read-only labels are absent because their wording changes at run time, which
// needs an id. The pointers are to string literals, so they outlive the returned vector.
std::vector<const char*> ConfigurationStaticTexts() {
  // The asterisk refers to the note in this list; radio texts in the template, such as "*SNTP",
  // use the same mark.
  return {
      "System Identification", "Date/Time", "User Limitation", "IPv4", "IPv6", "System Configuration",
      "*  Fields marked with an asterisk indicate recommended settings and inputs.",
      "*Host Name(NetBIOS):", "System Contactor:", "System Location:", "Time Zone:",
      "*1st Time Server Name or IP:", "2nd Time Server Name or IP:", "Set Current Time:", "Date", "(MM/DD/YYYY)",
      "Time", "(hh:mm:ss)", "Administrator:", "BOOTP/DHCP Client:", "*IP Address:", "*Subnet Mask:", "Gateway IP:",
      "DNS IP:", "DHCPv6 Client:", "*Prefix Length:", "HTTP Server:", "Telnet Server:", "HTTP Server Port:",
      "Telnet Server Port:",
  };
}

}  // namespace corvane
