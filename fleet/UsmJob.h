// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SNMPv3 tables of many cards: each card's turn reads its table and,
// for a change, writes it where it differs and reads it back where that
// shows the change (a user's keys cannot be read back: "written").
#include <functional>
#include <string>
#include <variant>

#include "fleet/FleetRun.h"
#include "operations/SnmpOperation.h"

namespace corvane {

struct UsmWork {
  // Without `edit` the tables are only read.
  // What to send for the card's table as read: the edit (Cancel: the card
  // holds it already, unchanged), or why the change is not for this card.
  std::function<std::variant<UsmEdit, std::string>(const UsmTable& read)> edit;
  // Whether the table as read back shows the change; none: it cannot be read back.
  std::function<bool(const UsmTable& table)> shows;
  // What the card shows instead, for its line.
  std::function<std::string(const UsmTable& table)> readBack;
  std::string password;
};

class UsmJob : public IFleetJob {
 public:
  UsmJob(FleetNetwork& network, UsmWork work) : network_(network), work_(std::move(work)) {}
  std::unique_ptr<ICardTurn> Turn(std::size_t index, const FleetCard& card, Ended ended) override;

 private:
  class CardTurn;
  FleetNetwork& network_;
  UsmWork work_;
};

}  // namespace corvane
