// The "not supported yet" error of the seams (see deal/errors/not_supported.h).
#include "deal/errors/not_supported.h"

#include <cstdio>

#include "deal/errors/errdie.h"

const char CMO_MSG_NOT_SUPPORTED[] = "%s %s is not supported yet";

int cm_not_supported(cmop deal, const char *what, const char *name) {
  char msg[400];
  std::snprintf(msg, sizeof msg, CMO_MSG_NOT_SUPPORTED, what, name);
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
  return 0;
}
