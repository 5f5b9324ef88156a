// glibc declares its socket calls with transparent union parameters: an
// argument of any member's type is passed as the union's first field.
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(void) {
  struct sockaddr sa;
  socklen_t len = sizeof sa;
  int r = getsockname(-1, &sa, &len);
  printf("%d %d\n", r, r < 0 && errno == EBADF);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 1;
  struct sockaddr_un un;
  len = sizeof un;
  r = getsockname(fds[0], &un, &len);
  printf("%d %d\n", r, un.sun_family == AF_UNIX);
  close(fds[0]);
  close(fds[1]);
  return 0;
}
