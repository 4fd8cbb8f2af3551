// Writing and rewriting a tranche's period record: the deal's current record (`dskio_rec`)
// filled with a tranche's principal, interest, cash flow and balance and its attribute bits and
// written to the store, and a stored record read back, changed by codes and written again.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// "REWRITE_ONE_TRANCHE_PER: Illegal CURPER": a rewrite outside the scenario's stored periods.
extern const char CMO_MSG_REWRITE_ILLEGAL_CURPER[];

// Rewrite codes of cm_rewrite_one_tranche_per: what the value V of each code changes.
enum : int32_t {
  CMO_REWRITE_INTEREST = 0,      // interest = V, cash flow = principal + V
  CMO_REWRITE_NOTIONAL = 1,      // field 11
  CMO_REWRITE_BEGNOTIONAL = 2,   // field 15
  CMO_REWRITE_BALANCE = 3,       // balance and field 11
  CMO_REWRITE_COUPON = 4,        // field 89
  CMO_REWRITE_PERFORMING = 5,    // field 52
  CMO_REWRITE_ACCUMDEFERINT = 6, // field 28
  CMO_REWRITE_STL_UNITS = 7,     // field 77
  CMO_REWRITE_FORB_ACCUM = 8,    // field 63
  CMO_REWRITE_DEFERCLAIM = 9,    // field 8
  CMO_REWRITE_DEFERCLAIM_INT = 10, // field 9
  CMO_REWRITE_CLAIM_DUE = 11,    // field 34
  CMO_REWRITE_CLAIM_INT_DUE = 12, // field 35
  CMO_REWRITE_GROUP_BALANCE = 13, // balance and field 11
  CMO_REWRITE_STL_STATUS = 14,   // the student-loan status pairs of the tranche's group
};

// 1 when the posting writes the tranche's records: every tranche in the memory mode, only the
// single tranche in the single-tranche mode, none otherwise.
int cm_posting_writes(cmop deal, const tranche *t);

// 1 when the public tranche vector of this name is wanted (its vect_level is not 0).
int cm_ocmotv_wanted(cmop deal, const char *name);

// Fills fields 0..3 of dskio_rec (principal, interest, cash flow, balance) and the attribute
// bits, and writes the record as the tranche's record of curper. Nothing for a tranche the
// posting does not write.
void wr_one_tranche_per(cmop deal, trp tranche, double interest, double principal,
                        double cashflow, double balance);

// Field 93 of the record: 1 when p is a payment-rule period, 2 when some block of the tranche
// pays interest in p, 4 when principal, interest or cash flow is 5e-05 or more in magnitude
// (for p of 0 or less only bit 4).
void cm_set_dskiofld_cf_attrib(cmop deal, trp tranche, double *record, int32_t period);

// Reads the tranche's stored record of curper, applies each code of `codes` (ended by a
// negative code) with the value of the same position and writes it back. Nothing when the
// tranche is not written or the store has no scenario; a curper outside the stored periods
// raises CMO_MSG_REWRITE_ILLEGAL_CURPER with curper.
void cm_rewrite_one_tranche_per(cmop deal, trp tranche, const int32_t *codes,
                                const double *values, int32_t, int32_t);

// One code and its value (code 4 takes `second`); codes 1 and 3 without no_companions also set
// field 15 to the value and, with a positive `second`, field 89 to it.
void rewrite_one_tranche_per(cmop deal, trp tranche, int32_t code, double value, double second,
                             int32_t no_companions);
