// A host program with an ocmo_errdie of its own, built once with the static and once with the
// shared library: the library's calls reach the host's function, not the library's own. The
// status check is made to run out of memory, which it reports through ocmo_errdie.
#include <cstdio>
#include <cstdlib>

#include "host_fatal_stop.h"
#include "ocmo.h"
#include "support/failing_new.h"

// Ends the process at once, without the at-exit work: the check that failed may still hold
// blocks of its own, which a leak check at exit would otherwise report.
extern "C" void ocmo_errdie(const char *message) {
  std::printf("host ocmo_errdie: %s\n", message);
  std::fflush(stdout);
  std::_Exit(3);
}

namespace {

void check_without_memory() {
  OCMOVSCAN *settings = ocmo_vscan_init("/nonexistent/cmo_cdi", "/nonexistent/cmo_cdu");
  settings->vscan_verbose = 0;
  failing_new::Armed armed;
  ocmo_vscan_check(settings);
}

} // namespace

int main() {
  return check_fatal_stop(check_without_memory,
                          "host ocmo_errdie: ERROR: Not enough memory to run.\n", 3);
}
