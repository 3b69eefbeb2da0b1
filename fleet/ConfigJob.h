// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration of many cards: each card's turn reads it and, as the
// job's mode says, compares it with the values wanted, or writes them and
// reads the card back. One card is a fleet of one.
//
//   Read    read                                   read | failure
//   Check   read, compare                          matches | differs
//   Write   read, compare, back up (only when a    unchanged | verified |
//           write follows), write, read back       written, read back differs
//   Reset   ask the card its version and model     done (Reset sent)
//           (does it offer Reset?), read, back up,
//           Reset
//
// The values are judged by the front end before anything is sent; what
// depends on the card (the IPv6 fields while its DHCPv6 client is on, a
// record too long for its account) is judged per card, and a card the
// values are not for ends not reached, with why in its notes.
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fleet/BackupStore.h"
#include "fleet/FleetRun.h"
#include "operations/ConfigurationOperation.h"
#include "operations/Refusal.h"

namespace corvane {

// The named fields (kConfigFields names, and "date" and "time") whose value
// on `card` is not the one in `wanted`.
std::vector<FieldDifference> DifferingFields(const std::vector<std::string>& names, const DeviceConfig& card,
                                             const DeviceConfig& wanted);
// "timeServer1=pool (wanted ntp1), ..." with the texts escaped.
std::string DifferencesText(const std::vector<FieldDifference>& differences);

// A configuration outcome other than a record or a write, as a card's result.
CardResult ConfigurationFailure(const ConfigurationOutcome& outcome);

// A failure later in a card's turn, keeping what the turn found and saved
// by then: its notes first, its backup, the configuration read.
CardResult FailureAfter(CardResult failure, const CardResult& sofar);

// Once a card is read, the rule of every job that writes only where a value
// differs: the values wanted for it, judged, compared with the card's, and
// in a check only compared. The values to write, or the word the card ends
// with; `result` gets the differences and, when the values are not for the
// card, why.
std::variant<DeviceConfig, CardOutcome> ValuesToWrite(const Checked<DeviceConfig>& wanted,
                                                      const std::vector<std::string>& fields,
                                                      const DeviceConfig& read, const CardAccess& access,
                                                      bool check, CardResult& result);

// Saves `read` as `name` in `store` (none: nothing to save) and notes where
// in `result`; why, when it could not be saved.
std::optional<std::string> KeepBackup(const BackupStore* store, const std::string& name, const DeviceConfig& read,
                                      CardResult& result);

// One card's configuration, read: a stage of other jobs' turns
// (upload-config backs a card up before its upload).
class ConfigReader : private ConfigurationOperation::Host, private IConfigurationEditor {
 public:
  // The record, or nothing and the card's result that says why.
  using Done = std::function<void(std::optional<DeviceConfig> read, CardResult failure)>;
  explicit ConfigReader(FleetNetwork& network);
  ~ConfigReader() override;
  void Start(const CardAccess& card, Done done);
  // Nothing more is told.
  void Abandon();

 private:
  void Finish(std::optional<DeviceConfig> read, CardResult failure);
  void ConfigurationWaiting(bool) override {}
  void ConfigurationRead() override;
  void ConfigurationAnswered(const std::string& word) override;
  void Ended(const ConfigurationOutcome& outcome) override;
  ConfigurationEdit EditConfiguration(const DeviceConfig& read) override;

  FleetNetwork& network_;
  ConfigurationOperation operation_;
  Done done_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Cards at once unless told otherwise: writes one card after the other,
// reads ten at once.
inline constexpr int kConfigWritesAtOnce = 1;
inline constexpr int kConfigReadsAtOnce = 10;

struct ConfigWork {
  enum class Mode { Read, Check, Write, Reset };
  Mode mode = Mode::Read;
  // Check, Write: the record the card should hold, judged against the card
  // as read, or why the values are not for this card.
  std::function<Checked<DeviceConfig>(const DeviceConfig& read)> want;
  // Check, Write: the fields named, compared (DifferingFields by default).
  std::vector<std::string> fields;
  // Write, Reset: where the card's configuration is saved before the change.
  const BackupStore* backups = nullptr;
  // Every card's password (the batch password; one card's own).
  std::string password;
  OwnPassword ownPassword;  // a card's own, where the front end keeps one
};

class ConfigJob : public IFleetJob {
 public:
  ConfigJob(FleetNetwork& network, ConfigWork work);
  ~ConfigJob() override;
  std::unique_ptr<ICardTurn> Turn(std::size_t index, const FleetCard& card, Ended ended) override;

 private:
  class CardTurn;
  FleetNetwork& network_;
  ConfigWork work_;
  IdentityQuestions questions_;
};

}  // namespace corvane
