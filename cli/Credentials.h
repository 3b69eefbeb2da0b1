// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place corvane-cli obtains passwords: from a file named by an
// option, else from an environment variable, else from a prompt with echo off
// when standard input is a terminal. Never from the argument list (others see
// it), and never printed.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace corvane::cli {

// One secret and where it may come from.
struct SecretSource {
  std::string what;        // "password", for messages
  std::string variable;    // "CORVANE_PASSWORD"
  std::string fileOption;  // "--password-file"
  std::string prompt;      // "Password for admin@198.18.0.10: "
  std::size_t maxLength = 16;  // longer would be cut on the way, so it is refused
};

// The option a command declares for the source's file.
Option SecretFileOption(const SecretSource& source);

// The process's side of it; tests replace it.
class ISecretInput {
 public:
  virtual ~ISecretInput() = default;
  virtual std::optional<std::string> Variable(const std::string& name) = 0;
  virtual bool StdinIsTerminal() = 0;
  // Shows the prompt and reads one line from the terminal with echo off;
  // nothing at the end of input.
  virtual std::optional<std::string> Prompt(const std::string& prompt) = 0;
  // Takes the variable out of the environment once it has been read: out of
  // what a child would inherit and what /proc/PID/environ shows.
  virtual void Forget(const std::string& /*name*/) {}
};
ISecretInput& ProcessSecretInput();

// Takes each of these variables out of the environment (what a child would
// inherit and what /proc/PID/environ shows, its bytes overwritten), whether
// the command reads it or not; ProcessSecretInput gives the values it held
// until they are forgotten. Called first thing in main.
void TakeSecretVariables(const std::vector<std::string>& names);

// While the process holds a password: no core file, and not dumpable (no
// core, and /proc/PID/mem, environ and ptrace are closed to other
// processes of the same user). False when either could not be set.
bool KeepSecretsOutOfDumps();

// The secret, or nothing with error set (the caller exits BadArguments: the
// secret is missing, unreadable, too long or holds a control character).
// The file gives its first line without the line end; a variable that is set
// but empty gives an empty secret. The variable is forgotten once the file
// or the variable has given the secret.
std::optional<std::string> ObtainSecret(const SecretSource& source, const Arguments& args, std::string& error,
                                        ISecretInput& input = ProcessSecretInput());

}  // namespace corvane::cli
