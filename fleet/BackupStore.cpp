// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/BackupStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "devices/Csv.h"
#include "fleet/JsonText.h"

namespace corvane {

// Turns a card's configuration into JSON, keeps it as a file in a private directory, and reads
// such a file back to find what a restore must change. ConfigJson sets the form for both ways:
// Save writes its text, and ReadBackup takes the known names and their types from it.
// RestoreAssignments compares a backup with a card only after the card's configuration has gone
// through the same reader. Failures come back as an empty result with the reason in error.
nlohmann::ordered_json ConfigJson(const DeviceConfig& c) {
  nlohmann::ordered_json j;
  for (const ConfigField& field : kConfigFields) {
    // JSON text must be UTF-8, so a Latin-1 byte such as 0xE9 becomes the two bytes 0xC3 0xA9.
    if (IsTextField(field)) j[field.name] = Latin1ToUtf8(FieldValueText(c, field));
    else j[field.name] = FieldNumber(c, field);
  }
  j["hasUserLimits"] = c.hasUserLimits;
  j["hasIPv6"] = c.hasIPv6;
  return j;
}

namespace {

// mkdir -p, each missing directory 0700; then the directory opened, and
// refused unless it is the user's own and only the user may write it: a
// backup is written before a change, and nobody else may swap or plant a
// file there. Every later step goes through the descriptor (-1 on refusal).
int OpenBackupDirectory(const std::string& path, std::string& error) {
  // Cuts the path at each slash and at its end: "/a/b" makes "/a", then "/a/b". Starting at 1
  // passes over the leading slash. EEXIST is no failure here; if the last name turns out to be a
  // plain file, O_DIRECTORY refuses it below.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot create the directory " + EscapedLocal(part) + ": " + std::strerror(errno);
      return -1;
    }
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st{};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = errno == ENOTDIR ? EscapedLocal(path) + " is not a directory"
                             : "cannot open the directory " + EscapedLocal(path) + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
  // Asked of the open descriptor, so the answer is about the very directory the backup is then
  // created in. Mode 0755 passes; 0775 is refused for its group write bit.
  if (st.st_uid != ::geteuid()) {
    error = "the backup directory " + EscapedLocal(path) + " belongs to another user (uid " +
            std::to_string(st.st_uid) + "); backups are kept only in a directory of your own";
  } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    error = "the backup directory " + EscapedLocal(path) + " may be written by others (mode " + mode +
            "); backups are kept only in a directory that you alone may write (chmod go-w)";
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

bool WriteAll(int fd, const std::string& content) {
  // A write may take only part of the content, so the rest is offered again from where it stopped.
  // An interrupted call is repeated; a call that takes nothing counts as a failure, or the loop
  // would not end.
  for (std::size_t at = 0; at < content.size();) {
    const ssize_t n = ::write(fd, content.data() + at, content.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += std::size_t(n);
  }
  return true;
}

}  // namespace

std::string ConfigurationJsonText(const DeviceConfig& config) { return DumpJson(ConfigJson(config), 2) + "\n"; }

std::string BackupDirectory(const EnvLookup& env) {
  const char* state = env("XDG_STATE_HOME");
  // An unset, empty or relative value falls through to HOME; the empty result at the end is what
  // WriteBackupIn refuses.
  if (state && state[0] == '/') return std::string(state) + "/corvane/backups";
  const char* home = env("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/corvane/backups";
  return {};
}

std::string BackupFileName(const std::string& address, std::time_t when) {
  // UTC, so that the hour repeated when local clocks go back does not give two backups the same
  // stamp.
  std::tm utc{};
  gmtime_r(&when, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return address + "_" + stamp + ".json";
}

std::optional<std::string> WriteBackupIn(const std::string& directory, const std::string& address,
                                         const std::string& content, std::time_t when, std::string& error) {
  if (directory.empty()) {
    error = "no directory for backups: neither XDG_STATE_HOME nor HOME names an absolute directory";
    return std::nullopt;
  }
  const int dir = OpenBackupDirectory(directory, error);
  if (dir < 0) return std::nullopt;
  const std::string name = BackupFileName(address, when);
  // Without the five characters of ".json", so that the number goes before the extension.
  const std::string stem = name.substr(0, name.size() - 5);
  std::optional<std::string> written;
  bool failed = false;
  // Tries the plain name, then "-2" up to "-100". Only a name already taken leads to the next try;
  // another error ends the loop, and failed keeps its message from being replaced by the one about
  // too many backups.
  for (int n = 1; n <= 100 && !written && !failed; ++n) {
    const std::string file = n == 1 ? name : stem + "-" + std::to_string(n) + ".json";
    const std::string path = directory + "/" + file;
    // Created here, never replacing another backup nor following a link, and
    // written through this descriptor: never opened again by its name.
    const int fd = ::openat(dir, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = "cannot write " + EscapedLocal(path) + ": " + std::strerror(errno);
      failed = true;
      break;
    }
    // The mode given to openat is reduced by the umask; fchmod sets it exactly. Success is claimed
    // only after fsync, as a change to the card relies on this file.
    const bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
    // Kept before close, which may set errno itself.
    const int why = ok ? 0 : errno;
    if (::close(fd) != 0 || !ok) {
      ::unlinkat(dir, file.c_str(), 0);
      error = "cannot write " + EscapedLocal(path) + (ok ? "" : std::string(": ") + std::strerror(why));
      failed = true;
    }
    if (failed) break;
    ::fsync(dir);
    written = path;
  }
  ::close(dir);
  if (!written && !failed) error = "too many backups named " + name + " in " + EscapedLocal(directory);
  return written;
}

std::optional<std::string> BackupStore::Save(const std::string& address, const DeviceConfig& config,
                                             std::string& error) const {
  return WriteBackupIn(directory_, address, ConfigurationJsonText(config), now_(), error);
}

// Read back through ReadBackup so that values are spelled just as a backup file's are. The result
// is used unchecked: ConfigJson's output has to pass every check there.
BackupContent BackupOf(const DeviceConfig& config) {
  std::string error;
  return *ReadBackup(ConfigJson(config).dump(), error);
}

std::vector<std::string> RestoreAssignments(const BackupContent& backup, const DeviceConfig& card) {
  const BackupContent read = BackupOf(card);
  const std::map<std::string, std::string> now(read.fields.begin(), read.fields.end());
  std::vector<std::string> out;
  for (const auto& [name, value] : backup.fields) {
    const ConfigField* field = FindConfigField(name);
    // HasField is asked of the card, not of the backup's shape flags. ConfigJson writes all
    // fields, even those the card lacks, so the name is found in now.
    if (field && HasField(card, *field) && now.at(name) != value) out.push_back(name + "=" + value);
  }
  return out;
}

std::optional<BackupContent> ReadBackup(const std::string& text, std::string& error) {
  if (!JsonNestsWithin(text)) {
    error = "is " + JsonTooDeepText() + ": not a configuration backup, which is one object";
    return std::nullopt;
  }
  const auto j = nlohmann::ordered_json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "is not a configuration backup (a JSON object as \"config get --json\" prints)";
    return std::nullopt;
  }
  // An empty configuration serves as the list of known names, and the kind of each value there is
  // the kind required.
  const nlohmann::ordered_json names = ConfigJson(DeviceConfig{});
  BackupContent out;
  // Whether hasUserLimits (0) and hasIPv6 (1) were seen. Only these two are required; another
  // field may be missing and is then simply not restored.
  bool shape[2] = {false, false};
  for (const auto& [name, value] : j.items()) {
    // Comes before names[name], which on a const object needs the key to exist.
    if (!names.contains(name)) {
      error = "holds an unknown field " + QuotedExcerpt(name);
      return std::nullopt;
    }
    const auto& kind = names[name];
    if (kind.is_boolean()) {
      if (!value.is_boolean()) {
        error = name + " is not true or false";
        return std::nullopt;
      }
      (name == "hasIPv6" ? out.hasIPv6 : out.hasUserLimits) = value.get<bool>();
      shape[name == "hasIPv6"] = true;
    } else if (kind.is_string()) {
      if (!value.is_string()) {
        error = name + " is not a text";
        return std::nullopt;
      }
      out.fields.emplace_back(name, value.get<std::string>());
    } else {
      if (!value.is_number_integer()) {
        error = name + " is not a whole number";
        return std::nullopt;
      }
      out.fields.emplace_back(name, std::to_string(value.get<long long>()));
    }
  }
  if (!shape[0] || !shape[1]) {
    error = "lacks hasUserLimits or hasIPv6, which tell the card it was taken from";
    return std::nullopt;
  }
  return out;
}

}  // namespace corvane
