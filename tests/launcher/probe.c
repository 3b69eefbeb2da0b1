// SPDX-License-Identifier: GPL-3.0-or-later
/* Stands in for the program that corvane-launcher executes: reports what it
 * was handed, one key=value per line. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// An unset variable prints as "-", while one set to the empty string prints nothing after the "=".
static void variable(const char* name) {
  const char* value = getenv(name);
  printf("%s=%s\n", name, value ? value : "-");
}

/* "udp4:PORT" when descriptor 3 is a bound IPv4 datagram socket. */
static void descriptor3(void) {
  int type = 0;
  socklen_t length = sizeof type;
  struct sockaddr_in local;
  socklen_t local_length = sizeof local;
  memset(&local, 0, sizeof local);
  // Fails for a closed descriptor and also for an open one that is no socket, so both report none.
  if (getsockopt(3, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
    printf("fd3=none\n");
    return;
  }
  if (type != SOCK_DGRAM || getsockname(3, (struct sockaddr*)&local, &local_length) != 0 ||
      local.sin_family != AF_INET) {
    printf("fd3=other\n");
    return;
  }
  printf("fd3=udp4:%u\n", ntohs(local.sin_port));

  /* It is live: a datagram sent to 127.0.0.1:69 arrives on it. */
  const int sender = socket(AF_INET, SOCK_DGRAM, 0);
  struct sockaddr_in to;
  memset(&to, 0, sizeof to);
  to.sin_family = AF_INET;
  // Fixed, whatever port was printed above: a socket bound to another port reports lost.
  to.sin_port = htons(69);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(sender, "probe", 5, 0, (struct sockaddr*)&to, sizeof to);
  struct pollfd p = {3, POLLIN, 0};
  char buffer[16] = {0};
  const int ready = poll(&p, 1, 5000);
  // A timeout or poll error becomes -1 and so lost; MSG_DONTWAIT keeps recv from blocking if the
  // datagram is gone after poll.
  const ssize_t n = ready == 1 ? recv(3, buffer, sizeof buffer - 1, MSG_DONTWAIT) : -1;
  printf("loopback=%s\n", n == 5 && memcmp(buffer, "probe", 5) == 0 ? "ok" : "lost");
  close(sender);
}

int main(void) {
  char exe[4096] = {0};
  // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
  if (readlink("/proc/self/exe", exe, sizeof exe - 1) < 0) strcpy(exe, "?");
  printf("exe=%s\n", exe);
  printf("pid=%ld\n", (long)getpid());
  printf("uid=%ld\n", (long)geteuid());
  variable("LISTEN_PID");
  variable("LISTEN_FDS");
  variable("QT_PLUGIN_PATH");
  descriptor3();
  FILE* status = fopen("/proc/self/status", "r");
  char line[256];
  while (status && fgets(line, sizeof line, status)) {
    char name[16];
    char value[32];
    // "CapEff:" followed by a tab and the mask gives name "Eff" and prints as CapEff=mask; the
    // widths 15 and 31 leave room for each terminator.
    if (sscanf(line, "Cap%15[A-Za-z]: %31s", name, value) == 2) printf("Cap%s=%s\n", name, value);
  }
  if (status) fclose(status);
  return 0;
}
