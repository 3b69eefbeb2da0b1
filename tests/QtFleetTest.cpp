// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet tools through the real Qt backend: their dialogs as the .ui
// templates build them (tab order, what a ticked box lets the user type,
// pictures), the device list's own right-click menu, a cell's tip as its
// tooltip and for a screen reader, and the main window with a full list.
// With CORVANE_SHOTS set, each is saved there as a PNG to look at.
#include <gtest/gtest.h>

#include <fstream>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "TestSupport.h"
#include "app/CorvaneDlg.h"
#include "dialogs/FleetProgressDlg.h"
#include "dialogs/SharedSettingsDlg.h"
#include "dialogs/UpgradeCheckedDlg.h"
#include "gui/IpAddressEdit.h"
#include "gui/QtWindowSystem.h"

namespace corvane {
namespace {

QString Shots() { return qEnvironmentVariable("CORVANE_SHOTS"); }

void Picture(QWidget* w, const char* name) {
  if (!Shots().isEmpty()) w->grab().save(Shots() + QLatin1Char('/') + QLatin1String(name));
}

// The controls a user reaches with Tab, in order, from the first one (an
// address field once, for its four octets).
QString TabOrder(QDialog* d, const char* first, int count) {
  const auto control = [](QWidget* w) -> QString {
    if (!(w->focusPolicy() & Qt::TabFocus)) return {};
    if (w->objectName().startsWith(QStringLiteral("ctl"))) return w->objectName();
    if (auto* a = qobject_cast<IpAddressEdit*>(w->parentWidget())) return a->objectName();
    return {};
  };
  QWidget* w = d->findChild<QWidget*>(QLatin1String(first));
  QStringList order;
  while (order.size() < count) {
    const QString name = control(w);
    if (!name.isEmpty() && (order.isEmpty() || order.back() != name)) order << name;
    w = w->nextInFocusChain();
  }
  return order.join(QLatin1Char(' '));
}

template <class T>
T* Control(QDialog* d, int id) {
  return d->findChild<T*>(QStringLiteral("ctl%1").arg(id));
}

TEST(QtFleetDialogs, TheirTabOrderFollowsTheirWork) {
  const struct {
    int templateId;
    const char* first;
    const char* order;
  } cases[] = {
      {IDD_UPGRADE_CHECKED, "ctl1032",
       "ctl1032 ctl1066 ctl1067 ctl1080 ctl1081 ctl1082 ctl1083 ctl1084 ctl1085 ctl1010 ctl1011 ctl1008 ctl2"},
      {IDD_SHARED_SETTINGS, "ctl1101",
       "ctl1101 ctl1121 ctl1102 ctl1122 ctl1103 ctl1123 ctl1124 ctl1104 ctl1125 ctl1105 ctl1126 ctl1106 ctl1127 "
       "ctl1107 ctl1128 ctl1129 ctl1108 ctl1130 ctl1109 ctl1131 ctl1132 ctl1110 ctl1133 ctl1111 ctl1134 ctl1135 "
       "ctl1136 ctl1137 ctl1138 ctl1139 ctl1112 ctl1140 ctl1113 ctl1141 ctl1010 ctl1011 ctl1 ctl2"},
  };
  for (const auto& k : cases) {
    std::unique_ptr<QDialog> d(QtWindowSystem::BuildTemplate(k.templateId, nullptr));
    ASSERT_TRUE(d);
    const QString want = QLatin1String(k.order);
    EXPECT_EQ(TabOrder(d.get(), k.first, int(want.count(QLatin1Char(' ')) + 1)).toStdString(), k.order);
  }
}

TEST(QtFleetDialogs, OpenWithWhatTheyAreGivenAndCanBePictured) {
  test::TempDir dir;
  const std::string image = dir.File("QUIVA-NMC_2.10.bin");
  {
    std::string header(64, '\0');
    header.replace(14, 9, "QUIVA NMC");
    header.replace(30, 5, "02.10");
    std::ofstream(image, std::ios::binary) << header;
  }
  QtWindowSystem ws;
  CUpgradeChecked upgrade(ws, nullptr);
  upgrade.firmwarePath = image;
  upgrade.firmwareName = "QUIVA-NMC_2.10.bin";
  upgrade.batchAccount = "admin";
  upgrade.batchPassword = "lilacfox";
  ASSERT_TRUE(upgrade.Create());
  auto* u = dynamic_cast<QDialog*>(upgrade.View());
  EXPECT_EQ(Control<QLineEdit>(u, 1067)->text().toStdString(), "Product: QUIVA NMC, Ver: 02.10");
  EXPECT_EQ(Control<QLineEdit>(u, 1080)->text().toStdString(), "1");
  EXPECT_TRUE(Control<QCheckBox>(u, 1082)->isChecked());  // verification is on by default
  EXPECT_TRUE(Control<QLineEdit>(u, 1083)->isEnabled());
  Control<QCheckBox>(u, 1082)->click();  // its wait goes with it
  QApplication::processEvents();
  EXPECT_FALSE(Control<QLineEdit>(u, 1083)->isEnabled());
  Control<QCheckBox>(u, 1082)->click();
  QApplication::processEvents();
  EXPECT_TRUE(Control<QPushButton>(u, 1008)->isDefault());
  Picture(u, "upgrade-checked-cards.png");

  for (auto mode : {CSharedSettings::Mode::Apply, CSharedSettings::Mode::Check}) {
    CSharedSettings settings(ws, nullptr);
    settings.mode = mode;
    settings.settings.Give(SharedSetting::TimeServer1);
    settings.settings.values.timeServer1 = "ntp.example.net";
    settings.settings.Give(SharedSetting::Gateway);
    settings.settings.values.gatewayAddress = IPv4Bytes{198, 18, 0, 254};
    settings.batchAccount = "admin";
    settings.batchPassword = "lilacfox";
    ASSERT_TRUE(settings.Create());
    auto* s = dynamic_cast<QDialog*>(settings.View());
    const bool check = mode == CSharedSettings::Mode::Check;
    EXPECT_EQ(s->windowTitle().toStdString(), check ? kCheckSettingsTitle : kApplySettingsTitle);
    EXPECT_EQ(Control<QPushButton>(s, IDOK)->text().toStdString(), check ? "Chec&k" : "&Apply");
    EXPECT_TRUE(Control<QLineEdit>(s, 1126)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(s, 1126)->text().toStdString(), "ntp.example.net");
    EXPECT_FALSE(Control<QLineEdit>(s, 1121)->isEnabled());  // unticked: no typing
    EXPECT_FALSE(Control<QComboBox>(s, 1125)->isEnabled());
    EXPECT_EQ(Control<QComboBox>(s, 1125)->count(), kTimeZoneCount);
    auto* gateway = Control<IpAddressEdit>(s, 1140);
    EXPECT_TRUE(gateway->isEnabled());
    EXPECT_EQ(gateway->octet(3)->text().toStdString(), "254");
    EXPECT_EQ(gateway->octet(0)->accessibleName().toStdString(), "Gateway IP: octet 1");
    // Ticking a box lets its value be typed.
    Control<QCheckBox>(s, 1101)->click();
    QApplication::processEvents();
    EXPECT_TRUE(Control<QLineEdit>(s, 1121)->isEnabled());
    Picture(s, check ? "check-checked-cards.png" : "apply-settings.png");
  }

  CFleetProgress progress(ws, nullptr);
  progress.caption = "Upgrading Checked Cards";
  progress.total = 20;
  ASSERT_TRUE(progress.Create());
  auto* p = dynamic_cast<QDialog*>(progress.View());
  progress.Show(7, "Fetching: 198.18.0.17, 198.18.0.18, 198.18.0.19\n2 watched until back");
  EXPECT_EQ(p->windowTitle().toStdString(), "Upgrading Checked Cards");
  EXPECT_EQ(Control<QLabel>(p, 1150)->text().toStdString(), "7 of 20 cards done");
  EXPECT_EQ(Control<QProgressBar>(p, 1151)->maximum(), 20);
  EXPECT_EQ(Control<QProgressBar>(p, 1151)->value(), 7);
  Picture(p, "fleet-progress.png");
}

// Stop, Esc and the close box stop the run; Enter does not close the window.
TEST(QtFleetDialogs, TheProgressWindowStopsOnEscAndStaysOnEnter) {
  QtWindowSystem ws;
  CFleetProgress progress(ws, nullptr);
  progress.caption = "Checking Checked Cards";
  progress.total = 3;
  int stops = 0, opened = 0;
  progress.onStop = [&] { ++stops; };
  progress.onOpened = [&] { ++opened; };
  QTimer::singleShot(50, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_TRUE(d);
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(d, &press);
    }
    QTimer::singleShot(50, [&] { progress.Close(); });
  });
  QTimer guard;  // never hang the suite
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(-1);
  });
  guard.start(5000);
  progress.DoModal();
  EXPECT_TRUE(guard.isActive());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(stops, 1);
}

