// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog 131, "Configuration": its control identifiers, its template as the
// logic knows it, and the texts it shows.
#include <array>
#include <vector>

#include "window/Dialog.h"

namespace corvane {

inline constexpr int IDD_CONFIGURATION = 131;

struct ConfigurationIds {
  enum Id : int {
    IDC_CFG_OK = IDOK,
    IDC_CFG_CANCEL = IDCANCEL,
    IDC_RESET_DEFAULT = 3,
    IDC_SNMPV3 = 4,
    IDC_CONTACT = 1012,
    IDC_HOST_NAME = 1013,
    IDC_LOCATION = 1014,
    IDC_TIME_SERVER1 = 1015,
    IDC_SUBNET_MASK = 1016,
    IDC_GATEWAY = 1017,
    IDC_DNS = 1018,
    IDC_DHCP_ENABLE = 1019,
    IDC_DHCP_DISABLE = 1020,
    IDC_HTTP_ENABLE = 1021,
    IDC_HTTP_DISABLE = 1022,
    IDC_TELNET_ENABLE = 1023,
    IDC_TELNET_DISABLE = 1024,
    IDC_HTTP_PORT = 1025,
    IDC_TELNET_PORT = 1026,
    IDC_SNTP = 1027,
    IDC_MANUAL = 1028,
    IDC_IP_ADDRESS = 1029,
    IDC_TIME_SERVER2 = 1030,
    IDC_DATE = 1031,
    IDC_TIME = 1032,
    IDC_ADMIN_LAN = 1033,
    IDC_ADMIN_ANY = 1034,
    IDC_MANAGER_LAN = 1035,
    IDC_TIME_ZONE = 1036,
    IDC_MANAGER_ANY = 1037,
    IDC_READONLY_LAN = 1038,
    IDC_READONLY_ANY = 1039,
    IDC_READONLY_LABEL = 1041,
    IDC_MANAGER_LABEL = 1042,
    IDC_DHCPV6_ENABLE = 1059,
    IDC_DHCPV6_DISABLE = 1060,
    IDC_IPV6_PREFIX = 1068,
    IDC_IPV6_ADDRESS = 1069,
    IDC_IPV6_GATEWAY = 1070,
    IDC_IPV6_DNS = 1071,
  };
};



DialogTemplate ConfigurationTemplate();
// Texts without a control number that the template shows.
std::vector<const char*> ConfigurationStaticTexts();

}  // namespace corvane
