// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's pictures, drawn in code: the application icon (resource 128),
// the decorative icons (136, 137) and the address dialog's icon (138).
#include <QPixmap>

class QWidget;

namespace corvane {

QPixmap IconPicture(int resource, int size);

// Fills every label of a template named "icon<resource>_<n>" with its picture.
void PlaceIcons(QWidget* form);

}  // namespace corvane
