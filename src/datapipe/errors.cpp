// The datapipe's error exit and its message helpers.
//
// Every failing routine of the datapipe assembles its message in the handle's message buffer and
// leaves through `dp_errdie`, which hands the message to the caller's message function and throws
// the datapipe's own jump object; the public operation in progress catches it and returns its
// failure value, so no internal routine passes an error code upward.
#include <cstdio>

#include "datapipe/dp_internal.h"
#include "datapipe/database.h"

void dp_default_msg_fcn(void *arg, const char *text) {
  std::printf("%s\n", text ? text : "");
}

void dp_errdie(dpp dp, const char *message) {
  if (message && dp && dp->msgfcn) dp->msgfcn(dp->msgarg, message);
  throw dp_jump{1};
}

void dp_errdie_fmt(dpp dp, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(dp->msgbuf, sizeof dp->msgbuf, fmt, ap);
  va_end(ap);
  dp_errdie(dp, dp->msgbuf);
}

// The error function of the handle's own context: an allocation failure becomes an error of the
// handle like any other.
void dp_orvexsys_errdie(void *dp, const char *message) {
  dp_errdie(static_cast<dpp>(dp), message);
}

const char *dp_masked_datafn(dpp dp) {
  if (dp->db && dp->db->masked_spec) return dp->db->masked_spec;
  return dp->datafn ? dp->datafn : "";
}
