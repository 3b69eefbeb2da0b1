// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/QtWindowSystem.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <QUrl>

#include "gui/NamedCombo.h"
#include "gui/QtDialogView.h"
#include "gui/QtTemplates.h"
#include "gui/QtText.h"

namespace corvane {

// Carries the window layer's requests over to Qt and brings the results back in the layer's own
// types. Showing, running and ending a view cast it to QtDialogView unchecked, so it must be one
// that CreateView made; a parent may be null. Message texts and filters are converted as Latin-1
// bytes, while paths use the local 8-bit encoding. The two filter helpers prepare the layer's
// filter list for the file dialogs.
QString QtFileFilter(const std::string& filter) {
  // "Name|pattern|Name|pattern" into Qt's "Name (pattern);;Name (pattern)";
  // the patterns of one entry are separated by ';' in both.
  const QStringList parts = FromBytes(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  // Parts are taken in pairs, and a last name without its pattern is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // A pattern list already in the name is cut off, or it would show twice: "CSV files
    // (*.csv)|*.csv;*.txt" gives "CSV files (*.csv *.txt)".
    filters << QStringLiteral("%1 (%2)").arg(parts[i].section(QLatin1Char('('), 0, 0).trimmed(), patterns);
  }
  return filters.join(QStringLiteral(";;"));
}

QString QtDefaultSuffix(const std::string& filter) {
  const QStringList parts = FromBytes(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  if (parts.size() < 2) return {};
  const QString first = parts[1].section(QLatin1Char(';'), 0, 0).trimmed();
  // Fewer than three characters leave nothing after "*."; from "*.csv;*.txt" the first pattern
  // passes and yields "csv".
  if (!first.startsWith(QStringLiteral("*.")) || first.size() < 3) return {};
  const QString suffix = first.mid(2);
  // "*.*" gets this far with the suffix "*", which must not be appended to a file name.
  return suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')) ? QString() : suffix;
}

QtWindowSystem::QtWindowSystem() { InstallNamedComboAccessibility(); }

QDialog* QtWindowSystem::BuildTemplate(int templateId, QWidget* parent) {
  // Held here until the build succeeds, so that a template without a form deletes the dialog
  // again; release then gives it up to the caller.
  auto d = std::make_unique<QDialog>(parent);
  return corvane::BuildTemplate(templateId, d.get()) ? d.release() : nullptr;
}

std::unique_ptr<IDialogView> QtWindowSystem::CreateView(int templateId, CDialog& dialog, IDialogView* parent) {
  auto view = std::make_unique<QtDialogView>(templateId, dialog, dynamic_cast<QtDialogView*>(parent));
  if (!view->Built()) return nullptr;
  return view;
}

void QtWindowSystem::ShowView(IDialogView& view) { static_cast<QtDialogView&>(view).show(); }

int QtWindowSystem::RunModal(IDialogView& view, CDialog&) { return static_cast<QtDialogView&>(view).exec(); }

void QtWindowSystem::EndModal(IDialogView& view, int code) { static_cast<QtDialogView&>(view).EndWith(code); }

int QtWindowSystem::MessageBox(IDialogView* parent, const std::string& text, const std::string& title, MbIcon icon,
                               MbButtons buttons) {
  QMessageBox box(dynamic_cast<QtDialogView*>(parent));
  box.setWindowTitle(FromBytes(title));
  box.setText(FromBytes(text));
  box.setIcon(icon == MbIcon::Warning ? QMessageBox::Warning
              : icon == MbIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
  if (buttons == MbButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  box.setAccessibleName(FromBytes(title));
  box.setAccessibleDescription(FromBytes(text));
  // A short message makes a box narrower than its title bar needs: the
  // window manager would cut "Information" to "Inf...ion". QMessageBox sizes
  // itself from its layout, so a spacer there holds it wide enough for the
  // title (measured bold, as title bars mostly draw it) and the bar's icon
  // and buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    QFont bold = box.font();
    bold.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    // Five bar heights make room for the icon and the buttons: with a bar of 30 pixels and a title
    // of 80, the spacer asks for 230.
    const int needed = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 5 * bar;
    // The spacer has no height of its own and spans every column of a new last row, so it widens
    // the box as a whole; the layout owns it from here.
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  const int r = box.exec();
  // Only the Yes button gives IDYES; closing the box in another way counts as No.
  if (buttons == MbButtons::YesNo) return r == QMessageBox::Yes ? IDYES : IDNO;
  return IDOK;
}

std::optional<std::string> QtWindowSystem::OpenFile(IDialogView* parent, const std::string& filter,
                                                    const std::string& initialPath) {
  const QString file = QFileDialog::getOpenFileName(dynamic_cast<QtDialogView*>(parent), QString(),
                                                    QString::fromLocal8Bit(initialPath.c_str()),
                                                    QtFileFilter(filter));
  if (file.isEmpty()) return std::nullopt;
  const QByteArray local = file.toLocal8Bit();
  return std::string(local.constData(), std::size_t(local.size()));
}

std::optional<std::string> QtWindowSystem::SaveFile(IDialogView* parent, const std::string& filter,
                                                    const std::string& initialPath) {
  // An object rather than Qt's static call, because the default suffix can only be set on an
  // instance.
  QFileDialog dialog(dynamic_cast<QtDialogView*>(parent), QString(), QString::fromLocal8Bit(initialPath.c_str()),
                     QtFileFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // With "*.csv" first in the filter, the typed name "cards" comes back as "cards.csv".
  dialog.setDefaultSuffix(QtDefaultSuffix(filter));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QByteArray local = dialog.selectedFiles().first().toLocal8Bit();
  return std::string(local.constData(), std::size_t(local.size()));
}

bool QtWindowSystem::ShellOpen(const std::string& target) {
  const QString t = QString::fromLocal8Bit(target.c_str());
  // Only "://" makes the target a URL: "/tmp/a.csv" has none and is opened as a file.
  const QUrl url = t.contains(QStringLiteral("://")) ? QUrl(t) : QUrl::fromLocalFile(t);
  return QDesktopServices::openUrl(url);
}

// A relative path is resolved against the working directory before it becomes a URL.
bool QtWindowSystem::OpenLocalFile(const std::string& path) {
  // A file URL built from the path: "http://x" in it stays part of a file name.
  const QString file = QFileInfo(QString::fromLocal8Bit(path.c_str())).absoluteFilePath();
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace corvane
