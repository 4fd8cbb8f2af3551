// The deal's action log: a text file in which the payment-rule interpreter writes one line per
// notable action of a run, at or above a minimum amount. It belongs to the deal that opened it
// and may be shared, by its open file, with the deal's child deals.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The log's two header lines.
extern const char CMO_ACTION_LOG_HEADER[];
// The message of a log line written while the deal has no log open.
extern const char CMO_MSG_NULL_LOG_FP[];

// Closes the deal's log when one is open, then opens `filename` for writing through the
// lower-case file wrapper, or "%.30s.log" of the deal name when `filename` is NULL. When the file
// opens: keeps `min_amount`, shares the log with the child deals when `propagate` is set, writes
// the header lines and returns 0. Returns 1, leaving the deal without a log, when it does not
// open. `ignored` is not read.
int32_t cmoi_open_log(cmop deal, const char *filename, int32_t ignored, double min_amount,
                      int32_t propagate);

// Closes the deal's log and takes it from every child deal, so that none writes into the closed
// file. Returns 0.
int32_t cmoi_close_log(cmop deal);

// Hands the deal's log and minimum amount down to its child deals (`on` set), or clears their
// log (`on` 0), each child once.
void propagate_open_log(cmop deal, int32_t on);

// One line of the log: "%8.8s   %8.8s   %3d  %8ld  %f   %10.2f    %s\n" with the deal name, the
// action, the period counted from the run's first period, the period date, the current
// prepayment rate, the amount and the block's name. Nothing is written for an amount below the
// log's minimum amount; without an open log: "WRITE_LOG_CLEANUP_RECORD:  Null log_fp" (fatal).
void cmo_write_action_log(cmop deal, const char *action, int32_t period, int32_t date,
                          double speed, double amount, const char *block_name);
