#include <QApplication>
#include <QIcon>

#include "app/CorvaneApp.h"
#include "gui/Icons.h"
#include "gui/QtWindowSystem.h"
#include "platform/InheritedSocket.h"

int main(int argc, char** argv) {
  // Port 69 as corvane-launcher or systemd hands it over; taken before Qt
  // starts a thread, since taking it changes the environment.
  corvane::MainWindowOptions options;
  options.tftpFd = corvane::TakeInheritedDatagramSocket();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
  QApplication::setWindowIcon(QIcon(corvane::IconPicture(128, 64)));
  corvane::QtWindowSystem windows;
  corvane::CCorvaneApp theApp;
  return theApp.InitInstance(windows, std::move(options));
}
