// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QButtonGroup>
#include <QCheckBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AddressTypingCases.h"
#include "TestSupport.h"
#include "dialogs/AboutDlg.h"
#include "app/CorvaneDlg.h"
#include "dialogs/InputDlg.h"
#include "gui/IpAddressEdit.h"
#include "gui/QtControls.h"
#include "gui/QtEdit.h"
#include "gui/QtText.h"
#include "gui/QtWindowSystem.h"
#include "dialogs/SNMPv3Template.h"
#include "dialogs/ConfigureAllDlg.h"
#include "dialogs/ProgressDlg.h"
#include "dialogs/UpgradeAllDlg.h"
#include "dialogs/UpgradeDlg.h"

namespace corvane {
namespace {

bool KindMatches(QWidget* w, ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
      return qobject_cast<QPushButton*>(w) && !qobject_cast<QPushButton*>(w)->isDefault();
    case ControlKind::DefPushButton:
      return qobject_cast<QPushButton*>(w) && qobject_cast<QPushButton*>(w)->isDefault();
    case ControlKind::Edit:
    case ControlKind::PasswordEdit:
    case ControlKind::ReadOnlyEdit:
    case ControlKind::UpperEdit:
    case ControlKind::DigitsEdit:
      return qobject_cast<QLineEdit*>(w) && EditKind(qobject_cast<QLineEdit*>(w)) == kind;
    case ControlKind::RadioButton: return qobject_cast<QRadioButton*>(w);
    case ControlKind::CheckBox: return qobject_cast<QCheckBox*>(w);
    case ControlKind::Static: return qobject_cast<QLabel*>(w);
    case ControlKind::GroupBox: return qobject_cast<QGroupBox*>(w);
    case ControlKind::ComboList: return qobject_cast<QComboBox*>(w) && !qobject_cast<QComboBox*>(w)->isEditable();
    case ControlKind::ListView: return qobject_cast<QTreeWidget*>(w);
    case ControlKind::IPAddress: return qobject_cast<IpAddressEdit*>(w);
    case ControlKind::Progress: return qobject_cast<QProgressBar*>(w);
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
// caption, radio buttons in the groups the logic expects, and every static
// text of the template is shown.
TEST(QtTemplates, MatchTheControlsTheLogicUses) {
  for (const DialogTemplate& t : CorvaneTemplates()) {
    std::unique_ptr<QDialog> d(QtWindowSystem::BuildTemplate(t.id, nullptr));
    ASSERT_TRUE(d) << "no .ui registered for template " << t.id;
    EXPECT_EQ(d->windowTitle().toStdString(), t.title);
    std::map<int, QButtonGroup*> groups;  // the template's group -> the .ui's
    for (const ControlSpec& c : t.controls) {
      auto* w = d->findChild<QWidget*>(QStringLiteral("ctl%1").arg(c.id));
      ASSERT_TRUE(w) << "template " << t.id << " lacks control " << c.id;
      EXPECT_TRUE(KindMatches(w, c.kind)) << t.id << "/" << c.id << " is not a " << ControlKindName(c.kind);
      if (c.caption) {
        EXPECT_EQ(CaptionOf(w).toStdString(), c.caption) << t.id << "/" << c.id;
      }
      EXPECT_FALSE(w->accessibleName().isEmpty() && CaptionOf(w).isEmpty()) << t.id << "/" << c.id << " has no name";
      if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        QButtonGroup* g = radio->group();
        ASSERT_TRUE(g) << t.id << "/" << c.id << " is in no button group";
        EXPECT_TRUE(g->exclusive());
        if (!groups.count(c.group)) {
          for (const auto& [other, known] : groups) EXPECT_NE(known, g) << t.id << "/" << c.id << " shares a group";
          groups[c.group] = g;
        }
        EXPECT_EQ(groups[c.group], g) << t.id << "/" << c.id << " is in another group";
      }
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

// What a keyboard sends: a key press and release per character.
void Keys(QWidget* w, const QString& text) {
  for (QChar c : text) {
    const int key = c == QLatin1Char('\t') ? int(Qt::Key_Tab) : c.unicode() < 0x80 ? int(c.toUpper().unicode())
                                                                                    : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

void Backspace(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

void Click(QWidget* w, QPoint at, Qt::KeyboardModifiers modifiers) {
  const QPointF local(at), global(w->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
  QApplication::sendEvent(w, &release);
}

// A field takes what is typed, pasted or inserted by an accessibility client
// only when it can be sent as typed: Latin-1 characters, never a tab, no more
// than the limit.
TEST(QtTyping, FieldsRefuseWhatCouldNotBeSentAsTyped) {
  enum How { Keys, Paste, Accessible };
  struct Case {
    ControlKind kind;
    How how;
    const char* input;
    std::string sent;
  };
  const Case cases[] = {
      {ControlKind::Edit, Keys, "caf\u00e9", "caf\xe9"},
      {ControlKind::Edit, Keys, "\u20ac5 \u041c\u0438\u0440", "5 "},  // euro sign, Cyrillic
      {ControlKind::PasswordEdit, Keys, "p\u00e4ss\u20ac", "p\xe4ss"},
      {ControlKind::Edit, Keys, "a\tb", "ab"},
      {ControlKind::Edit, Keys, "0123456789abcdefXYZ", "0123456789abcdef"},
      {ControlKind::Edit, Paste, "ups-\u00e9", "ups-\xe9"},
      {ControlKind::Edit, Paste, "x\ty", ""},  // the whole paste is refused
      {ControlKind::PasswordEdit, Paste, "\u043f\u0430\u0440\u043e\u043b\u044c", ""},
      {ControlKind::Edit, Paste, "0123456789abcdefXYZ", ""},
      {ControlKind::Edit, Accessible, "ups-\u00e9", "ups-\xe9"},
      {ControlKind::Edit, Accessible, "x\ty", ""},
      {ControlKind::Edit, Accessible, "\u20ac", ""},
      {ControlKind::Edit, Accessible, "0123456789abcdefXYZ", ""},
      {ControlKind::UpperEdit, Keys, "ab\u00e9\u00ff\u20ac", "AB\xc9\xff"},  // no capital y-diaeresis in Latin-1
      {ControlKind::UpperEdit, Accessible, "ab", "AB"},
      {ControlKind::DigitsEdit, Keys, "1a2", "12"},
      {ControlKind::DigitsEdit, Paste, "1a2", ""},
  };
  for (const Case& c : cases) {
    QLineEdit field;
    QtEdit edit(1010, c.kind, &field);
    edit.SetLimitText(16);
    const QString input = QString::fromUtf8(c.input);
    switch (c.how) {
      case Keys: corvane::Keys(&field, input); break;
      case Paste: field.insert(input); break;  // the path of a paste and of an input method
      case Accessible: QAccessible::queryAccessibleInterface(&field)->editableTextInterface()->insertText(0, input);
    }
    EXPECT_EQ(edit.Text(), c.sent) << c.input << " how " << c.how;
  }
}

// The input limit binds typing only: a longer text that the program sets
// (a card's time server name, say) is shown and read back whole, whether the
// limit came first or not; typing can shorten it but never lengthen it.
TEST(QtTyping, TheInputLimitBindsTypingNotTheProgram) {
  const std::string fromCard(60, 's');
  for (bool limitFirst : {false, true}) {
    QLineEdit field;
    QtEdit edit(1010, ControlKind::Edit, &field);
    if (limitFirst) edit.SetLimitText(51);
    edit.SetText(fromCard);
    if (!limitFirst) edit.SetLimitText(51);
    EXPECT_EQ(edit.Text(), fromCard);
    Keys(&field, QStringLiteral("x"));
    EXPECT_EQ(edit.Text(), fromCard);
    Backspace(&field);
    Keys(&field, QStringLiteral("x"));
    EXPECT_EQ(edit.Text(), std::string(59, 's'));
    field.selectAll();
    field.insert(QString(60, QLatin1Char('a')));  // a paste over everything
    EXPECT_EQ(edit.Text(), std::string(59, 's'));
    field.selectAll();
    Keys(&field, QString(60, QLatin1Char('a')));
    EXPECT_EQ(edit.Text(), std::string(51, 'a'));
  }
  // The headless backend's user types the same way.
  test::Headless h;
  CDialog dialog(h.windows, IDD_INPUT);
  ASSERT_TRUE(dialog.Create());
  auto& view = static_cast<HeadlessView&>(*dialog.View());
  auto& field = view.Control(InputDlgIds::IDC_INPUT_ACCOUNT);
  field.SetText(fromCard);
  field.SetLimitText(51);
  EXPECT_EQ(field.Text(), fromCard);
  EXPECT_FALSE(view.Type(InputDlgIds::IDC_INPUT_ACCOUNT, "a\tb"));
  EXPECT_EQ(field.Text(), fromCard);
  EXPECT_TRUE(view.Type(InputDlgIds::IDC_INPUT_ACCOUNT, std::string(60, 'a')));
  EXPECT_EQ(field.Text(), std::string(51, 'a'));
}

// Keys as a keyboard sends them, each to the widget that has the focus
// then: '\b' is Backspace.
void TypeAtFocus(QWidget* window, const char* keys) {
  for (const char* k = keys; *k; ++k) {
    QWidget* at = window->focusWidget();
    ASSERT_TRUE(at) << "no focus in the window";
    if (*k == '\b') Backspace(at);
    else Keys(at, QString(QLatin1Char(*k)));
  }
}

QString AddressText(IpAddressEdit* field) {
  QStringList octets;
  for (int i = 0; i < 4; ++i) octets << field->octet(i)->text();
  return octets.join(QLatin1Char('.'));
}

// The real field keeps what is typed, key by key, as the table says (the
// headless field follows the same table in WindowLayerTest). A dialog holds
// the field first and a text field after it, from which Tab wraps round
// into the field as it does in the dialogs.
TEST(QtTyping, AnAddressFieldKeepsWhatIsTyped) {
  for (const auto& c : test::kAddressTypingCases) {
    QDialog d;
    auto* layout = new QVBoxLayout(&d);
    auto* field = new IpAddressEdit(&d);
    auto* after = new QLineEdit(&d);
    layout->addWidget(field);
    layout->addWidget(after);
    field->setAddress(c.start);
    d.show();
    QApplication::processEvents();
    if (c.tabIn) {
      after->setFocus();
      Keys(after, QStringLiteral("\t"));
      ASSERT_EQ(d.focusWidget(), field->octet(0)) << c.what;
    }
    TypeAtFocus(&d, c.keys);
    EXPECT_EQ(AddressText(field).toStdString(), c.shown) << c.what;
  }
  // What a paste or an accessibility client puts into an octet must fit it.
  IpAddressEdit field;
  field.setAddress({198, 18, 0, 10});
  field.octet(1)->selectAll();
  field.octet(1)->insert(QStringLiteral("300"));
  field.octet(2)->setText(QStringLiteral("1a"));
  field.octet(3)->setText(QStringLiteral("254"));
  EXPECT_EQ(AddressText(&field).toStdString(), "198.18.0.254");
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

// The decoded requests a main window sends, captured before any socket.
struct Captured {
  std::vector<std::string> texts;
  explicit Captured(CCorvaneDlg& main) {
    main.Endpoint().SetTransmitter([this](std::string_view encoded, std::uint32_t, std::uint16_t) {
      const std::string t = test::Decode(std::string(encoded));
      texts.push_back(t.substr(0, t.rfind('\t') + 1));
      return SendResult{long(encoded.size())};
    });
  }
};

// The SNMPv3 dialog opens over the Configuration dialog that is still open,
// both from ticks of timer 1 on the real Qt loop: the Configuration dialog
// after the card's Configure reply, dialog 135 after its SNMPv3 reply
// (SNMPv3... pressed in the Configuration dialog). Esc there sends the
// context update and leaves the user in the Configuration dialog. With
// CORVANE_SHOTS set, the dialog is saved there as snmpv3-dialog.png.
TEST(QtNesting, TheSnmpDialogOpensFromATickOverTheOpenConfigurationDialog) {
  test::TempDir dir;
  QtWindowSystem ws;
  MainWindowOptions o;
  o.openTftp = false;
  o.settingsDirectory = dir.Path();
  // No subnet: requests go straight to the card's address, here loopback.
  o.adapters = [] { return std::vector<Adapter>{}; };
  CCorvaneDlg main(ws, o);
  Captured sent(main);
  ASSERT_TRUE(main.Create());
  const int row = main.Devices().AppendEntered("127.000.000.001", "admin", "secret");
  main.Devices().SetText(row, ColVersion, "2.0");
  main.Devices().Select(row);
  std::vector<std::string> seen;
  const auto reply = [&](const std::string& text) {
    const std::string enc = test::Encode(text);
    main.Endpoint().Receive(enc.data(), enc.size(), 0x7F000001);
  };

  ws.Loop().Post([&] {
    main.OnCommand(MainWindowIds::IDC_CONFIGURATION);
    reply("OmrikWebConfig\tConfigure\tc\th\tl\t127.0.0.1\t255.0.0.0\t127.0.0.254\t127.0.0.53\t0\t1\t0\t80\t23\t1\t"
          "27\tntp\t\t11\t02\t28\t23\t59\t07\t");
    seen.push_back(main.Controller().State() == OperationState::ConfigReceived ? "configure reply taken"
                                                                                : "configure reply lost");
  });

  int phase = 0;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QWidget* top = QApplication::activeModalWidget();
    auto* configuration = dynamic_cast<QDialog*>(main.Operations().ConfigurationDialog().View());
    if (phase == 5) {
      if (!top) ws.Loop().Quit(0);
      return;
    }
    if (!top) return;
    auto field = [top](int id) { return top->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)); };
    if (phase == 0 && top == configuration) {
      seen.push_back("configuration opens");
      top->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(ConfigurationIds::IDC_SNMPV3))->click();
      phase = 1;
    } else if (phase == 1 && sent.texts.size() == 2) {  // the card answers the SNMPv3 request
      reply("OmrikWebConfig\tSNMPv3\t8000A1B2\t36\t2\tadmin\toperator\tmonitor\tguest\tnms\tbackup\t\t\tctx\t");
      seen.push_back(main.Controller().State() == OperationState::UsmReceived ? "usm reply taken" : "usm reply lost");
      phase = 2;
    } else if (phase == 2 && top->windowTitle() == QStringLiteral("SNMPv3 USM")) {
      seen.push_back(configuration && configuration->isVisible() ? "dialog 135 over the open configuration"
                                                                 : "not nested");
      const int r3 = UsmRowId(2, UsmColumn::Name);
      seen.push_back((field(r3)->text() + QLatin1Char('|') + field(r3 + 1)->text() + QLatin1Char('|') +
                      field(r3 + 2)->text() + QLatin1Char('|') + field(r3 + 3)->text())
                         .toStdString());
      auto* index = top->findChild<QComboBox*>(QStringLiteral("ctl1082"));
      index->setCurrentIndex(2);
      emit index->activated(2);  // the user picks "3"
      phase = 3;
    } else if (phase == 3 && top->windowTitle() == QStringLiteral("SNMPv3 USM")) {
      Keys(field(SNMPv3Ids::IDC_USM_AUTH_PASSWORD), QStringLiteral("authpass26"));
      Keys(field(SNMPv3Ids::IDC_USM_PRIV_PASSWORD), QStringLiteral("privpass"));
      seen.push_back(field(SNMPv3Ids::IDC_USM_USER_NAME)->text().toStdString());
      const QString shots = qEnvironmentVariable("CORVANE_SHOTS");
      top->activateWindow();
      QApplication::processEvents();
      if (!shots.isEmpty()) top->grab().save(shots + QStringLiteral("/snmpv3-dialog.png"));
      field(SNMPv3Ids::IDC_USM_CONTEXT)->selectAll();
      Keys(field(SNMPv3Ids::IDC_USM_CONTEXT), QStringLiteral("public"));
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(top, &esc);
      phase = 4;
    } else if (phase == 4 && top == configuration) {
      seen.push_back("back in the configuration");
      top->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(ConfigurationIds::IDC_CFG_CANCEL))->click();
      phase = 5;
    }
  });
  watcher.start(20);
  QTimer guard;  // never hang the suite
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    while (QWidget* top = QApplication::activeModalWidget()) {
      top->close();
      QApplication::processEvents();
    }
    ws.Loop().Quit(1);
  });
  guard.start(15000);
  EXPECT_EQ(ws.Loop().Run(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"configure reply taken", "configuration opens", "usm reply taken",
                                            "dialog 135 over the open configuration",
                                            "monitor|Auth, Priv|********|********", "monitor",
                                            "back in the configuration"}));
  EXPECT_EQ(main.Controller().State(), OperationState::AwaitSetUsm);
  EXPECT_EQ(main.Operations().Snmp().Table().contextName, "public");
  ASSERT_GE(sent.texts.size(), 4u);  // Configure, SNMPv3, SetSNMPv3 twice
  EXPECT_EQ(sent.texts[1], "Corvane\tSNMPv3\t127.000.000.001\t\tadmin\tsecret\t");
  EXPECT_EQ(sent.texts.back(), "Corvane\tSetSNMPv3\t127.000.000.001\t\tadmin\tsecret\t8\tpublic\t0\t");
}

// The real main window on a made-up adapter; no TFTP port.
struct QtMainWindowTest : ::testing::Test {
  static MainWindowOptions Options(const std::string& dir) {
    MainWindowOptions o;
    o.tftpPort = 0;
    o.settingsDirectory = dir;
    o.adapters = [] { return std::vector<Adapter>{test::Ethernet("eth0", {{{198, 18, 0, 1}, 24}})}; };
    return o;
  }
  QDialog* View() { return dynamic_cast<QDialog*>(dlg.View()); }
  template <class T>
  T* Widget(int id) {
    return View()->findChild<T*>(QStringLiteral("ctl%1").arg(id));
  }
  test::TempDir dir;
  QtWindowSystem ws;
  CCorvaneDlg dlg{ws, Options(dir.Path())};
  Captured sent{dlg};
};

TEST_F(QtMainWindowTest, OpensWithItsColumnsAndMirrorsTheList) {
  ASSERT_TRUE(dlg.Create());
  QDialog* view = View();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->windowTitle().toStdString(), "QUIVA Configurator v2.0.24");
  auto* tree = view->findChild<QTreeWidget*>(QStringLiteral("ctl1000"));
  ASSERT_EQ(tree->columnCount(), 9);
  EXPECT_EQ(tree->headerItem()->text(6).toStdString(), "Mac Address");
  EXPECT_EQ(tree->columnWidth(0), 130);
  EXPECT_TRUE(tree->header()->sectionsClickable());  // the dialog sorts, never the view
  EXPECT_FALSE(tree->isSortingEnabled());
  auto* combo = view->findChild<QComboBox*>(QStringLiteral("ctl1044"));
  EXPECT_EQ(combo->currentText().toStdString(), "198.18.0.1");
  // Named as the template names it, not after its current item.
  QAccessibleInterface* comboAccess = QAccessible::queryAccessibleInterface(combo);
  ASSERT_TRUE(comboAccess);
  EXPECT_EQ(comboAccess->role(), QAccessible::ComboBox);
  EXPECT_EQ(comboAccess->text(QAccessible::Name).toStdString(), "LAN");
  EXPECT_EQ(comboAccess->text(QAccessible::Value).toStdString(), "198.18.0.1");
  EXPECT_EQ(comboAccess->childCount(), 1);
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

// On the real Qt loop: a commanded card's accepted request makes a timer-3
// tick open the progress window modally; inside it timer 1 still clocks the
// controller and timer 2 still counts the transfer's retransmission down,
// and the final acknowledgement closes it.
TEST_F(QtMainWindowTest, ATimerThreeTickOpensTheProgressWindowAndTheOtherTimersGoOn) {
  ASSERT_TRUE(dlg.Create());
  ASSERT_TRUE(dlg.TftpReady());
  const std::string path = dir.File("fw.bin");
  std::ofstream(path, std::ios::binary) << std::string(3000, 'x');
  dlg.Files() = {path, "fw.bin", "", ""};
  constexpr std::uint32_t kLoopback = 0x7F000001;
  const int row = dlg.Devices().AppendEntered("127.000.000.001", "admin", "pw");
  dlg.Operations().StartUpgrade(*CapturedCard::Capture(dlg.Devices(), row), path, "fw.bin");
  UdpSocket card;
  ASSERT_TRUE(card.Open(0, kLoopback));
  // The card asks for the file once it was commanded (timer 1's first tick).
  QEventLoop commanded;
  QTimer wait;
  QObject::connect(&wait, &QTimer::timeout, [&] {
    if (!sent.texts.empty()) commanded.quit();
  });
  wait.start(20);
  QTimer::singleShot(5000, &commanded, &QEventLoop::quit);
  commanded.exec();
  wait.stop();
  ASSERT_EQ(sent.texts.size(), 1u);
  EXPECT_EQ(sent.texts[0].substr(0, 16), "Corvane\tUpgrade\t");
  const std::string rrq("\0\1fw.bin\0octet\0", 15);
  card.SendTo(rrq.data(), rrq.size(), kLoopback, dlg.Tftp().LocalPort());

  QElapsedTimer clock;
  qint64 shownAt = -1;
  int countdownAtOpen = 0, countdownLater = 0, retransmitAtOpen = 0, retransmitLater = 0;
  std::string caption;
  bool closedByTheTransfer = false;
  QEventLoop outer;
  QTimer poll;
  std::string message;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    CProgress& progress = dlg.Transfers().Progress();
    const auto& sessions = dlg.Tftp().Server().Sessions();
    // The card's completion is told in a message box: the user reads it.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      message = box->text().toStdString();
      box->accept();
      return;
    }
    if (shownAt < 0 && progress.Shown()) {
      shownAt = clock.elapsed();
      caption = static_cast<QDialog*>(dynamic_cast<QWidget*>(progress.View()))->windowTitle().toStdString();
      countdownAtOpen = dlg.Controller().Countdown();
      retransmitAtOpen = sessions.empty() ? -1 : sessions[0].countdown;
    }
    if (shownAt >= 0 && countdownLater == 0 && clock.elapsed() - shownAt > 1300) {
      countdownLater = dlg.Controller().Countdown();
      retransmitLater = sessions.empty() ? -1 : sessions[0].countdown;
    }
    if (countdownLater != 0) {  // now the card fetches the file
      std::uint8_t b[600];
      for (RecvResult r; (r = card.Receive(b, sizeof b)).length >= 4;) {
        const std::uint8_t ack[4] = {0, 4, b[2], b[3]};
        card.SendTo(ack, 4, kLoopback, dlg.Tftp().LocalPort());
        if (r.length < 4 + 512) closedByTheTransfer = true;
      }
    }
    if (shownAt >= 0 && !progress.IsOpen()) outer.quit();
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] { outer.quit(); });
  guard.start(10000);
  clock.start();
  poll.start(20);
  outer.exec();
  EXPECT_GE(shownAt, 0) << "the window never opened";
  EXPECT_LT(shownAt, 500);
  EXPECT_EQ(caption, "Upgrading Now... 127.000.000.001");
  EXPECT_LT(countdownLater, countdownAtOpen);
  EXPECT_LT(retransmitLater, retransmitAtOpen);
  EXPECT_GT(retransmitLater, 0);
  EXPECT_TRUE(closedByTheTransfer);
  EXPECT_FALSE(dlg.Transfers().Progress().IsOpen());
  EXPECT_EQ(message, kUploadSuccessful);
}

