#include "app/Templates.h"

#include "settings/SNMPv3Template.h"
#include "settings/ConfigurationTemplate.h"
#include "settings/ConfigureAllTemplate.h"
#include "upgrade/UpgradeTemplates.h"

namespace corvane {

std::vector<DialogTemplate> CorvaneTemplates() {
  using K = ControlKind;
  using enum MainWindowIds::Id;
  using enum InputDlgIds::Id;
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
      {IDD_INPUT,
       "IP & Account",
       {
           {IDC_INPUT_ADDRESS, K::IPAddress, nullptr},
           {IDC_INPUT_ACCOUNT, K::Edit, nullptr},
           {IDC_INPUT_PASSWORD, K::PasswordEdit, nullptr},
           {IDC_INPUT_HINT, K::Static, "Default: lilacfox"},
           {IDOK, K::DefPushButton, "OK"},
       }},
      {IDD_ABOUTBOX,
       "About Corvane",
       {
           {IDOK, K::DefPushButton, "OK"},
       }},
      SNMPv3Template(),
      ConfigurationTemplate(),
      UpgradeTemplate(),
      ProgressTemplate(),
      UpgradeAllTemplate(),
      ConfigureAllTemplate(),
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
      return {"SNMP Device Address", "IP Address:", "Account:", "Password:", "Administrator Account",
              "Default: admin"};
    case IDD_CONFIGURATION:
      return ConfigurationStaticTexts();
    case IDD_ABOUTBOX:
      return {"Corvane", "Finds, configures and upgrades the network cards of power equipment on a LAN."};
    case IDD_SNMPV3:
      return SNMPv3StaticTexts();
    case IDD_UPGRADE:
    case IDD_UPGRADE_ALL:
      return UpgradeStaticTexts(templateId);
    case IDD_CONFIGURE_ALL:
      return ConfigureAllStaticTexts();
    default:
      return {};
  }
}

}  // namespace corvane
