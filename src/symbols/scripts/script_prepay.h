// PREPAYMENT scripts: the kind's own statement, a keyword of `script_PREPAY_keyword_list`
// assigned a value ("CPR = 6;", "SEVERITY = SERIES ..."), its run, and the run of a script for
// one pool and period.
#pragma once

#include <cstdint>

#include "symbols/scripts/script_handle.h"

struct pool;
struct mb;

// The PREPAYMENT statement keywords (position = keyword code), NULL-terminated.
extern const char *const script_PREPAY_keyword_list[];

// Keyword codes that the parse treats apart.
enum : int32_t {
  CM_PREPAY_RECOV_LAG = 14,
  CM_PREPAY_BALLOON_EXTEND = 20,
  CM_PREPAY_KEYWORDS = 35,
};

// The parse hook: 0 (cursor untouched) when the statement does not start with a keyword of the
// kind; else 1 with a kind node appended: the keyword code in `number`, "=", then a SERIES or an
// expression; in LOOSE syntax a missing ";" sets `ended` (the statement took its record).
int cm_pars_script_PREPAY(cmop deal, scrhdlp h, scriptnodep *head, scriptnodep *last, int *ended,
                          int zero);
// The exec hook: evaluates the node's value and applies it with cm_store_loancf; returns 0.
int cm_exec_script_PREPAY(cmop deal, scrhdlp h, scriptnodep node);
// Applies one keyword value for the current period of the pool that the script's second
// argument (the memory block) works on. `node` is read only by TABLE_FILE.
void cm_store_loancf(cmop deal, scrhdlp h, pool *pip, int32_t keyword, scriptnodep node,
                     double value, int32_t *debug_code);
// Runs a PREPAY script (NULL: the deal's primary one; nothing when there is none) for one pool
// and the current period of its memory block.
void cm_eval_prepayscript(cmop deal, scrhdlp h, pool *pip, mb *block);
