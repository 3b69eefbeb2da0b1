// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// On Linux Qt names a drop-down list after its current item and ignores the
// accessible name the template gives it ("LAN", "Time Zone:"): a screen
// reader then hears "198.18.0.1" and not what the list is for. Each
// template's drop-down list (object name "ctl<id>") is exposed with its own
// name instead, the current item as its value.
namespace corvane {

// Once, before the first dialog is built.
void InstallNamedComboAccessibility();

}  // namespace corvane
