// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ConfigurationDlg.h"

#include "dialogs/RefusalBox.h"

namespace corvane {

namespace {

using Id = ConfigurationIds::Id;
using enum ConfigurationIds::Id;

// Each entry's control, by the field it holds; the rest of the form is
// radio pairs and the zone list, handled one by one below.
constexpr std::pair<const char*, Id> kEntryControls[] = {
    {"webPort", IDC_HTTP_PORT}, {"telnetPort", IDC_TELNET_PORT}, {"ipv6PrefixLength", IDC_IPV6_PREFIX}};

// The order of the ids carries the meaning: choice 0 is the first button and 1 the second, so a
// timeMode of 1 checks IDC_MANUAL. Swapping the two would invert the setting and still compile.
struct Pair {
  RadioChoice ConfigurationForm::*choice;
  Id first, second;
};
constexpr Pair kPairs[] = {
    {&ConfigurationForm::dhcp, IDC_DHCP_ENABLE, IDC_DHCP_DISABLE},
    {&ConfigurationForm::web, IDC_HTTP_ENABLE, IDC_HTTP_DISABLE},
    {&ConfigurationForm::telnet, IDC_TELNET_ENABLE, IDC_TELNET_DISABLE},
    {&ConfigurationForm::timeMode, IDC_SNTP, IDC_MANUAL},
    {&ConfigurationForm::dhcpv6, IDC_DHCPV6_ENABLE, IDC_DHCPV6_DISABLE},
};
// Indexed in step with ConfigurationForm::userLimits, so entry 1 holds the manager's radios.
constexpr std::pair<Id, Id> kLimitPairs[kUserClasses] = {
    {IDC_ADMIN_LAN, IDC_ADMIN_ANY}, {IDC_MANAGER_LAN, IDC_MANAGER_ANY}, {IDC_READONLY_LAN, IDC_READONLY_ANY}};

// A member left out of kTexts would be neither shown nor read back; Form would return it with its
// default value.
struct Text {
  std::string ConfigurationForm::*text;
  Id id;
};
constexpr Text kTexts[] = {
    {&ConfigurationForm::hostName, IDC_HOST_NAME},       {&ConfigurationForm::systemContact, IDC_CONTACT},
    {&ConfigurationForm::systemLocation, IDC_LOCATION},  {&ConfigurationForm::timeServer1, IDC_TIME_SERVER1},
    {&ConfigurationForm::timeServer2, IDC_TIME_SERVER2}, {&ConfigurationForm::webPort, IDC_HTTP_PORT},
    {&ConfigurationForm::telnetPort, IDC_TELNET_PORT},   {&ConfigurationForm::date, IDC_DATE},
    {&ConfigurationForm::time, IDC_TIME},                {&ConfigurationForm::ipv6Address, IDC_IPV6_ADDRESS},
    {&ConfigurationForm::ipv6PrefixLength, IDC_IPV6_PREFIX}, {&ConfigurationForm::ipv6Gateway, IDC_IPV6_GATEWAY},
    {&ConfigurationForm::ipv6Dns, IDC_IPV6_DNS},
};
constexpr std::pair<std::optional<IPv4Bytes> ConfigurationForm::*, Id> kAddresses[] = {
    {&ConfigurationForm::ipAddress, IDC_IP_ADDRESS},
    {&ConfigurationForm::subnetMask, IDC_SUBNET_MASK},
    {&ConfigurationForm::gatewayAddress, IDC_GATEWAY},
    {&ConfigurationForm::dnsAddress, IDC_DNS},
};

}  // namespace

CConfiguration::CConfiguration(IWindowSystem& ws, CDialog* parent) : CDialogOf(ws, IDD_CONFIGURATION, parent) {}

// record_ points at the caller's object, so it is cleared once the loop ends; OnInitDialog and
// OnOK test it and do nothing without a record.
bool CConfiguration::Edit(DeviceConfig& record, const std::string& version, const std::string& model) {
  record_ = &record;
  version_ = version;
  model_ = model;
  const int code = DoModal();
  record_ = nullptr;
  return code == IDOK;
}

// A choice of -1 unchecks both buttons, and Radio reads that state back as -1, so an undecided
// pair survives the round trip.
void CConfiguration::SetRadio(Id first, Id second, RadioChoice choice) {
  Item(first).SetChecked(choice == 0);
  Item(second).SetChecked(choice == 1);
}

RadioChoice CConfiguration::Radio(Id first, Id second) {
  if (Item(first).IsChecked()) return 0;
  if (Item(second).IsChecked()) return 1;
  return -1;
}

void CConfiguration::Show(const ConfigurationForm& form) {
  for (const Text& t : kTexts) Item(t.id).SetText(form.*t.text);
  for (const Pair& p : kPairs) SetRadio(p.first, p.second, form.*p.choice);
  for (int k = 0; k < kUserClasses; ++k)
    SetRadio(kLimitPairs[k].first, kLimitPairs[k].second, form.userLimits[std::size_t(k)]);
  for (const auto& [entry, id] : kAddresses)
    if (form.*entry) Item(id).SetAddress(*(form.*entry));
    else Item(id).ClearAddress();
  auto& zones = Item(IDC_TIME_ZONE);
  // The list is emptied before filling so that zones are not added twice, and the selection comes
  // last because it is an index into the filled list.
  zones.ResetContent();
  for (const char* zone : kTimeZones) zones.AddString(zone);
  zones.SetCurSel(form.timeZone);
}

ConfigurationForm CConfiguration::Form() {
  ConfigurationForm form;
  for (const Text& t : kTexts) form.*t.text = Item(t.id).Text();
  for (const Pair& p : kPairs) form.*p.choice = Radio(p.first, p.second);
  for (int k = 0; k < kUserClasses; ++k)
    form.userLimits[std::size_t(k)] = Radio(kLimitPairs[k].first, kLimitPairs[k].second);
  for (const auto& [entry, id] : kAddresses) {
    IPv4Bytes bytes{};
    // Only four filled parts make an address. With three typed, the entry stays without a value,
    // just as for a blank control.
    if (Item(id).GetAddress(bytes) == 4) form.*entry = bytes;
  }
  form.timeZone = Item(IDC_TIME_ZONE).CurSel();
  return form;
}

// A refusal whose entry is not in kEntryControls shows its message and leaves the focus alone.
void CConfiguration::Refuse(const Refusal& refusal) {
  ShowRefusal(*this, refusal);
  for (const auto& [entry, id] : kEntryControls)
    if (refusal.entry == entry && View()) View()->SetFocus(id);
}

bool CConfiguration::OnInitDialog() {
  if (!record_) return true;
  const DeviceConfig& c = *record_;
  Show(FormOf(c));
  // The limits bind typing only: a longer text from the card is kept whole.
  for (Id id : {IDC_HOST_NAME, IDC_CONTACT, IDC_LOCATION}) Item(id).SetLimitText(kIdentificationLimit);
  Item(IDC_TIME_SERVER1).SetLimitText(kTimeServer1Limit);
  Item(IDC_TIME_SERVER2).SetLimitText(kTimeServer2Limit);

  // Controls disabled or hidden below keep what Show put in them, and Form reads them like the
  // others, so the card's own values still reach TakeForm.
  const FormOffers offers = OffersFor(c, version_, model_);
  if (!offers.userLimits) {
    for (Id id : {IDC_ADMIN_LAN, IDC_ADMIN_ANY, IDC_MANAGER_LAN, IDC_MANAGER_ANY, IDC_READONLY_LAN, IDC_READONLY_ANY})
      Item(id).Enable(false);
  }
  if (!offers.ipv6) {
    for (Id id : {IDC_DHCPV6_ENABLE, IDC_IPV6_PREFIX, IDC_IPV6_ADDRESS, IDC_IPV6_GATEWAY, IDC_IPV6_DNS})
      Item(id).Enable(false);
  }
  Item(IDC_RESET_DEFAULT).Show(offers.resetToDefault);
  Item(IDC_SNMPV3).Show(offers.snmpv3);
  Item(IDC_MANAGER_LABEL).SetText(offers.managerLabel);
  Item(IDC_READONLY_LABEL).SetText(offers.readOnlyLabel);
  Item(IDC_READONLY_LAN).Show(offers.readOnlyUser);
  Item(IDC_READONLY_ANY).Show(offers.readOnlyUser);

  // A reset asked for in an earlier run must not carry over into this one.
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
  if (const auto refusal = CheckFormIntegers(Form())) {
    resetRequested = false;
    Refuse(*refusal);
    return;
  }
  // The record is untouched here although Edit returns true; the caller tells a reset from a save
  // by resetRequested.
  EndDialog(IDOK);
}

void CConfiguration::OnOK() {
  if (!record_) return;
  const Checked<DeviceConfig> taken = TakeForm(*record_, Form());
  if (const auto* refusal = std::get_if<Refusal>(&taken)) return Refuse(*refusal);
  // Refers into taken, which holds the edited copy, so checkRequest sees the new values while the
  // record still has the old ones.
  const DeviceConfig& c = std::get<DeviceConfig>(taken);
  if (checkRequest)
    if (const auto refusal = checkRequest(c)) return Refuse(*refusal);
  *record_ = c;
  resetRequested = false;
  EndDialog(IDOK);
}

}  // namespace corvane