struct QtFleetWindowTest : ::testing::Test {
  static MainWindowOptions Options(const std::string& dir) {
    MainWindowOptions o;
    o.tftpPort = 0;
    o.settingsDirectory = dir;
    o.backupDirectory = dir + "/backups";
    o.adapters = [] { return std::vector<Adapter>{test::Ethernet("eth0", {{{198, 18, 0, 1}, 24}})}; };
    return o;
  }
  QDialog* View() { return dynamic_cast<QDialog*>(dlg.View()); }
  test::TempDir dir;
  QtWindowSystem ws;
  CCorvaneDlg dlg{ws, Options(dir.Path())};
};

// A right-click on the list opens its own menu: the device list's import
// and export, then the fleet tools; Save Results is off before a run.
TEST_F(QtFleetWindowTest, TheListsRightClickMenuHoldsTheFleetTools) {
  ASSERT_TRUE(dlg.Create());
  auto* tree = View()->findChild<QTreeWidget*>(QStringLiteral("ctl1000"));
  EXPECT_EQ(tree->contextMenuPolicy(), Qt::CustomContextMenu);
  QStringList items;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible() && items.isEmpty()) {
        for (QAction* a : menu->actions())
          items << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : " (off)"));
        menu->close();
      }
  });
  user.start(20);
  emit tree->customContextMenuRequested(QPoint(5, 5));
  EXPECT_EQ(items.join(QLatin1Char('|')).toStdString(),
            "Import Device List...|Export Device List...|-|&Upgrade Checked Cards...|Apply &Settings to Checked "
            "Cards...|&Check Checked Cards...|-|Save &Results... (off)");
}

