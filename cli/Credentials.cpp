// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Credentials.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "devices/Csv.h"

namespace corvane::cli {

namespace {

// Beyond this a "first line" is no password file (e.g. /dev/zero).
constexpr std::size_t kMaxLine = 4096;

enum class LineResult { Ok, Unreadable, TooLong };

// Reads up to the first line feed with plain reads, so that a pipe or
// process substitution works and nothing is read past the line.
LineResult ReadFirstLine(int fd, std::string& line) {
  line.clear();
  char c;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    // A signal that interrupts the read is no failure; the same byte is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LineResult::Unreadable;
    // The end of input is tested before c, which was not written then. It also ends the line, so a
    // file without a final line feed still gives its text.
    if (n == 0 || c == '\n') break;
    if (line.size() >= kMaxLine) return LineResult::TooLong;
    line += c;
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return LineResult::Ok;
}

// The terminal's settings while echo is off, put back by a signal too.
struct termios g_saved;
// Tells the handler that g_saved is filled and has to be put back. The type is one a signal
// handler may access.
volatile std::sig_atomic_t g_echoOff = 0;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Restores the terminal, then raises the signal again with its default action, so the process ends
// by that signal and its parent can see so.
extern "C" void RestoreAndReraise(int sig) {
  if (g_echoOff) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// unsetenv takes the entries out of environ, but their bytes stay where
// they were (for the variables the process started with, in the block that
// /proc/PID/environ shows): they are overwritten too.
void RemoveFromEnvironment(const std::string& name) {
  std::vector<char*> entries;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=') entries.push_back(*e);
  ::unsetenv(name.c_str());
  for (char* e : entries) ::explicit_bzero(e, std::strlen(e));
}

class ProcessInput : public ISecretInput {
 public:
  std::optional<std::string> Variable(const std::string& name) override {
    if (const auto it = taken_.find(name); it != taken_.end()) return it->second;
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  }
  void Forget(const std::string& name) override {
    if (const auto it = taken_.find(name); it != taken_.end()) {
      ::explicit_bzero(it->second.data(), it->second.size());
      taken_.erase(it);
    }
    RemoveFromEnvironment(name);
  }
  void Take(const std::string& name) {
    if (const char* v = std::getenv(name.c_str())) taken_[name] = v;
    RemoveFromEnvironment(name);
  }
  bool StdinIsTerminal() override { return ::isatty(STDIN_FILENO) == 1; }
  std::optional<std::string> Prompt(const std::string& prompt) override {
    if (::write(STDERR_FILENO, prompt.data(), prompt.size()) < 0) return std::nullopt;
    struct sigaction previous[std::size(kSignals)];
    struct sigaction restore = {};
    restore.sa_handler = RestoreAndReraise;
    sigemptyset(&restore.sa_mask);
    const bool quiet = ::tcgetattr(STDIN_FILENO, &g_saved) == 0;
    if (quiet) {
      for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &restore, &previous[i]);
      struct termios noEcho = g_saved;
      noEcho.c_lflag &= ~tcflag_t(ECHO);
      noEcho.c_lflag |= ECHONL;
      g_echoOff = 1;
      ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &noEcho);
    }
    std::string line;
    const LineResult r = ReadFirstLine(STDIN_FILENO, line);
    if (quiet) {
      ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
      g_echoOff = 0;
      for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
    }
    if (r != LineResult::Ok) return std::nullopt;
    return line;
  }

 private:
  std::map<std::string, std::string> taken_;  // taken out of the environment, not yet forgotten
};

ProcessInput& TheProcessInput() {
  static ProcessInput input;
  return input;
}

}  // namespace

bool KeepSecretsOutOfDumps() {
  const struct rlimit none = {0, 0};
  // Kept in a variable so that prctl is still tried when this fails.
  const bool noCore = ::setrlimit(RLIMIT_CORE, &none) == 0;
  return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && noCore;
}

ISecretInput& ProcessSecretInput() { return TheProcessInput(); }

void TakeSecretVariables(const std::vector<std::string>& names) {
  for (const std::string& name : names) TheProcessInput().Take(name);
}

Option SecretFileOption(const SecretSource& source) {
  return {source.fileOption, "FILE",
          "read the " + source.what + " from the first line of FILE\n(else $" + source.variable +
              ", else a prompt on the terminal)"};
}

std::optional<std::string> ObtainSecret(const SecretSource& source, const Arguments& args, std::string& error,
                                        ISecretInput& input) {
  std::optional<std::string> secret;
  if (const auto file = args.Value(source.fileOption)) {
    const int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = source.fileOption + " " + EscapedLocal(*file) + ": " + std::strerror(errno);
      return std::nullopt;
    }
    std::string line;
    const LineResult r = ReadFirstLine(fd, line);
    ::close(fd);
    if (r != LineResult::Ok) {
      error = source.fileOption + " " + EscapedLocal(*file) +
              (r == LineResult::TooLong ? ": the first line is too long" : ": cannot be read");
      return std::nullopt;
    }
    secret = std::move(line);
  } else if (auto value = input.Variable(source.variable)) {
    secret = std::move(value);
  } else if (input.StdinIsTerminal()) {
    secret = input.Prompt(source.prompt);
    if (!secret) {
      error = "no " + source.what + " was entered";
      return std::nullopt;
    }
  } else {
    error = "no " + source.what + ": set " + source.variable + " or use " + source.fileOption +
            " FILE (standard input is not a terminal, so it cannot be asked for)";
    return std::nullopt;
  }
  input.Forget(source.variable);
  if (secret->size() > source.maxLength) {
    error = "the " + source.what + " is longer than " + std::to_string(source.maxLength) + " characters";
    return std::nullopt;
  }
  for (unsigned char c : *secret) {
    if (c < 0x20 || c == 0x7F) {  // a tab would shift every later field on the wire
      error = "the " + source.what + " holds a control character";
      return std::nullopt;
    }
  }
  return secret;
}

}  // namespace corvane::cli
