// The deal's action log: opening, sharing with the child deals, closing and its lines.
#include "api/support/action_log.h"

#include <cstdio>

#include "api/support/deal_tree_walk.h"
#include "deal/errors/errdie.h"
#include "util/alloc.h"
#include "util/case_files.h"

const char CMO_ACTION_LOG_HEADER[] =
    "Deal        Action    Per      Date       Speed      $Amount    Bond\n"
    "----        ------    ---      ----       -----      -------    ----\n";
const char CMO_MSG_NULL_LOG_FP[] = "WRITE_LOG_CLEANUP_RECORD:  Null log_fp";

namespace {

// The deal forgets its log; the one that opened it closes the file.
void drop_log(cmo_action_log &log) {
  // A child holds a copy of its parent's file pointer with log_owner false, so closing here
  // without the test would close the same file more than once.
  if (log.log_owner) chkfclose(&log.log_fp);
  log.log_fp = nullptr;
  log.log_owner = false;
}

} // namespace

int32_t cmoi_open_log(cmop deal, const char *filename, int32_t, double min_amount,
                      int32_t propagate) {
  cmo_action_log &log = deal->actlog;
  drop_log(log);
  // Declared outside the branch because filename may still point into it when the file is opened;
  // the name takes at most 30 + 4 characters plus the terminator.
  char fallback[64];
  if (!filename) {
    std::snprintf(fallback, sizeof fallback, "%.30s.log", deal->deal_name.c_str());
    filename = fallback;
  }
  log.log_fp = locase_fopen(filename, "w");
  if (!log.log_fp) return 1;
  log.log_owner = true;
  // Must be set before propagation, which copies it to the children.
  log.log_min_amount = min_amount;
  if (propagate) propagate_open_log(deal, 1);
  std::fputs(CMO_ACTION_LOG_HEADER, log.log_fp);
  return 0;
}

int32_t cmoi_close_log(cmop deal) {
  drop_log(deal->actlog);
  propagate_open_log(deal, 0);
  return 0;
}

void propagate_open_log(cmop deal, int32_t on) {
  cm_walk_child_deals(deal, [on](cmop parent, cmop child) {
    cmo_action_log &log = child->actlog;
    // A child that opened a log of its own has it closed here, whether sharing is being turned on
    // or off.
    drop_log(log);
    if (!on) return;
    // log_owner stays false after the drop, so the child writes to this file but leaves closing to
    // the owner.
    log.log_fp = parent->actlog.log_fp;
    log.log_min_amount = parent->actlog.log_min_amount;
  });
}

void cmo_write_action_log(cmop deal, const char *action, int32_t period, int32_t date,
                          double speed, double amount, const char *block_name) {
  const cmo_action_log &log = deal->actlog;
  if (!log.log_fp) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_NULL_LOG_FP, "", "");
    return;
  }
  // An amount equal to the minimum is written: with 100.0, 99.99 is skipped and 100.0 logged.
  if (amount < log.log_min_amount) return;
  std::fprintf(log.log_fp, "%8.8s   %8.8s   %3d  %8ld  %f   %10.2f    %s\n",
               deal->deal_name.c_str(), action, period, static_cast<long>(date), speed, amount,
               block_name ? block_name : "");
}
