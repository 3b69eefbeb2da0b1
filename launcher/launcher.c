// SPDX-License-Identifier: GPL-3.0-or-later
/* corvane-launcher: binds UDP port 69 for Corvane's TFTP server and executes
 * the program beside it.
 *
 * Only this small program holds CAP_NET_BIND_SERVICE (a file capability):
 * the Qt program loads plugins from paths taken from the environment, so it
 * must never hold it. The launcher binds 0.0.0.0:69, drops every capability,
 * and executes the program, handing the socket over as systemd socket
 * activation does: descriptor 3, LISTEN_FDS=1, LISTEN_PID=its pid (the same
 * pid, since exec keeps it).
 *
 * Nothing read from the environment picks the code that runs: the program is
 * found beside the launcher's own binary through /proc/self/exe (never PATH
 * or argv[0]), the launcher uses the C library alone, and the C library runs
 * a program that gains a capability in secure mode (LD_PRELOAD and the like
 * are dropped). When the port cannot be bound the program is executed all
 * the same, without a socket: it then tries the port itself and says so. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef CORVANE_LAUNCH_PROGRAM
#define CORVANE_LAUNCH_PROGRAM "corvane"
#endif

enum { kTftpPort = 69, kListenFd = 3 };

extern char** environ;

static void complain(const char* what) { fprintf(stderr, "corvane-launcher: %s: %s\n", what, strerror(errno)); }

/* With 0, 1 or 2 closed, the socket could land there and be taken for a
 * standard stream. */
static int open_standard_streams(void) {
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (open("/dev/null", O_RDWR) != fd) return -1;
  }
  return 0;
}

/* The program's full name: the launcher's own directory, as the kernel knows
 * it, and the program's name. */
static char* program_path(void) {
  static char path[PATH_MAX];
  const size_t name_length = sizeof CORVANE_LAUNCH_PROGRAM - 1;
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || (size_t)n >= sizeof path || path[0] != '/') return NULL;
  path[n] = '\0';
  char* slash = strrchr(path, '/');
  if ((size_t)(slash + 1 - path) + name_length >= sizeof path) return NULL;
  memcpy(slash + 1, CORVANE_LAUNCH_PROGRAM, name_length + 1);
  return path;
}

/* Binds port 69 on every address onto descriptor 3, inheritable. */
static int bind_port(void) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    complain("socket");
    return -1;
  }
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(kTftpPort);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, (struct sockaddr*)&address, sizeof address) != 0) {
    complain("cannot bind UDP port 69");
    close(s);
    return -1;
  }
  if (s == kListenFd) return fcntl(s, F_SETFD, 0) == 0 ? 0 : -1;
  const int moved = dup2(s, kListenFd); /* the copy is not close-on-exec */
  close(s);
  return moved == kListenFd ? 0 : -1;
}

/* Empties the effective, permitted, inheritable and ambient sets, and checks. */
static int drop_capabilities(void) {
  struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
  memset(data, 0, sizeof data);
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) return -1;
  if (syscall(SYS_capset, &header, data) != 0) return -1;
  if (syscall(SYS_capget, &header, data) != 0) return -1;
  for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i)
    if (data[i].effective || data[i].permitted || data[i].inheritable) return -1;
  return 0;
}

static int is_listen_variable(const char* entry) {
  return strncmp(entry, "LISTEN_PID=", 11) == 0 || strncmp(entry, "LISTEN_FDS=", 11) == 0 ||
         strncmp(entry, "LISTEN_FDNAMES=", 15) == 0;
}

/* The caller's environment without socket-activation variables (they were
 * not meant for the program), plus ours when the socket is handed over. */
static char** program_environment(int handing_over) {
  static char pid_variable[32];
  static char fds_variable[] = "LISTEN_FDS=1";
  size_t count = 0;
  while (environ && environ[count]) ++count;
  char** env = calloc(count + 3, sizeof *env);
  if (!env) return NULL;
  size_t n = 0;
  for (size_t i = 0; i < count; ++i)
    if (!is_listen_variable(environ[i])) env[n++] = environ[i];
  if (handing_over) {
    snprintf(pid_variable, sizeof pid_variable, "LISTEN_PID=%ld", (long)getpid());
    env[n++] = pid_variable;
    env[n++] = fds_variable;
  }
  env[n] = NULL;
  return env;
}

/* The program's --version and --help need no port: nothing is bound for them. */
static int wants_port(int argc, char** argv) {
  return !(argc == 2 && (strcmp(argv[1], "--version") == 0 || strcmp(argv[1], "--help") == 0 ||
                          strcmp(argv[1], "-h") == 0));
}

int main(int argc, char** argv) {
  if (open_standard_streams() != 0) return 127;
  char* program = program_path();
  if (!program) {
    complain("cannot find its own binary");
    return 127;
  }
  const int handing_over = wants_port(argc, argv) && bind_port() == 0;
  if (drop_capabilities() != 0) {
    complain("cannot drop its capabilities");
    return 126;
  }
  char** env = program_environment(handing_over);
  char** args = calloc((size_t)(argc > 0 ? argc : 1) + 1, sizeof *args);
  if (!env || !args) return 127;
  args[0] = program;
  for (int i = 1; i < argc; ++i) args[i] = argv[i];
  execve(program, args, env);
  complain(program);
  return 127;
}
