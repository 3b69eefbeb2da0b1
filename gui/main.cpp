// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "app/CorvaneApp.h"
#include "gui/Icons.h"
#include "gui/QtWindowSystem.h"
#include "platform/InheritedSocket.h"

int main(int argc, char** argv) {
  // Answered before Qt starts, so that they need no display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("corvane %s\n", CORVANE_VERSION);
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "Usage: corvane [QT-OPTIONS]\n\n"
        "The desktop program of Corvane: finds, configures and upgrades the network\n"
        "cards of power equipment. It takes Qt's own options (-platform, -style, ...)\n"
        "and no others; corvane-cli is the same program for scripts. See corvane(1).\n\n"
        "  --version  print the version and exit\n"
        "  --help     show this help\n");
    return 0;
  }
  // Port 69 as corvane-launcher or systemd hands it over; taken before Qt
  // starts a thread, since taking it changes the environment.
  corvane::MainWindowOptions options;
  options.tftpFd = corvane::TakeInheritedDatagramSocket();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
  // Lets a Wayland desktop match the window to corvane.desktop and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));
  QApplication::setWindowIcon(QIcon(corvane::IconPicture(128, 64)));
  corvane::QtWindowSystem windows;
  corvane::CCorvaneApp theApp;
  return theApp.InitInstance(windows, std::move(options));
}
