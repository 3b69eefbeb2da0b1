#include "dialogs/ConfigurationDlg.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <tuple>

namespace corvane {

namespace {

constexpr int kIdentificationLimit = 16;
constexpr int kTimeServer1Limit = 51;
constexpr int kTimeServer2Limit = 52;

std::string Format(const char* format, int a, int b, int c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

std::string IPv6Text(const IPv6Bytes& bytes) {
  std::string s;
  FormatIPv6(bytes, s);
  return s;
}

// A class of users is "Allow Any" when either of its two bits is set.
int LimitValue(std::int32_t limits, int shift) { return (limits >> shift) & 3 ? 1 : 0; }

// The date or time text read as three numbers: a part that is missing (no
// separator before it) or holds no digits is nothing.
struct ThreeParts {
  std::optional<long> part[3];
};

ThreeParts SplitParts(std::string_view text, char separator) {
  ThreeParts out;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      const auto sep = text.find(separator);
      if (sep == std::string_view::npos) break;
      text = text.substr(sep + 1);
    }
    // Leading blanks, one sign, then digits up to the first other character.
    std::size_t k = 0;
    while (k < text.size() && text[k] == ' ') ++k;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    if (k >= text.size() || text[k] < '0' || text[k] > '9') continue;
    long v = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
      if (v < 1000000000L) v = v * 10 + (text[k] - '0');  // far out of every range already
      ++k;
    }
    out.part[i] = negative ? -v : v;
  }
  return out;
}

}  // namespace

CConfiguration::CConfiguration(IWindowSystem& ws, CDialog* parent) : CDialogOf(ws, IDD_CONFIGURATION, parent) {}

bool CConfiguration::Edit(DeviceConfig& record, const std::string& version, const std::string& model) {
  record_ = &record;
  version_ = version;
  model_ = model;
  const int code = DoModal();
  record_ = nullptr;
  return code == IDOK;
}

void CConfiguration::SetRadio(Id first, Id second, int value) {
  Item(first).SetChecked(value == 0);
  Item(second).SetChecked(value == 1);
}

int CConfiguration::Radio(Id first, Id second) {
  if (Item(first).IsChecked()) return 0;
  if (Item(second).IsChecked()) return 1;
  return -1;
}

bool CConfiguration::OnInitDialog() {
  if (!record_) return true;
  const DeviceConfig& c = *record_;
  Item(IDC_HOST_NAME).SetText(c.hostName);
  Item(IDC_CONTACT).SetText(c.systemContact);
  Item(IDC_LOCATION).SetText(c.systemLocation);
  for (Id id : {IDC_HOST_NAME, IDC_CONTACT, IDC_LOCATION}) Item(id).SetLimitText(kIdentificationLimit);
  SetRadio(IDC_DHCP_ENABLE, IDC_DHCP_DISABLE, 1 - c.dhcpClient);
  SetRadio(IDC_HTTP_ENABLE, IDC_HTTP_DISABLE, 1 - c.webEnabled);
  SetRadio(IDC_TELNET_ENABLE, IDC_TELNET_DISABLE, 1 - c.telnetEnabled);
  SetRadio(IDC_SNTP, IDC_MANUAL, c.timeMode);
  Item(IDC_HTTP_PORT).SetText(std::to_string(c.webPort));
  Item(IDC_TELNET_PORT).SetText(std::to_string(c.telnetPort));
  // A longer name read from the card is shown and sent back whole; the
  // limits bind typing only.
  Item(IDC_TIME_SERVER1).SetText(c.timeServer1);
  Item(IDC_TIME_SERVER2).SetText(c.timeServer2);
  Item(IDC_TIME_SERVER1).SetLimitText(kTimeServer1Limit);
  Item(IDC_TIME_SERVER2).SetLimitText(kTimeServer2Limit);
  const int limits = c.hasUserLimits ? c.userLimits : 0;
  SetRadio(IDC_ADMIN_LAN, IDC_ADMIN_ANY, LimitValue(limits, 0));
  SetRadio(IDC_MANAGER_LAN, IDC_MANAGER_ANY, LimitValue(limits, 2));
  SetRadio(IDC_READONLY_LAN, IDC_READONLY_ANY, LimitValue(limits, 4));
  Item(IDC_DATE).SetText(Format("%02d/%02d/%04d", c.month, c.day, c.year));
  Item(IDC_TIME).SetText(Format("%02d:%02d:%02d", c.hour, c.minute, c.second));
  Item(IDC_IPV6_ADDRESS).SetText(IPv6Text(c.ipv6Address));
  Item(IDC_IPV6_GATEWAY).SetText(IPv6Text(c.ipv6Gateway));
  Item(IDC_IPV6_DNS).SetText(IPv6Text(c.ipv6Dns));
  Item(IDC_IPV6_PREFIX).SetText(std::to_string(c.ipv6PrefixLength));
  SetRadio(IDC_DHCPV6_ENABLE, IDC_DHCPV6_DISABLE, 1 - c.dhcpv6Client);

  Item(IDC_IP_ADDRESS).SetAddress(c.ipAddress);
  Item(IDC_SUBNET_MASK).SetAddress(c.subnetMask);
  Item(IDC_GATEWAY).SetAddress(c.gatewayAddress);
  Item(IDC_DNS).SetAddress(c.dnsAddress);

  auto& zones = Item(IDC_TIME_ZONE);
  zones.ResetContent();
  for (const char* zone : kTimeZones) zones.AddString(zone);
  zones.SetCurSel(c.timeZone < kTimeZoneCount ? c.timeZone : -1);

  if (!c.hasUserLimits) {
    for (Id id : {IDC_ADMIN_LAN, IDC_ADMIN_ANY, IDC_MANAGER_LAN, IDC_MANAGER_ANY, IDC_READONLY_LAN, IDC_READONLY_ANY})
      Item(id).Enable(false);
  }
  if (!c.hasIPv6) {
    for (Id id : {IDC_DHCPV6_ENABLE, IDC_IPV6_PREFIX, IDC_IPV6_ADDRESS, IDC_IPV6_GATEWAY, IDC_IPV6_DNS})
      Item(id).Enable(false);
  }

  const double version = ReadVersion(version_);
  const bool projector = model_ == "Projector";
  Item(IDC_RESET_DEFAULT).Show(version >= 1.12 || projector);
  Item(IDC_SNMPV3).Show(version >= 2.0);
  Item(IDC_MANAGER_LABEL).SetText(projector ? kGeneralUserLabel : kDeviceManagerLabel);
  Item(IDC_READONLY_LABEL).SetText(projector ? "" : kReadOnlyUserLabel);
  Item(IDC_READONLY_LAN).Show(!projector);
  Item(IDC_READONLY_ANY).Show(!projector);

  resetRequested = false;
  if (View()) View()->SetFocus(IDC_HOST_NAME);
  return true;
}