// The bar is clamped to its range (QProgressBar ignores a value outside it)
// and an empty range is an empty bar, not the busy animation.
TEST(QtProgress, TheBarIsClampedAndAnEmptyRangeIsEmpty) {
  QProgressBar bar;
  QtProgress p(1034, &bar);
  p.SetRange(0, 2);
  p.SetPos(2);
  p.SetPos(3);
  EXPECT_EQ(bar.value(), 2);
  EXPECT_EQ(bar.value(), bar.maximum());
  p.SetRange(0, 0);
  p.SetPos(0);
  EXPECT_NE(bar.minimum(), bar.maximum());  // 0-0 would animate as busy
  EXPECT_EQ(bar.value(), bar.minimum());
  p.SetRange(0, 1);
  p.SetPos(2);
  EXPECT_EQ(bar.value(), 1);
}

// Ctrl+click takes the selection off the row: the model hears "no selection"
// too, so Modify and Remove act on nothing instead of on a row that is not
// highlighted.
TEST_F(QtMainWindowTest, CtrlClickDeselectsTheRowForTheCommandsToo) {
  ASSERT_TRUE(dlg.Create());
  dlg.Devices().AppendDiscovered("198.18.0.20");
  dlg.Devices().AppendDiscovered("198.18.0.21");
  auto* tree = Widget<QTreeWidget>(MainWindowIds::IDC_LIST);
  const QPoint row0 = tree->visualRect(tree->model()->index(0, 1)).center();
  Click(tree->viewport(), row0, Qt::NoModifier);
  QCoreApplication::processEvents();
  ASSERT_EQ(dlg.Devices().Selected(), 0);
  Click(tree->viewport(), row0, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_TRUE(tree->selectedItems().isEmpty());
  EXPECT_EQ(dlg.Devices().Selected(), -1);

  int modalsOpened = 0;  // Modify would open the address dialog: close it
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) ++modalsOpened, modal->close();
  });
  closer.start(20);
  Widget<QPushButton>(MainWindowIds::IDC_MODIFY)->click();
  Widget<QPushButton>(MainWindowIds::IDC_REMOVE)->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(modalsOpened, 0);
  EXPECT_EQ(dlg.Devices().Count(), 2);
  EXPECT_EQ(tree->topLevelItemCount(), 2);
}

