// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Icons.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

// Draws a white sign on a rounded, coloured tile, transparent outside it. The number picks colour
// and sign separately: 128 and 138 share the bolt but not the colour, and a number other than 128,
// 136 and 138 gets the key. The signs are placed in fractions of the side, so they scale with
// `size`.
QPixmap IconPicture(int resource, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(1, 1, size - 2, size - 2);
  QColor base = resource == 128 ? QColor(0x1f, 0x5f, 0x9f) : resource == 136 ? QColor(0x2e, 0x8b, 0x57)
               : resource == 137 ? QColor(0xc0, 0x7a, 0x1a) : QColor(0x55, 0x55, 0x99);
  p.setBrush(base);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(r, size / 6.0, size / 6.0);
  // The pen is still off, so the bolt is a plain fill; the other two signs swap this brush for a
  // white pen.
  p.setBrush(Qt::white);
  const double s = size;
  if (resource == 128 || resource == 138) {
    // A card with a lightning bolt: power equipment on the network.
    QPainterPath bolt;
    bolt.moveTo(s * 0.56, s * 0.12);
    bolt.lineTo(s * 0.28, s * 0.56);
    bolt.lineTo(s * 0.48, s * 0.56);
    bolt.lineTo(s * 0.40, s * 0.88);
    bolt.lineTo(s * 0.72, s * 0.42);
    bolt.lineTo(s * 0.52, s * 0.42);
    bolt.closeSubpath();
    p.drawPath(bolt);
  } else if (resource == 136) {
    // A magnifier: searching the LAN.
    p.setPen(QPen(Qt::white, s * 0.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.44, s * 0.44), s * 0.2, s * 0.2);
    p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.8, s * 0.8));
  } else {
    // A key: accounts and passwords.
    p.setPen(QPen(Qt::white, s * 0.09));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.32, s * 0.5), s * 0.14, s * 0.14);
    p.drawLine(QPointF(s * 0.46, s * 0.5), QPointF(s * 0.82, s * 0.5));
    p.drawLine(QPointF(s * 0.72, s * 0.5), QPointF(s * 0.72, s * 0.66));
  }
  return pm;
}

void PlaceIcons(QWidget* form) {
  for (QLabel* icon : form->findChildren<QLabel*>()) {
    const QString n = icon->objectName();
    // Reads three characters after "icon", so "icon136_2" gives 136. Text that is no number gives
    // 0, which draws the key on the default colour.
    if (n.startsWith(QStringLiteral("icon"))) icon->setPixmap(IconPicture(n.mid(4, 3).toInt(), 32));
  }
}

}  // namespace corvane
