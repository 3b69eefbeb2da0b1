// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/QtText.h"

#include <QByteArray>

namespace corvane {

// Both directions pass explicit sizes, so a zero byte inside the text neither ends it nor is lost.
QString FromBytes(const std::string& bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }

std::string ToBytes(const QString& text) {
  const QByteArray b = text.toLatin1();
  return std::string(b.constData(), std::size_t(b.size()));
}

}  // namespace corvane
