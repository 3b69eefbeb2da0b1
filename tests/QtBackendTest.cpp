#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "TestSupport.h"
#include "app/AboutDlg.h"
#include "app/CorvaneDlg.h"
#include "app/InputDlg.h"
#include "gui/IpAddressEdit.h"
#include "gui/QtWindowSystem.h"

namespace corvane {
namespace {

bool KindMatches(QWidget* w, ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
      return qobject_cast<QPushButton*>(w) && !qobject_cast<QPushButton*>(w)->isDefault();
    case ControlKind::DefPushButton:
      return qobject_cast<QPushButton*>(w) && qobject_cast<QPushButton*>(w)->isDefault();
    case ControlKind::Edit:
      return qobject_cast<QLineEdit*>(w) && qobject_cast<QLineEdit*>(w)->echoMode() == QLineEdit::Normal &&
             !qobject_cast<QLineEdit*>(w)->isReadOnly();
    case ControlKind::PasswordEdit:
      return qobject_cast<QLineEdit*>(w) && qobject_cast<QLineEdit*>(w)->echoMode() == QLineEdit::Password;
    case ControlKind::Static: return qobject_cast<QLabel*>(w);
    case ControlKind::GroupBox: return qobject_cast<QGroupBox*>(w);
    case ControlKind::ComboList: return qobject_cast<QComboBox*>(w) && !qobject_cast<QComboBox*>(w)->isEditable();
    case ControlKind::ListView: return qobject_cast<QTreeWidget*>(w);
    case ControlKind::IPAddress: return qobject_cast<IpAddressEdit*>(w);
    default: return false;
  }
}

QString CaptionOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return {};
}

// Every control the logic touches is in the .ui template with its kind and
// caption, and every static text of the template is shown.
TEST(QtTemplates, MatchTheControlsTheLogicUses) {
  for (const DialogTemplate& t : CorvaneTemplates()) {
    std::unique_ptr<QDialog> d(QtWindowSystem::BuildTemplate(t.id, nullptr));
    EXPECT_EQ(d->windowTitle().toStdString(), t.title);
    for (const ControlSpec& c : t.controls) {
      auto* w = d->findChild<QWidget*>(QStringLiteral("ctl%1").arg(c.id));
      ASSERT_TRUE(w) << "template " << t.id << " lacks control " << c.id;
      EXPECT_TRUE(KindMatches(w, c.kind)) << t.id << "/" << c.id << " is not a " << ControlKindName(c.kind);
      if (c.caption) {
        EXPECT_EQ(CaptionOf(w).toStdString(), c.caption) << t.id << "/" << c.id;
      }
      EXPECT_FALSE(w->accessibleName().isEmpty() && CaptionOf(w).isEmpty()) << t.id << "/" << c.id << " has no name";
    }
    QStringList shown;
    for (auto* l : d->findChildren<QLabel*>()) shown << l->text();
    for (auto* g : d->findChildren<QGroupBox*>()) shown << g->title();
    for (const char* text : StaticTexts(t.id))
      EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << t.id << ": " << text;
  }
}

TEST(QtTemplates, MainWindowTabOrderFollowsTheWorkflow) {
  std::unique_ptr<QDialog> d(QtWindowSystem::BuildTemplate(IDD_CORVANE_DIALOG, nullptr));
  QWidget* w = d->findChild<QWidget*>(QStringLiteral("ctl1001"));
  QStringList order;
  for (int i = 0; i < 14; ++i, w = w->nextInFocusChain()) {
    while (!w->objectName().startsWith(QStringLiteral("ctl")) || !(w->focusPolicy() & Qt::TabFocus))
      w = w->nextInFocusChain();
    order << w->objectName();
  }
  EXPECT_EQ(order.join(QLatin1Char(' ')).toStdString(),
            "ctl1001 ctl1007 ctl1008 ctl1044 ctl1012 ctl1013 ctl1000 ctl1002 ctl1003 ctl1004 ctl1065 ctl1066 "
            "ctl1009 ctl1010");
}

TEST(QtFiles, FilterListsBecomeQtFilters) {
  EXPECT_EQ(QtFileFilter("Firmware Files (*.bin)|*.bin|All Files (*.*)|*.*|").toStdString(),
            "Firmware Files (*.bin);;All Files (*.*)");
  EXPECT_EQ(QtFileFilter("Configuration|configure.ini;snmp.ini").toStdString(),
            "Configuration (configure.ini snmp.ini)");
}

TEST(QtText, Latin1RoundTripsEveryByte) {
  std::string all;
  for (int i = 1; i < 256; ++i) all += char(i);
  EXPECT_EQ(ToBytes(FromBytes(all)), all);
  EXPECT_EQ(ToBytes(QString::fromUtf8("caf\u00e9 \u20ac")), "caf\xe9 ?");
}

