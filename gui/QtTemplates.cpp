// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/QtTemplates.h"

#include <QDialog>

#include "app/Templates.h"
#include "dialogs/ConfigurationTemplate.h"
#include "dialogs/ConfigureAllTemplate.h"
#include "dialogs/FleetTemplates.h"
#include "dialogs/SNMPv3Template.h"
#include "ui_AboutDlg.h"
#include "ui_ConfigurationDlg.h"
#include "ui_ConfigureAllDlg.h"
#include "ui_CorvaneDlg.h"
#include "ui_FleetProgressDlg.h"
#include "ui_InputDlg.h"
#include "ui_ProgressDlg.h"
#include "ui_SNMPv3Dlg.h"
#include "ui_SharedSettingsDlg.h"
#include "ui_UpgradeAllDlg.h"
#include "ui_UpgradeCheckedDlg.h"
#include "ui_UpgradeDlg.h"
#include "dialogs/UpgradeTemplates.h"

namespace corvane {

namespace {

// Turns a template number into the widgets of a dialog. BuildTemplate goes through the constant
// table kTemplates and calls the function stored beside the matching number, which is Build
// instantiated for one generated form class. The caller creates the dialog and keeps it whatever
// the result.
template <class Form>
void Build(QDialog* dialog) {
  // The form only holds pointers, so it may go when this call ends: the widgets that setupUi
  // creates are owned through the dialog.
  Form form;
  form.setupUi(dialog);
}

struct Registered {
  int templateId;
  void (*build)(QDialog*);
};

// One line per dialog. gui/ui/<Name>.ui becomes Ui::<Name> in "ui_<Name>.h";
// a new dialog is its .ui file, that include above and one line here, e.g.
//   {IDD_CONFIGURATION, Build<Ui::Configuration>},
constexpr Registered kTemplates[] = {
    {IDD_ABOUTBOX, Build<Ui::AboutDlg>},
    {IDD_CORVANE_DIALOG, Build<Ui::CorvaneDlg>},
    {IDD_INPUT, Build<Ui::InputDlg>},
    {IDD_SNMPV3, Build<Ui::SNMPv3Dlg>},
    {IDD_CONFIGURATION, Build<Ui::ConfigurationDlg>},
    {IDD_UPGRADE, Build<Ui::UpgradeDlg>},
    {IDD_PROGRESS, Build<Ui::ProgressDlg>},
    {IDD_UPGRADE_ALL, Build<Ui::UpgradeAllDlg>},
    {IDD_CONFIGURE_ALL, Build<Ui::ConfigureAllDlg>},
    {IDD_UPGRADE_CHECKED, Build<Ui::UpgradeCheckedDlg>},
    {IDD_SHARED_SETTINGS, Build<Ui::SharedSettingsDlg>},
    {IDD_FLEET_PROGRESS, Build<Ui::FleetProgressDlg>},
};

}  // namespace

bool BuildTemplate(int templateId, QDialog* dialog) {
  for (const Registered& r : kTemplates) {
    if (r.templateId != templateId) continue;
    r.build(dialog);
    return true;
  }
  // An unknown number leaves the dialog untouched, so the caller still has an empty one to
  // discard.
  return false;
}

}  // namespace corvane
