// SPDX-License-Identifier: GPL-3.0-or-later
// Presses Discover in the real Qt main window (offscreen) and writes the
// device list as JSON when the busy state is over. Run inside the test LAN.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "app/CorvaneDlg.h"
#include "cli/Output.h"
#include "gui/QtWindowSystem.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUT.json [SCREENSHOT.png]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvane::QtWindowSystem windows;
  corvane::MainWindowOptions options;
  options.tftpPort = 0;
  corvane::CCorvaneDlg dlg(windows, options);
  if (!dlg.Create() || !dlg.EndpointReady()) return 1;
  auto* view = dynamic_cast<QWidget*>(dlg.View());
  auto* discover = view->findChild<QPushButton*>(QStringLiteral("ctl1001"));
  QTimer::singleShot(0, discover, &QPushButton::click);
  QTimer poll;
  bool started = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!discover->isEnabled()) started = true;
    if (started && discover->isEnabled()) QCoreApplication::exit(0);
  });
  poll.start(50);
  QTimer::singleShot(60000, &app, [&] { app.exit(1); });
  const int rc = app.exec();
  std::ofstream(argv[1]) << corvane::cli::DeviceListJson(dlg.Devices());
  if (argc == 3) view->grab().save(QString::fromLocal8Bit(argv[2]));
  return rc;
}
