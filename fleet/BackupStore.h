// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Backups before change: a card's configuration as read (the "config get
// --json" object) saved before anything is written to the card, and the
// reading of such a file for "config restore".
#include <ctime>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wire/DeviceConfig.h"

namespace corvane {

// The "config get --json" object of a configuration: every field of
// kConfigFields (texts as UTF-8, the rest as numbers), then hasUserLimits
// and hasIPv6.
nlohmann::ordered_json ConfigJson(const DeviceConfig& config);
// Its text (two-space indent, a final line break).
std::string ConfigurationJsonText(const DeviceConfig& config);

// $XDG_STATE_HOME/corvane/backups, else ~/.local/state/corvane/backups; a
// relative XDG_STATE_HOME is ignored, as the XDG rules say. Empty when
// neither variable gives an absolute directory. getenv is injectable for tests.
using EnvLookup = std::function<const char*(const char*)>;
std::string BackupDirectory(const EnvLookup& env);

// "198.18.0.10_20261215T102401Z.json": the card's address and the UTC time.
std::string BackupFileName(const std::string& address, std::time_t when);

// Saves content under directory (created 0700 with its missing parents) as
// BackupFileName(address, when), mode 0600, through the descriptor that
// created it (never following a link, never opened again by name); an
// existing backup or link is never replaced (a "-2", "-3"... is added). A
// directory that is not the user's own, or that its group or others may
// write, is refused with a message naming it. The path written, or nothing
// with the reason in error.
std::optional<std::string> WriteBackupIn(const std::string& directory, const std::string& address,
                                         const std::string& content, std::time_t when, std::string& error);

// The one store of backups: every configuration write of a fleet, one
// card or many, saves the card's configuration as read here first, and only
// when a write follows.
class BackupStore {
 public:
  explicit BackupStore(std::string directory, std::function<std::time_t()> now = [] { return std::time(nullptr); })
      : directory_(std::move(directory)), now_(std::move(now)) {}
  // The path written, or nothing with the reason.
  std::optional<std::string> Save(const std::string& address, const DeviceConfig& config, std::string& error) const;
  const std::string& Directory() const { return directory_; }

 private:
  std::string directory_;
  std::function<std::time_t()> now_;
};

// A backup file read back: each field as the FIELD=VALUE value it gives, in
// the file's order, and the card shape it was taken from.
struct BackupContent {
  std::vector<std::pair<std::string, std::string>> fields;
  bool hasUserLimits = false;
  bool hasIPv6 = false;
};

// Refuses (nothing, with the reason) what is not a backup: not a JSON
// object, an unknown field, a value of the wrong type, no hasUserLimits or
// hasIPv6.
std::optional<BackupContent> ReadBackup(const std::string& text, std::string& error);

// The fields of a configuration as ReadBackup gives them for a backup of it.
BackupContent BackupOf(const DeviceConfig& config);

// What restoring the backup asks of a card that holds `card`: FIELD=VALUE
// for each field of the card's shape whose value differs, in the backup's
// order, for the checks of "config set". A field the card holds already is
// left out, so that a value the card reported but a user could not type
// goes back as it is.
std::vector<std::string> RestoreAssignments(const BackupContent& backup, const DeviceConfig& card);

}  // namespace corvane
