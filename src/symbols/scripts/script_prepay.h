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
// and the current period of its memory block's work record: the period's SMM, loss rate,
// severity and delinquency start from 0, then the script's statements set them.
void cm_eval_prepayscript(cmop deal, scrhdlp h, pool *pip, mb *block);

// The vector writers of the statements, for the current period of the block's work record.
// The loss rate sets the loss type and zeroes the period's severity (so SEVERITY must follow it).
void set_loancf_loss_rate(cmop deal, mb *block, int32_t loss_type, double value);
void set_loancf_severity_rate(cmop deal, mb *block, double value);
// A draw rate into the active assumptions' draw vector; the deal's draw_rate_unit becomes
// `draw_unit` (11 DRAW_SMM, 12 DRAW_CPR).
void set_loancf_draw_rate(cmop deal, mb *block, double value, uint8_t draw_unit);
// A delinquency rate into `deal`'s delinquency vector (the calling deal's or the top deal's).
void set_loancf_delinq_rate(cmop deal, mb *block, double value);
// Raises "... MDR/CDR/SDA loss rate not set ..." naming `what` when no loss rate is set.
void cm_loancf_chk_that_loss_set(cmop deal, mb *block, const char *what);
// The length of the deal's delinquency vector: it is 1-based by deal period (entry 0 unused),
// so a vector of n + 1 entries holds n periods; 0 when there is none.
int32_t cm_prepay_delinq_length(cmop deal);

// The entry of period p in a 1-based period vector of `last` usable entries: p moved by the
// block's period offset, clamped to 1 .. last.
int32_t cm_prepay_period_entry(const mb *block, int32_t p, int32_t last);
// The last usable entry of a loan's vector: the loan's own limit when it has one (above 0), else
// the vector's length.
int32_t cm_prepay_usable_last(int16_t loan_limit, int32_t length);

extern const char CMO_MSG_PREPAY_LOSS_NOT_SET[];
extern const char CMO_MSG_PREPAY_USER_ERROR[];
