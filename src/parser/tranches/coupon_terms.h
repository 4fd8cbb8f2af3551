// The coupon terms that a block's own keywords and its NEXTSTAGE stages read alike: the index
// with its zone of references, the margin, the floor and the coupon formula, the explicit-zero
// coding and the index sub-series of a block, and the messages both report.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Messages of the coupon-term checks (deal, block, "" or "NEXTSTAGE", keyword; the FLOAT
// message has the keyword third).
extern const char CMO_MSG_TERM_NEEDS_FLOAT[];
extern const char CMO_MSG_TERM_NOT_AFTER_FORMULA[];
extern const char CMO_MSG_TERM_FORMULA_COMBINATION[];
extern const char CMO_MSG_TERM_WITH_COUPON_FIX[];
extern const char CMO_MSG_TERM_DUPLICATED[];

// A term written as 0 is kept as the explicit zero 1e-20.
inline double cm_explicit_zero(double v) { return v == 0.0 ? CMO_EXPLICIT_ZERO : v; }

// The index sub-series of a block: "0DELAY" without a payment delay, else "RDELAY" (a delay not
// given counts as one). The buffer has room for an index subname.
void cm_delay_subname(blkp block, char *buffer);

// Registers the index as used with its sub-name and the tranche's name (or none); an index of 0
// or more joins the block's dependencies.
void cm_register_coupon_index(cmop deal, blkp block, int32_t index, const char *subname,
                              const char *trname);

// Marks the deal as needing index values from before the run when the block's first coupon is
// calculated, it pays 30 days late or more, or its index lags more than one month.
void cm_mark_index_history_need(cmop deal, blkp block);

// COUPON_INDEX after its keyword (not DUMMY): the index reference read inside a zone of index
// references into the stage with its sub-name, registered, and the dependency pass made; the
// lag written, if any, goes to *lag.
void cm_pars_coupon_index_term(cmop deal, blkp block, stagep s, const char *trname, int32_t *lag);

// COUPON_MARGIN after its keyword: SCHEDULE s (1e7 + s) or a number or formula; a value of 1e7
// or more is fatal, a 0 the explicit zero.
void cm_pars_coupon_margin_term(cmop deal, blkp block, stagep s);

// COUPON_FLOOR after its keyword: a number or formula; a number below -100 other than -9999 is
// reported at EXTENDED with the message (deal, block, value); a 0 is the explicit zero.
void cm_pars_coupon_floor_term(cmop deal, blkp block, stagep s, const char *limit_message);

// COUPON_FORMULA after its keyword: the formula read inside a zone of index references with
// the block's sub-series, and the dependency pass made.
void cm_pars_coupon_formula_term(cmop deal, blkp block, stagep s, const char *trname);
