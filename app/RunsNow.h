// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a command says when the other kind of run is under way: the transfer
// dialogs' transfers and the fleet tools wait for each other.

namespace corvane {

inline constexpr const char* kTransferRuns =
    "A transfer of the Upgrade, Batch Upgrade or Batch Configuration dialog is running. Start this once it "
    "has ended.";
inline constexpr const char* kFleetToolRuns = "A tool for the checked cards is running. Start this once it has ended.";

}  // namespace corvane
