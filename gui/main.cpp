#include <QApplication>
#include <QIcon>

#include "app/CorvaneApp.h"
#include "gui/Icons.h"
#include "gui/QtWindowSystem.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
  QApplication::setWindowIcon(QIcon(corvane::IconPicture(128, 64)));
  corvane::QtWindowSystem windows;
  corvane::CCorvaneApp theApp;
  return theApp.InitInstance(windows);
}