void CConfiguration::OnCommand(int id) {
  switch (id) {
    case IDC_RESET_DEFAULT:
      ResetToDefault();
      break;
    case IDC_SNMPV3:
      if (onSnmp) onSnmp();
      break;
    default:
      CDialog::OnCommand(id);
  }
}

void CConfiguration::ResetToDefault() {
  if (MessageBox(kResetConfirm, "Warning", MbIcon::Warning, MbButtons::YesNo) != IDYES) return;
  resetRequested = true;
  // The plain OK path without its checks: only the data exchange, which
  // refuses a field that holds no integer. A refusal takes the request back,
  // or a later plain OK would reset the card instead of saving.
  int value = 0;
  for (Id id : {IDC_HTTP_PORT, IDC_TELNET_PORT, IDC_IPV6_PREFIX}) {
    if (!GetInt(id, value)) {
      resetRequested = false;
      return;
    }
  }
  EndDialog(IDOK);
}

void CConfiguration::OnOK() {
  if (!record_) return;
  DeviceConfig c = *record_;
  if (!Store(c)) return;
  if (checkRequest && checkRequest(c) == BuildResult::TooLong) {
    MessageBox(kTooLongToSend, "Warning", MbIcon::Warning);
    return;
  }
  *record_ = c;
  resetRequested = false;
  EndDialog(IDOK);
}

void CConfiguration::Error(const char* text) { MessageBox(text, "Error", MbIcon::Warning); }

