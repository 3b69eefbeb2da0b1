// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SharedSettingsDlg.h"

#include "dialogs/RefusalBox.h"
#include "dialogs/UpgradeAllDlg.h"

namespace corvane {

namespace {

using Id = SharedSettingsIds::Id;
using enum SharedSettingsIds::Id;
using S = SharedSetting;

// Each setting's box and the controls of its value.
struct Row {
  SharedSetting setting;
  Id box;
  // A radio choice has two controls and the user limits have six; all of a setting's controls are
  // enabled or disabled together.
  std::vector<Id> values;
};
// Show, EnableValues, Entries and OnCommand all walk this table, so a setting left out of it would
// have a box that is neither filled, read nor acted on.
const Row kRows[] = {
    {S::Contact, IDC_SS_GIVE_CONTACT, {IDC_SS_CONTACT}},
    {S::Location, IDC_SS_GIVE_LOCATION, {IDC_SS_LOCATION}},
    {S::TimeMode, IDC_SS_GIVE_TIME_MODE, {IDC_SS_SNTP, IDC_SS_MANUAL}},
    {S::TimeZone, IDC_SS_GIVE_TIME_ZONE, {IDC_SS_TIME_ZONE}},
    {S::TimeServer1, IDC_SS_GIVE_SERVER1, {IDC_SS_SERVER1}},
    {S::TimeServer2, IDC_SS_GIVE_SERVER2, {IDC_SS_SERVER2}},
    {S::Web, IDC_SS_GIVE_WEB, {IDC_SS_WEB_ENABLE, IDC_SS_WEB_DISABLE}},
    {S::WebPort, IDC_SS_GIVE_WEB_PORT, {IDC_SS_WEB_PORT}},
    {S::Telnet, IDC_SS_GIVE_TELNET, {IDC_SS_TELNET_ENABLE, IDC_SS_TELNET_DISABLE}},
    {S::TelnetPort, IDC_SS_GIVE_TELNET_PORT, {IDC_SS_TELNET_PORT}},
    {S::UserLimits,
     IDC_SS_GIVE_LIMITS,
     {IDC_SS_ADMIN_LAN, IDC_SS_ADMIN_ANY, IDC_SS_MANAGER_LAN, IDC_SS_MANAGER_ANY, IDC_SS_READONLY_LAN,
      IDC_SS_READONLY_ANY}},
    {S::Gateway, IDC_SS_GIVE_GATEWAY, {IDC_SS_GATEWAY}},
    {S::Dns, IDC_SS_GIVE_DNS, {IDC_SS_DNS}},
};

// Ties a form field to its edit control through a member pointer, so that Show and Entries use the
// same pairing and a new text field needs only one more entry.
struct Text {
  std::string ConfigurationForm::*text;
  Id id;
  int limit;  // as the Configuration dialog's fields
};
constexpr Text kTexts[] = {
    {&ConfigurationForm::systemContact, IDC_SS_CONTACT, kIdentificationLimit},
    {&ConfigurationForm::systemLocation, IDC_SS_LOCATION, kIdentificationLimit},
    {&ConfigurationForm::timeServer1, IDC_SS_SERVER1, kTimeServer1Limit},
    {&ConfigurationForm::timeServer2, IDC_SS_SERVER2, kTimeServer2Limit},
    {&ConfigurationForm::webPort, IDC_SS_WEB_PORT, 0},
    {&ConfigurationForm::telnetPort, IDC_SS_TELNET_PORT, 0},
};

// Two radio buttons for one form field: 0 stands for the first button, 1 for the second and -1 for
// neither.
struct Pair {
  RadioChoice ConfigurationForm::*choice;
  Id first, second;
};
constexpr Pair kPairs[] = {
    {&ConfigurationForm::timeMode, IDC_SS_SNTP, IDC_SS_MANUAL},
    {&ConfigurationForm::web, IDC_SS_WEB_ENABLE, IDC_SS_WEB_DISABLE},
    {&ConfigurationForm::telnet, IDC_SS_TELNET_ENABLE, IDC_SS_TELNET_DISABLE},
};
// The position here is also the index into userLimits, so reordering these pairs would give one
// user class the limit of another.
constexpr std::pair<Id, Id> kLimitPairs[kUserClasses] = {
    {IDC_SS_ADMIN_LAN, IDC_SS_ADMIN_ANY}, {IDC_SS_MANAGER_LAN, IDC_SS_MANAGER_ANY},
    {IDC_SS_READONLY_LAN, IDC_SS_READONLY_ANY}};
constexpr std::pair<std::optional<IPv4Bytes> ConfigurationForm::*, Id> kAddresses[] = {
    {&ConfigurationForm::gatewayAddress, IDC_SS_GATEWAY}, {&ConfigurationForm::dnsAddress, IDC_SS_DNS}};
// Maps the entry name in a refusal to the control that gets the focus. A refusal whose entry is
// not listed shows its message and leaves the focus alone.
constexpr std::pair<const char*, Id> kEntryControls[] = {{"webPort", IDC_SS_WEB_PORT},
                                                         {"telnetPort", IDC_SS_TELNET_PORT}};

}  // namespace

CSharedSettings::CSharedSettings(IWindowSystem& ws, CDialog* parent) : CDialogOf(ws, IDD_SHARED_SETTINGS, parent) {}

bool CSharedSettings::OnInitDialog() {
  const bool check = mode == Mode::Check;
  SetWindowText(check ? kCheckSettingsTitle : kApplySettingsTitle);
  Item(IDC_SS_NOTE).SetText(check ? kCheckSettingsNote : kApplySettingsNote);
  Item(IDC_SS_OK).SetText(check ? "Chec&k" : "&Apply");
  for (const Text& t : kTexts) Item(t.id).SetLimitText(t.limit);
  auto& zones = Item(IDC_SS_TIME_ZONE);
  zones.ResetContent();
  for (const char* zone : kTimeZones) zones.AddString(zone);
  // Comes after the zone list is filled, because Show selects the time zone by its index in that
  // list.
  Show(settings);
  Item(IDC_SS_ACCOUNT).SetText(batchAccount);
  Item(IDC_SS_PASSWORD).SetText(batchPassword);
  Item(IDC_SS_ACCOUNT).SetLimitText(int(kMaxBatchCredential));
  Item(IDC_SS_PASSWORD).SetLimitText(int(kMaxBatchCredential));
  if (View()) View()->SetFocus(IDC_SS_GIVE_CONTACT);
  return true;
}

void CSharedSettings::Show(const SharedSettings& s) {
  for (const Row& r : kRows) Item(r.box).SetChecked(s.Gives(r.setting));
  const ConfigurationForm& v = s.values;
  for (const Text& t : kTexts) Item(t.id).SetText(v.*t.text);
  for (const Pair& p : kPairs) {
    // A choice of -1 matches neither test and clears both buttons, so an undecided value does not
    // look like the first option.
    Item(p.first).SetChecked(v.*p.choice == 0);
    Item(p.second).SetChecked(v.*p.choice == 1);
  }
  for (int k = 0; k < kUserClasses; ++k) {
    Item(kLimitPairs[k].first).SetChecked(v.userLimits[std::size_t(k)] == 0);
    Item(kLimitPairs[k].second).SetChecked(v.userLimits[std::size_t(k)] == 1);
  }
  for (const auto& [entry, id] : kAddresses)
    if (v.*entry) Item(id).SetAddress(*(v.*entry));
    else Item(id).ClearAddress();
  Item(IDC_SS_TIME_ZONE).SetCurSel(v.timeZone);
  // Depends on the boxes set at the top of this method. With the Telnet box clear, for instance,
  // both Telnet buttons are disabled but still show their value.
  EnableValues();
}

void CSharedSettings::EnableValues() {
  for (const Row& r : kRows) {
    const bool on = Item(r.box).IsChecked();
    for (Id id : r.values) Item(id).Enable(on);
  }
}

// Builds a fresh result from the controls, without touching the settings member. Values are read
// whether or not their box is ticked, so text under a cleared box is kept for the next opening;
// what Give records tells which settings count.
SharedSettings CSharedSettings::Entries() {
  SharedSettings s;
  for (const Row& r : kRows) s.Give(r.setting, Item(r.box).IsChecked());
  ConfigurationForm& v = s.values;
  for (const Text& t : kTexts) v.*t.text = Item(t.id).Text();
  const auto radio = [&](Id first, Id second) -> RadioChoice {
    if (Item(first).IsChecked()) return 0;
    if (Item(second).IsChecked()) return 1;
    return -1;
  };
  for (const Pair& p : kPairs) v.*p.choice = radio(p.first, p.second);
  for (int k = 0; k < kUserClasses; ++k)
    v.userLimits[std::size_t(k)] = radio(kLimitPairs[k].first, kLimitPairs[k].second);
  for (const auto& [entry, id] : kAddresses) {
    IPv4Bytes bytes{};
    // An address with fewer than four filled parts is dropped, and the entry keeps the default of
    // the fresh result.
    if (Item(id).GetAddress(bytes) == 4) v.*entry = bytes;
  }
  v.timeZone = Item(IDC_SS_TIME_ZONE).CurSel();
  return s;
}

void CSharedSettings::OnCommand(int id) {
  // A click on a setting's box only refreshes which values take input; other commands go on to the
  // base class.
  for (const Row& r : kRows)
    if (r.box == id) return EnableValues();
  CDialog::OnCommand(id);
}

void CSharedSettings::OnOK() {
  const SharedSettings entries = Entries();
  // The check runs on a local copy, so a refusal leaves the dialog open and the settings, account
  // and password members as they were.
  if (const auto refusal = CheckSharedSettings(entries)) {
    ShowRefusal(*this, *refusal);
    for (const auto& [entry, control] : kEntryControls)
      if (refusal->entry == entry && View()) View()->SetFocus(control);
    return;
  }
  settings = entries;
  // The field's limit binds typing only, so a longer text that OnInitDialog put there is cut to
  // the maximum here.
  batchAccount = Item(IDC_SS_ACCOUNT).Text().substr(0, kMaxBatchCredential);
  batchPassword = Item(IDC_SS_PASSWORD).Text().substr(0, kMaxBatchCredential);
  EndDialog(IDOK);
}

}  // namespace corvane