// Add opens the address dialog with its first octet selected: the address
// typed at once is the row's, as Add formats it.
TEST_F(QtMainWindowTest, AnAddressTypedIntoAFreshAddDialogIsTheRows) {
  ASSERT_TRUE(dlg.Create());
  View()->show();
  bool typed = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || d->windowTitle() != QStringLiteral("IP & Account") || typed) return;
    typed = true;
    TypeAtFocus(d, "192.168.1.20");
    d->findChild<QPushButton*>(QStringLiteral("ctl1"))->click();
  });
  user.start(20);
  Widget<QPushButton>(MainWindowIds::IDC_ADD)->click();
  for (int i = 0; i < 200 && dlg.Devices().Count() == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
  ASSERT_TRUE(typed);
  ASSERT_EQ(dlg.Devices().Count(), 1);
  EXPECT_EQ(dlg.Devices().Text(0, ColAddress), "192.168.001.020");
}

// A click on a header sorts the rows (the view reports it; the main window
// orders them), with the header's mark; the checks go with their rows. A
// status word is shown whole, its column grown for it, and is its cell's
// tooltip too. With CORVANE_SHOTS set, the window is saved there.
TEST_F(QtMainWindowTest, AHeaderClickSortsTheRowsAndStatusWordsShowWhole) {
  ASSERT_TRUE(dlg.Create());
  View()->show();
  auto& rows = dlg.Devices();
  for (const char* ip : {"198.18.0.30", "198.18.0.4", "198.18.0.200"}) rows.AppendDiscovered(ip);
  rows.SetChecked(1, true);
  rows.Select(2);
  auto* tree = Widget<QTreeWidget>(MainWindowIds::IDC_LIST);
  QApplication::processEvents();
  QHeaderView* header = tree->header();
  const QPoint at(header->sectionViewportPosition(ColAddress) + 20, header->height() / 2);
  Click(header->viewport(), at, Qt::NoModifier);
  QApplication::processEvents();
  QStringList shown;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) shown << tree->topLevelItem(i)->text(ColAddress);
  EXPECT_EQ(shown.join(QLatin1Char(' ')).toStdString(), "198.18.0.4 198.18.0.30 198.18.0.200");
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), int(ColAddress));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_TRUE(tree->topLevelItem(2)->isSelected());
  Click(header->viewport(), at, Qt::NoModifier);
  QApplication::processEvents();
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(tree->topLevelItem(0)->text(ColAddress).toStdString(), "198.18.0.200");
  EXPECT_EQ(rows.Selected(), 2);

  rows.SetText(0, ColUpgrade, "no response");
  QTreeWidgetItem* item = tree->topLevelItem(1);
  ASSERT_EQ(item->text(ColUpgrade).toStdString(), "no response");
  EXPECT_GE(tree->columnWidth(ColUpgrade), tree->fontMetrics().horizontalAdvance(QStringLiteral("no response")));
  const QRect cell = tree->visualRect(tree->model()->index(1, ColUpgrade));
  QStyleOptionViewItem option;
  option.initFrom(tree);
  option.text = item->text(ColUpgrade);
  option.features = QStyleOptionViewItem::HasDisplay;
  EXPECT_GE(cell.width(), tree->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), tree).width());
  EXPECT_EQ(item->toolTip(ColUpgrade).toStdString(), "no response");
  EXPECT_EQ(View()->size(), View()->minimumSize());  // the window keeps its fixed size
  const QString shots = qEnvironmentVariable("CORVANE_SHOTS");
  if (!shots.isEmpty()) View()->grab().save(shots + QStringLiteral("/main-window-sorted.png"));
}

