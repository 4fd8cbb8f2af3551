/* A check shared by the host programs: runs a piece of work that must end the process in a child
 * process, with the child's standard output in a pipe, and compares what it printed and its exit
 * status with what is expected. */
#ifndef HOST_FATAL_STOP_H
#define HOST_FATAL_STOP_H

#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

/* 0 when `work` printed exactly `expected` on standard output and ended the process with exit
 * status `status`; otherwise 1, after telling on standard error what happened. */
static int check_fatal_stop(void (*work)(void), const char *expected, int status) {
  int fds[2];
  char out[512];
  size_t used = 0;
  ssize_t n;
  int wstatus = 0;
  pid_t child;
  if (pipe(fds) != 0) return 1;
  fflush(stdout);
  child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    work();
    _exit(99); /* the work returned */
  }
  close(fds[1]);
  while ((n = read(fds[0], out + used, sizeof out - 1 - used)) > 0) used += (size_t)n;
  out[used] = '\0';
  close(fds[0]);
  waitpid(child, &wstatus, 0);
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != status || strcmp(out, expected) != 0) {
    fprintf(stderr, "expected exit status %d and output [%s]; got status %d and output [%s]\n",
            status, expected, WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, out);
    return 1;
  }
  return 0;
}

#endif
