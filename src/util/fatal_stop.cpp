// The fatal stop of the process.
#include "util/fatal_stop.h"

#include <cstdio>
#include <cstdlib>

// Ends the process with a message, after an optional hook has seen it.
std::atomic<orvexsys_plain_errfcn> gDeadErrdieFcn{nullptr};

void cm_dead_errdie(const char *message) {
  if (!message) message = "";
  // A single load keeps test and call on the same pointer.
  if (const orvexsys_plain_errfcn fcn = gDeadErrdieFcn.load()) fcn(message, 0);
  std::printf("\n\nOCMO subroutines quitting due to: %s\n", message);
  std::fflush(stdout);
  std::exit(1);
}

void errdie(const char *message) { cm_dead_errdie(message); }
