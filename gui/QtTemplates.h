// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt side of the dialog templates: one Qt Designer .ui file per dialog,
// found by the dialog's constant (app/Templates.h).
class QDialog;

namespace corvane {

// Builds the template into a fresh dialog; false when no .ui is registered.
bool BuildTemplate(int templateId, QDialog* dialog);

}  // namespace corvane
