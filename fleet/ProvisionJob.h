// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// New cards given their addresses and names from a plan: each card of the
// run is a row of the plan, named by its MAC and found by the run's Discover
// round (FleetRun), then:
//
//   read       its configuration, where it answers now (by the limited
//              broadcast naming its MAC where other cards answer there too,
//              or it lies outside the PC's classful network)
//   compare    the row's fields with the card's; none differs: unchanged
//   back up    the configuration as read (BackupStore): nothing is changed
//              without it
//   write      SetConfigure, every other field as read
//   wait       when its address changed: asked (a Discover naming its MAC)
//              at the new address until it answers or the wait is over:
//              not back at ADDRESS
//   read back  where it answers now: the row's fields as wanted:
//              provisioned, else written, read back differs
//
// A row that the plan's check refused (another row names its MAC or its
// address, another card answers at its address) ends so before it is even
// looked for. Checked instead of written, a card ends matches or differs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fleet/BackupStore.h"
#include "fleet/FleetRun.h"
#include "operations/Refusal.h"

namespace corvane {

struct ProvisionRow {
  // The record the card should hold, judged against the card as read, or
  // why the row's values are not for this card.
  std::function<Checked<DeviceConfig>(const DeviceConfig& read)> want;
  std::vector<std::string> fields;  // the names compared (DifferingFields)
  // Refused by the plan's check: how it ends, nothing sent to it.
  std::optional<CardResult> judged;
};

struct ProvisionWork {
  std::vector<ProvisionRow> rows;  // one per card of the run, in its order
  bool check = false;              // read and compare only
  const BackupStore* backups = nullptr;
  std::string password;            // every card's
  int waitSeconds = 60;            // for a card to answer at its new address
};

// "198.19.1.50_00-19-c6-00-00-51": a card's backup name, its address and
// (when it is one) its MAC, so that cards of one address keep theirs apart.
std::string ProvisionBackupName(const FleetCard& card);

class ProvisionJob : public IFleetJob {
 public:
  ProvisionJob(FleetNetwork& network, ProvisionWork work);
  ~ProvisionJob() override;
  std::unique_ptr<ICardTurn> Turn(std::size_t index, const FleetCard& card, Ended ended) override;
  std::optional<CardResult> Judged(std::size_t index) const override;
  // Only its reads and writes at a shared address take turns: a card's
  // wait at its new address lets the next card of the old one be read.
  bool KeepsSharedAddressesApart() const override { return true; }
  Activity Now() const override;

 private:
  class CardTurn;
  friend class CardTurn;
  FleetNetwork& network_;
  ProvisionWork work_;
  IdentityQuestions questions_;
  AddressTurns turnsAt_;
  int waiting_ = 0;  // cards asked at their new address now
};

}  // namespace corvane