struct Probe : CDialog {
  Probe(IWindowSystem& ws, CDialog* parent = nullptr) : CDialog(ws, IDD_ABOUTBOX, parent) {}
  std::function<void(int)> onTimer;
  void OnTimer(int id) override {
    if (onTimer) onTimer(id);
  }
};

// On the real Qt loop: a timer-1 tick opens a modal dialog, and further
// timer-1 ticks keep arriving inside it (the second dialog opens above it).
TEST(QtLoop, TimerTicksContinueInsideAModalDialogOpenedByATick) {
  QtWindowSystem ws;
  Probe main(ws), first(ws, &main), second(ws, &first);
  int ticks = 0;
  std::vector<std::string> seen;
  main.onTimer = [&](int id) {
    ASSERT_EQ(id, 1);
    ++ticks;
    if (ticks == 1) {
      seen.push_back("first opens");
      first.DoModal();
      seen.push_back("first closed");
      main.EndDialog(IDOK);
    } else if (ticks == 2) {
      seen.push_back("second opens over first");
      second.DoModal();
      seen.push_back("second closed");
    } else if (ticks == 3) {
      seen.push_back(second.IsOpen() && first.IsOpen() ? "both open" : "not nested");
      second.EndDialog(IDOK);
    } else if (ticks == 4) {
      first.EndDialog(IDOK);
    }
  };
  QTimer guard;  // never hang the suite
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] { QApplication::exit(); });
  guard.start(10000);
  QTimer::singleShot(0, [&] { main.SetTimer(1, 50); });
  main.DoModal();
  EXPECT_EQ(seen, (std::vector<std::string>{"first opens", "second opens over first", "both open", "second closed",
                                            "first closed"}));
}

TEST(QtMainWindow, OpensWithItsColumnsAndMirrorsTheList) {
  QtWindowSystem ws;
  MainWindowOptions o;
  o.tftpPort = 0;
  test::TempDir dir;
  o.settingsDirectory = dir.Path();
  o.adapters = [] { return std::vector<Adapter>{test::Ethernet("eth0", {{{198, 18, 0, 1}, 24}})}; };
  CCorvaneDlg dlg(ws, o);
  ASSERT_TRUE(dlg.Create());
  auto* view = dynamic_cast<QDialog*>(dlg.View());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->windowTitle().toStdString(), "QUIVA Configurator v2.0.24");
  auto* tree = view->findChild<QTreeWidget*>(QStringLiteral("ctl1000"));
  ASSERT_EQ(tree->columnCount(), 9);
  EXPECT_EQ(tree->headerItem()->text(6).toStdString(), "Mac Address");
  EXPECT_EQ(tree->columnWidth(0), 130);
  EXPECT_FALSE(tree->header()->sectionsClickable());
  auto* combo = view->findChild<QComboBox*>(QStringLiteral("ctl1044"));
  EXPECT_EQ(combo->currentText().toStdString(), "198.18.0.1");
  EXPECT_EQ(view->findChild<QLineEdit*>(QStringLiteral("ctl1012"))->text().toStdString(), "198.18.0.0");

  dlg.Devices().AppendDiscovered("198.18.0.20");
  dlg.Devices().SetText(0, ColHostName, "ups-\xe9");
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(1), QString::fromUtf8("ups-\u00e9"));
  EXPECT_TRUE(tree->topLevelItem(0)->isSelected());
  // The user ticks the row's box: the model hears of it.
  tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
  QCoreApplication::processEvents();
  EXPECT_TRUE(dlg.Devices().IsChecked(0));
  dlg.EnableCommands(false);
  EXPECT_FALSE(view->findChild<QPushButton*>(QStringLiteral("ctl1001"))->isEnabled());
  EXPECT_TRUE(tree->isEnabled());
}

// Every dialog opens through the real backend with its pictures and limits;
// with CORVANE_SHOTS set, each is saved there as a PNG to look at.
TEST(QtDialogs, OpenWithTheirControlsAndCanBePictured) {
  QtWindowSystem ws;
  CInputDlg input(ws, nullptr);
  input.address = {0, 0, 0, 0};
  input.account = "admin";
  ASSERT_TRUE(input.Create());
  auto* view = dynamic_cast<QDialog*>(input.View());
  auto* account = view->findChild<QLineEdit*>(QStringLiteral("ctl1010"));
  EXPECT_EQ(account->maxLength(), 16);
  EXPECT_EQ(account->text().toStdString(), "admin");
  EXPECT_TRUE(view->findChild<IpAddressEdit*>(QStringLiteral("ctl1009"))->isEnabled());
  CAboutDlg about(ws, nullptr);
  ASSERT_TRUE(about.Create());
  const QString shots = qEnvironmentVariable("CORVANE_SHOTS");
  if (!shots.isEmpty()) {
    view->grab().save(shots + QStringLiteral("/input.png"));
    dynamic_cast<QDialog*>(about.View())->grab().save(shots + QStringLiteral("/about.png"));
  }
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