// The caption bar has a minimise box (and, the window being of fixed size, no
// maximise box); five decorative icons stand beside the help texts.
TEST_F(QtMainWindowTest, HasItsMinimiseBoxAndFiveIcons) {
  ASSERT_TRUE(dlg.Create());
  QDialog* view = View();
  EXPECT_EQ(view->windowType(), Qt::Window);
  EXPECT_TRUE(view->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(view->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  int icons = 0;
  for (auto* l : view->findChildren<QLabel*>())
    if (l->objectName().startsWith(QStringLiteral("icon")) && !l->pixmap().isNull() && !l->isHidden()) ++icons;
  EXPECT_EQ(icons, 5);

  CInputDlg input(ws, &dlg);
  ASSERT_TRUE(input.Create());
  auto* inputView = dynamic_cast<QDialog*>(input.View());
  EXPECT_EQ(inputView->windowType(), Qt::Dialog);
  EXPECT_FALSE(inputView->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

// The background's right-click menu offers the device list's Import (off
// while Add is) and Export; Export goes through Qt's save dialog, where a
// name typed without an extension gets ".csv".
TEST_F(QtMainWindowTest, TheBackgroundMenuExportsTheDeviceListThroughQtsSaveDialog) {
  ASSERT_TRUE(dlg.Create());
  dlg.Devices().AppendEntered("010.000.000.001", "admin", "secret-pw");
  dlg.EnableCommands(false);
  QStringList items;
  QTimer user;  // picks Export in the menu once it shows, then the file name in the save dialog
  QObject::connect(&user, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible() && items.isEmpty()) {
        for (QAction* a : menu->actions()) items << a->text() + (a->isEnabled() ? "" : " (off)");
        menu->actions().last()->trigger();
        menu->close();
      }
      if (auto* files = qobject_cast<QFileDialog*>(w); files && files->isVisible()) {
        // Typed into the name field (selectFile leaves a focused field alone).
        files->setDirectory(QString::fromStdString(dir.Path()));
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("site"));
        static_cast<QDialog*>(files)->accept();  // QFileDialog hides it
      }
    }
  });
  user.start(20);
  emit View()->customContextMenuRequested(QPoint(5, 5));
  const std::string file = dir.File("site.csv");
  for (int i = 0; i < 200 && !std::filesystem::exists(file); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
  EXPECT_EQ(items.join(QStringLiteral("|")).toStdString(),
            "&About Corvane...|Import Device List... (off)|Export Device List...");
  std::ifstream in(file, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "address,account,host name,mac\r\n10.0.0.1,admin,,\r\n");
}

// Keys typed into the real dialog come back as the bytes that go on the wire.
TEST(QtDialogs, WhatIsTypedIsWhatTheDialogHandsOn) {
  QtWindowSystem ws;
  CInputDlg input(ws, nullptr);
  QTimer::singleShot(0, [] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_TRUE(d);
    auto* address = d->findChild<IpAddressEdit*>(QStringLiteral("ctl1009"));
    for (int i = 0; i < 4; ++i) {
      address->octet(i)->selectAll();
      Keys(address->octet(i), i == 3 ? QStringLiteral("7") : QStringLiteral("10"));
    }
    Keys(d->findChild<QLineEdit*>(QStringLiteral("ctl1010")), QString::fromUtf8("adm\u20acin\u00e9"));
    Keys(d->findChild<QLineEdit*>(QStringLiteral("ctl1011")), QString::fromUtf8("\u0416p\u00e4ss"));
    d->findChild<QPushButton*>(QStringLiteral("ctl1"))->click();
  });
  const auto r = input.Ask(AccountInput{});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->address, (IPv4Bytes{10, 10, 10, 7}));
  EXPECT_EQ(r->account, "admin\xe9");
  EXPECT_EQ(r->password, "p\xe4ss");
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

