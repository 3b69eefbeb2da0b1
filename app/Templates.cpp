// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Templates.h"

#include "dialogs/AboutTemplate.h"
#include "dialogs/InputTemplate.h"
#include "dialogs/SNMPv3Template.h"
#include "dialogs/ConfigurationTemplate.h"
#include "dialogs/ConfigureAllTemplate.h"
#include "dialogs/FleetTemplates.h"
#include "dialogs/UpgradeTemplates.h"

namespace corvane {

std::vector<DialogTemplate> CorvaneTemplates() {
  using K = ControlKind;
  using enum MainWindowIds::Id;
  return {
      {IDD_CORVANE_DIALOG,
       kWindowTitle,
       {
           {IDC_DISCOVER, K::DefPushButton, "&Discover"},
           {IDC_CONFIGURATION, K::PushButton, "&Configuration..."},
           {IDC_UPGRADE, K::PushButton, "&Upgrade..."},
           {IDC_ADD, K::PushButton, "&Add..."},
           {IDC_MODIFY, K::PushButton, "&Modify..."},
           {IDC_REMOVE, K::PushButton, "&Remove"},
           {IDC_LIST, K::ListView, nullptr},
           {IDC_DEVICE_GROUP, K::GroupBox, "Device List"},
           {IDC_LOCAL_ADDRESS, K::ComboList, nullptr},
           {IDC_SUBNET, K::Edit, nullptr},
           {IDC_MASK, K::Edit, nullptr},
           {IDC_BATCH_UPGRADE, K::PushButton, "&Batch Upgrade..."},
           {IDC_SELECT_ALL, K::PushButton, "Select &All"},
           {IDC_DESELECT_ALL, K::PushButton, "Deselec&t All"},
           {IDC_BATCH_CONFIGURATION, K::PushButton, "B&atch Configuration..."},
       }},
      InputTemplate(),
      AboutTemplate(),
      SNMPv3Template(),
      ConfigurationTemplate(),
      UpgradeTemplate(),
      ProgressTemplate(),
      UpgradeAllTemplate(),
      ConfigureAllTemplate(),
      UpgradeCheckedTemplate(),
      SharedSettingsTemplate(),
      FleetProgressTemplate(),
  };
}

std::vector<const char*> StaticTexts(int templateId) {
  switch (templateId) {
    case IDD_CORVANE_DIALOG:
      return {
          "LAN",
          "Subnet:",
          "IPv4 Mask / IPv6 Prefix length:",
          "Add a new SNMP device to the list",
          "Set the account and password for the selected device.",
          "Remove the selected device from the Device List.",
          "Press the \"Discover\" button to search for all of the SNMP devices in the LAN.",
          "For Configuration and Upgrade, the Account and Password for each device must first be entered. "
          "Click on a line item then press the \u201cModify\u201d button; repeat for each device required.",
          "Use \"Configuration\" to set basic network parameters, such as IP Address, server ports, date/time, "
          "enable or disable services, etc.",
          "Use \"Upgrade\" to upload a firmware file, then transmit it to a single selected device.",
          "To update the firmware of multiple devices, select their checkboxes in the Device List then press "
          "the \"Batch Upgrade\" button.",
          "To configure multiple devices, select their checkboxes in the Device List then press the \"Batch "
          "Configuration\" button.",
      };
    case IDD_INPUT:
      return InputStaticTexts();
    case IDD_CONFIGURATION:
      return ConfigurationStaticTexts();
    case IDD_ABOUTBOX:
      return AboutStaticTexts();
    case IDD_SNMPV3:
      return SNMPv3StaticTexts();
    case IDD_UPGRADE:
    case IDD_UPGRADE_ALL:
      return UpgradeStaticTexts(templateId);
    case IDD_CONFIGURE_ALL:
      return ConfigureAllStaticTexts();
    case IDD_UPGRADE_CHECKED:
    case IDD_SHARED_SETTINGS:
    case IDD_FLEET_PROGRESS:
      return FleetStaticTexts(templateId);
    default:
      return {};
  }
}

}  // namespace corvane