bool CConfiguration::Store(DeviceConfig& c) {
  // Every IPv4 address complete, whatever the DHCP setting.
  const struct {
    Id id;
    IPv4Bytes* field;
    const char* message;
  } addresses[] = {
      {IDC_IP_ADDRESS, &c.ipAddress, "Fields of IP Address can't be empty!"},
      {IDC_SUBNET_MASK, &c.subnetMask, "Fields of Subnet Mask can't be empty!"},
      {IDC_GATEWAY, &c.gatewayAddress, "Fields of Gateway IP can't be empty!"},
      {IDC_DNS, &c.dnsAddress, "Fields of DNS IP can't be empty!"},
  };
  for (const auto& a : addresses) {
    if (Item(a.id).GetAddress(*a.field) != 4) {
      MessageBox(a.message, "Warning", MbIcon::Warning);
      return false;
    }
  }
  const struct {
    Id id;
    std::int32_t* field;
    const char* message;
  } ports[] = {
      {IDC_HTTP_PORT, &c.webPort, "The value of HTTP Port is out of the limitation!"},
      {IDC_TELNET_PORT, &c.telnetPort, "The value of Telnet Port is out of the limitation!"},
  };
  for (const auto& p : ports) {
    int value = 0;
    if (!GetInt(p.id, value)) return false;
    if (value < 1 || value > 65535) {
      MessageBox(p.message, "Warning", MbIcon::Warning);
      return false;
    }
    *p.field = value;
  }
  // A zone outside the list stays the card's own.
  if (const int zone = Item(IDC_TIME_ZONE).CurSel(); zone >= 0) c.timeZone = std::uint8_t(zone);

  int prefix = 0;
  if (!GetInt(IDC_IPV6_PREFIX, prefix)) return false;

  // A radio group without a selection keeps the card's own value.
  if (const int v = Radio(IDC_TELNET_ENABLE, IDC_TELNET_DISABLE); v >= 0) c.telnetEnabled = std::uint8_t(1 - v);
  if (const int v = Radio(IDC_HTTP_ENABLE, IDC_HTTP_DISABLE); v >= 0) c.webEnabled = std::uint8_t(1 - v);
  std::int32_t limits = 0;
  for (auto [lan, any, shift] : {std::tuple{IDC_ADMIN_LAN, IDC_ADMIN_ANY, 0},
                                 {IDC_MANAGER_LAN, IDC_MANAGER_ANY, 2}, {IDC_READONLY_LAN, IDC_READONLY_ANY, 4}}) {
    const int v = Radio(lan, any);
    limits |= (v >= 0 ? v : (c.userLimits >> shift) & 3) << shift;
  }
  c.userLimits = limits;
  if (const int v = Radio(IDC_DHCP_ENABLE, IDC_DHCP_DISABLE); v >= 0) c.dhcpClient = std::uint8_t(1 - v);
  c.hostName = Item(IDC_HOST_NAME).Text();
  c.systemContact = Item(IDC_CONTACT).Text();
  c.systemLocation = Item(IDC_LOCATION).Text();
  if (const int v = Radio(IDC_SNTP, IDC_MANUAL); v >= 0) c.timeMode = std::uint8_t(v);
  c.timeServer1 = Item(IDC_TIME_SERVER1).Text();
  c.timeServer2 = Item(IDC_TIME_SERVER2).Text();
  if (const int v = Radio(IDC_DHCPV6_ENABLE, IDC_DHCPV6_DISABLE); v >= 0) c.dhcpv6Client = std::uint8_t(1 - v);

  if (!StoreDateTime(c)) return false;
  if (c.dhcpv6Client == 0 && c.hasIPv6) {
    if (!StoreIPv6(c)) return false;
    c.ipv6PrefixLength = std::uint8_t(prefix);
  }
  return true;
}

bool CConfiguration::StoreDateTime(DeviceConfig& c) {
  const ThreeParts date = SplitParts(Item(IDC_DATE).Text(), '/');
  const ThreeParts time = SplitParts(Item(IDC_TIME).Text(), ':');
  const struct {
    const std::optional<long>& value;
    long low, high;
    std::int32_t* field;
    const char* message;
  } checks[] = {
      {date.part[0], 1, 12, &c.month, "The filed of month should between 1~12!"},
      {date.part[1], 1, 31, &c.day, "The filed of day should between 1~31!"},
      {date.part[2], 2000, 2147483647L, &c.year, "The filed of year should >= 2000!"},
      {time.part[0], 0, 23, &c.hour, "The filed of hour should between 0~23!"},
      {time.part[1], 0, 59, &c.minute, "The filed of minute should between 0~59!"},
      {time.part[2], 0, 59, &c.second, "The filed of second should between 0~59!"},
  };
  for (const auto& k : checks) {
    if (!k.value || *k.value < k.low || *k.value > k.high) {
      Error(k.message);
      return false;
    }
    *k.field = std::int32_t(*k.value);
  }
  return true;
}

bool CConfiguration::StoreIPv6(DeviceConfig& c) {
  const struct {
    Id id;
    IPv6Bytes* field;
    const char* message;
  } texts[] = {
      {IDC_IPV6_ADDRESS, &c.ipv6Address, "The format of IPv6 \"IP Address\" is not correct!\nPlease check it again.\n\n"
       "If you ar using Windows XP, please install ipv6 from DOS prompt by typing \"ipv6 install\"."},
      {IDC_IPV6_GATEWAY, &c.ipv6Gateway, "The format of IPv6 \"Gateway IP\" is not correct!\nPlease check it again.\n\n"
       "If you ar using Windows XP, please install ipv6 from DOS prompt by typing \"ipv6 install\"."},
      {IDC_IPV6_DNS, &c.ipv6Dns, "The format of IPv6 \"DNS IP\" is not correct!\nPlease check it again.\n\n"
       "If you ar using Windows XP, please install ipv6 from DOS prompt by typing \"ipv6 install\"."},
  };
  for (const auto& t : texts) {
    if (!ParseIPv6(Item(t.id).Text(), *t.field)) {
      Error(t.message);
      return false;
    }
  }
  return true;
}

}  // namespace corvane