// A status cell's tip is its tooltip and what a screen reader tells of the
// cell beyond its text; the cell's next text drops it.
TEST_F(QtFleetWindowTest, ACellsTipIsItsTooltipAndItsAccessibleDescription) {
  ASSERT_TRUE(dlg.Create());
  auto& rows = dlg.Devices();
  rows.AppendDiscovered("198.18.0.20");
  rows.SetText(0, ColConfigure, "differs");
  rows.SetTip(0, ColConfigure, "timeServer1=other.test (wanted ntp.fleet.test)");
  auto* tree = View()->findChild<QTreeWidget*>(QStringLiteral("ctl1000"));
  QTreeWidgetItem* item = tree->topLevelItem(0);
  EXPECT_EQ(item->toolTip(ColConfigure).toStdString(), "timeServer1=other.test (wanted ntp.fleet.test)");
  EXPECT_EQ(item->data(ColConfigure, Qt::AccessibleDescriptionRole).toString().toStdString(),
            "timeServer1=other.test (wanted ntp.fleet.test)");
  rows.SetText(0, ColConfigure, "matches");
  EXPECT_EQ(item->toolTip(ColConfigure).toStdString(), "matches");
  EXPECT_TRUE(item->data(ColConfigure, Qt::AccessibleDescriptionRole).toString().isEmpty());
}

// The main window with its list full (256 rows), sorted by version, with
// marks as the fleet tools leave them: it keeps its size, the list scrolls.
TEST_F(QtFleetWindowTest, AFullListIsPictured) {
  ASSERT_TRUE(dlg.Create());
  View()->show();
  auto& rows = dlg.Devices();
  const char* words[] = {"verified", "not back", "skipped: other product"};
  for (int i = 0; i < kMaxDevices; ++i) {
    const std::string ip = "198.18." + std::to_string(i / 200) + "." + std::to_string(10 + i % 200);
    const int row = rows.AppendDiscovered(ip);
    rows.SetText(row, ColHostName, "ups-" + std::to_string(i));
    rows.SetText(row, ColVersion, i % 7 ? "02.10" : "1.5");
    rows.SetText(row, ColModel, i % 13 ? "QUIVA NMC" : "QUIVA X");
    rows.SetText(row, ColMac, "00:C0:B7:00:" + std::to_string(10 + i / 100) + ":" + std::to_string(10 + i % 90));
    rows.SetText(row, ColUpgrade, words[i % 13 == 0 ? 2 : i % 9 == 0 ? 1 : 0]);
    rows.SetChecked(row, i % 5 != 0);
  }
  dlg.OnColumnClick(MainWindowIds::IDC_LIST, ColVersion);
  QApplication::processEvents();
  auto* tree = View()->findChild<QTreeWidget*>(QStringLiteral("ctl1000"));
  EXPECT_EQ(tree->topLevelItemCount(), kMaxDevices);
  EXPECT_EQ(View()->size(), View()->minimumSize());
  Picture(View(), "main-window-256.png");
}

}  // namespace
}  // namespace corvane