// A short message under a longer title: the box is wide enough for its title
// bar's text and buttons (a window manager would cut the title otherwise).
TEST(QtDialogs, ANarrowMessageBoxKeepsItsTitleWhole) {
  QtWindowSystem ws;
  int width = 0, titleWidth = 0, bar = 0;
  std::string read;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    QFont bold = box->font();
    bold.setBold(true);
    titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
    bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
    width = box->width();
    read = box->accessibleDescription().toStdString();
    box->accept();
  });
  EXPECT_EQ(ws.MessageBox(nullptr, "Done", "Information", MbIcon::None, MbButtons::Ok), IDOK);
  EXPECT_GT(width, titleWidth + 3 * bar);
  EXPECT_EQ(read, "Done");
}

// Enter and Esc close the progress window, which has no button for them.
TEST(QtDialogs, EnterAndEscCloseTheProgressWindow) {
  QtWindowSystem ws;
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
    CProgress progress(ws, nullptr);
    QTimer::singleShot(50, [key] {
      QWidget* d = QApplication::activeModalWidget();
      ASSERT_TRUE(d);
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(d, &press);
    });
    QTimer guard;  // never hang the suite
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(-1);
    });
    guard.start(5000);
    progress.Open(10, "Upgrading Now... 198.018.000.010");
    EXPECT_TRUE(guard.isActive()) << "key " << key << " did not close it";
    EXPECT_FALSE(progress.IsOpen());
  }
}

// The transfer dialogs open with what they were loaded with; the batch
// fields take 16 characters. With CORVANE_SHOTS set, each is pictured.
TEST(QtDialogs, TheTransferDialogsOpenAndCanBePictured) {
  test::TempDir dir;
  const std::string firmware = dir.File("QUIVA-NMC_2.1.bin");
  {
    std::string header(64, '\0');
    header.replace(14, 9, "QUIVA NMC");
    header.replace(30, 5, "02.10");
    std::ofstream(firmware, std::ios::binary) << header;
  }
  QtWindowSystem ws;
  DeviceList rows;
  CUpgrade upgrade(ws, nullptr, rows);
  upgrade.firmwarePath = firmware;
  upgrade.firmwareName = "QUIVA-NMC_2.1.bin";
  CUpgradeAll batch(ws, nullptr);
  batch.firmwarePath = firmware;
  batch.firmwareName = "QUIVA-NMC_2.1.bin";
  batch.batchAccount = "admin";
  batch.batchPassword = "lilacfox";
  ConfigureAll configure(ws, nullptr);
  configure.configPath = "/home/admin/cards/snmp.ini";
  configure.batchAccount = "admin";
  configure.batchPassword = "lilacfox";
  CProgress progress(ws, nullptr);
  progress.blockCount = 390;
  progress.caption = "Upgrading Now... 198.018.000.010";
  ASSERT_TRUE(upgrade.Create() && batch.Create() && configure.Create() && progress.Create());
  auto* upgradeView = dynamic_cast<QDialog*>(upgrade.View());
  EXPECT_EQ(upgradeView->findChild<QLineEdit*>(QStringLiteral("ctl1013"))->text().toStdString(),
            "Product: QUIVA NMC, Ver: 02.10");
  auto* batchView = dynamic_cast<QDialog*>(batch.View());
  EXPECT_EQ(batchView->findChild<QLineEdit*>(QStringLiteral("ctl1066"))->text().toStdString(), firmware);
  auto* progressView = dynamic_cast<QDialog*>(progress.View());
  progress.SetPosition(150);
  EXPECT_EQ(progressView->windowTitle().toStdString(), "Upgrading Now... 198.018.000.010");
  EXPECT_FALSE(progressView->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(progressView->findChild<QProgressBar*>(QStringLiteral("ctl1034"))->maximum(), 390);
  const QString shots = qEnvironmentVariable("CORVANE_SHOTS");
  if (!shots.isEmpty()) {
    upgradeView->grab().save(shots + QStringLiteral("/upgrade.png"));
    batchView->grab().save(shots + QStringLiteral("/batch-upgrade.png"));
    progressView->grab().save(shots + QStringLiteral("/progress.png"));
    dynamic_cast<QDialog*>(configure.View())->grab().save(shots + QStringLiteral("/batch-configuration.png"));
  }
  for (QDialog* d : {batchView, dynamic_cast<QDialog*>(configure.View())}) {
    auto* account = d->findChild<QLineEdit*>(QStringLiteral("ctl1010"));
    Keys(account, QStringLiteral("-of-the-whole-rack"));
    EXPECT_EQ(account->text().size(), 16);
  }
}

// Opened by a tick of the main window's timer 1 on the real Qt loop, the
// real dialog 131 shows the card's values (a time server longer than its
// input limit whole), takes typing, and OK writes what it shows. With
// CORVANE_SHOTS set it is saved there as configuration.png.
TEST(QtDialogs, ConfigurationOpensFromATickWithTheCardsValues) {
  test::TempDir dir;
  QtWindowSystem ws;
  MainWindowOptions o;
  o.openTftp = false;
  o.settingsDirectory = dir.Path();
  o.adapters = [] { return std::vector<Adapter>{}; };
  CCorvaneDlg main(ws, o);
  Captured q(main);
  ASSERT_TRUE(main.Create());
  const int row = main.Devices().AppendEntered("010.000.000.001", "admin", "pw");
  main.Devices().SetText(row, ColVersion, "2.0.24");
  main.Devices().SetText(row, ColModel, "QUIVA UPS 3000");
  main.Devices().Select(row);
  const std::string longServer(60, 's');
  const std::string reply = "OmrikWebConfig\tConfigure\tups contact\tups-lab\track 4\t10.0.0.1\t255.0.0.0\t"
                            "10.0.0.254\t10.0.0.53\t0\t1\t0\t8080\t23\t1\t27\t" + longServer +
                            "\t\t11\t02\t28\t23\t59\t07\t3\tfe80::1\t64\tfe80::fe\t2001:db8::53\t0\t";
  main.OnCommand(MainWindowIds::IDC_CONFIGURATION);
  ASSERT_EQ(q.texts.size(), 1u);
  const std::string encoded = test::Encode(reply);
  main.Endpoint().Receive(encoded.data(), encoded.size(), 0x0A000001);

  bool seen = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || d->windowTitle() != QStringLiteral("Configuration")) return;
    user.stop();
    seen = true;
    EXPECT_EQ(main.Controller().State(), OperationState::Idle);
    const auto edit = [&](int id) { return d->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)); };
    const auto button = [&](int id) { return d->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(id)); };
    using enum ConfigurationIds::Id;
    EXPECT_EQ(edit(IDC_HOST_NAME)->text(), QStringLiteral("ups-lab"));
    EXPECT_EQ(edit(IDC_DATE)->text(), QStringLiteral("02/28/2011"));
    EXPECT_EQ(edit(IDC_IPV6_ADDRESS)->text(), QStringLiteral("fe80::1"));
    EXPECT_EQ(edit(IDC_TIME_SERVER1)->text().toStdString(), longServer);
    Keys(edit(IDC_TIME_SERVER1), QStringLiteral("x"));  // already past the limit: typing cannot lengthen it
    EXPECT_EQ(edit(IDC_TIME_SERVER1)->text().toStdString(), longServer);
    EXPECT_TRUE(button(IDC_DHCP_DISABLE)->isChecked());
    EXPECT_TRUE(button(IDC_MANUAL)->isChecked());
    EXPECT_TRUE(button(IDC_ADMIN_ANY)->isChecked());
    EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("ctl1036"))->currentText(),
              QStringLiteral("GMT+12 Auckland,Wellington"));
    auto* ip = d->findChild<IpAddressEdit*>(QStringLiteral("ctl1029"));
    EXPECT_EQ(ip->octet(0)->text(), QStringLiteral("10"));
    EXPECT_FALSE(button(IDC_RESET_DEFAULT)->isHidden());
    EXPECT_FALSE(button(IDC_SNMPV3)->isHidden());
    // The address and the mask retyped as a user does, tabbing into each.
    for (const auto& [id, keys] : {std::pair{IDC_IP_ADDRESS, "10.0.0.14"}, std::pair{IDC_SUBNET_MASK, "255.255.255.0"}}) {
      d->findChild<IpAddressEdit*>(QStringLiteral("ctl%1").arg(id))->octet(0)->setFocus(Qt::TabFocusReason);
      TypeAtFocus(d, keys);
    }
    edit(IDC_HOST_NAME)->selectAll();
    Keys(edit(IDC_HOST_NAME), QStringLiteral("ups-lab-2\tmore-than-sixteen"));
    EXPECT_EQ(edit(IDC_HOST_NAME)->text(), QStringLiteral("ups-lab-2more-th"));
    button(IDC_HTTP_DISABLE)->click();
    const QString shots = qEnvironmentVariable("CORVANE_SHOTS");
    if (!shots.isEmpty()) d->grab().save(shots + QStringLiteral("/configuration.png"));
    button(IDC_CFG_OK)->click();
  });
  user.start(20);
  QEventLoop wait;
  QTimer done;
  QObject::connect(&done, &QTimer::timeout, [&] {
    if (q.texts.size() >= 2) wait.quit();
  });
  done.start(20);
  QTimer::singleShot(10000, &wait, &QEventLoop::quit);  // never hang the suite
  wait.exec();
  EXPECT_TRUE(seen);
  ASSERT_EQ(q.texts.size(), 2u);
  EXPECT_EQ(q.texts[1], "Corvane\tSetConfigure\t010.000.000.001\t\tadmin\tpw\tups contact\tups-lab-2more-th\track 4\t"
                       "10.0.0.14\t255.255.255.0\t10.0.0.254\t10.0.0.53\t0\t0\t0\t8080\t23\t1\t27\t" + longServer +
                       "\t\t11\t2\t28\t23\t59\t7\t3\tfe80::1\t64\tfe80::fe\t2001:db8::53\t0\t");
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
