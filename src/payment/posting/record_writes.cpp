/*
 * Writes period records through one shared buffer, `deal->store.dskio_rec`, always for the period
 * in `deal->curper`. A posting fills the buffer's other fields first, then passes principal,
 * interest, cash flow and balance, which are put in, topped with attribute bits and stored. A
 * rewrite reads an old record into the same buffer, applies a list of codes and goes out through
 * the same write path. It therefore overwrites whatever the buffer held, so rewrites of earlier
 * periods must run before the current period's fields are filled.
 */
#include "payment/posting/record_writes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "clock/deal_clock.h"
#include "deal/errors/errdie.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/interest/interest_paid.h"
#include "payment/posting/sameas_check.h"
#include "payment/posting/tranche_mapping.h"
#include "deal/runstate/period_run_fields.h"

const char CMO_MSG_REWRITE_ILLEGAL_CURPER[] = "REWRITE_ONE_TRANCHE_PER: Illegal CURPER";

namespace {

constexpr double kFlow = 5e-05;

// The record field each single-field rewrite code sets.
int32_t field_of_code(int32_t code) {
  switch (code) {
  case CMO_REWRITE_NOTIONAL: return DSKIOFLD_NOTIONAL_BAL;
  case CMO_REWRITE_BEGNOTIONAL: return DSKIOFLD_BEGNOTIONAL_BAL;
  case CMO_REWRITE_COUPON: return DSKIOFLD_COUPON;
  case CMO_REWRITE_PERFORMING: return DSKIOFLD_COLLAT_PERFORMING_BAL;
  case CMO_REWRITE_ACCUMDEFERINT: return DSKIOFLD_PIKCURAMT;
  case CMO_REWRITE_STL_UNITS: return DSKIOFLD_COLLAT_STL_NUM_UNITS;
  case CMO_REWRITE_FORB_ACCUM: return DSKIOFLD_COLLAT_FORB_ACCUM;
  case CMO_REWRITE_DEFERCLAIM: return DSKIOFLD_INTSHORTTOACCUM;
  case CMO_REWRITE_DEFERCLAIM_INT: return DSKIOFLD_INTSHORTACCUM;
  case CMO_REWRITE_CLAIM_DUE: return DSKIOFLD_ACCUM_DEFERCLAIM_DUE;
  case CMO_REWRITE_CLAIM_INT_DUE: return DSKIOFLD_ACCUM_DEFERCLAIM_INT_DUE;
  // Interest, the balances and the student-loan status have no single field here; the rewrite loop
  // handles them before it asks for a field.
  default: return -1;
  }
}

} // namespace

int cm_posting_writes(cmop deal, const tranche *t) {
  const cmo_store_fields &s = deal->store;
  if (s.pay_tranches_where == CMO_PAY_TRANCHES_MEMORY) return 1;
  return s.pay_tranches_where == CMO_PAY_TRANCHES_SINGLE && t->t_trno == s.single_trno;
}

int cm_ocmotv_wanted(cmop deal, const char *name) {
  // The position in the name list doubles as the index into `vect_level`; an unknown name ends at
  // the null entry and counts as not wanted.
  for (int32_t code = 0; ocmotv_name_list[code]; ++code)
    if (std::strcmp(ocmotv_name_list[code], name) == 0) return deal->store.vect_level[code] != 0;
  return 0;
}

void wr_one_tranche_per(cmop deal, trp t, double interest, double principal, double cashflow,
                        double balance) {
  if (!cm_posting_writes(deal, t)) return;
  double *rec = deal->store.dskio_rec;
  rec[DSKIOFLD_PRINCIPAL] = principal;
  rec[DSKIOFLD_INTEREST] = interest;
  rec[DSKIOFLD_CASHFLOW] = cashflow;
  rec[DSKIOFLD_BALANCE] = balance;
  // A SAMEAS tranche shows its source's record, without a balance in its paid-down period.
  if (const double *copy = deal->items.rules.args.sameas ? cm_sameas_record(deal, t) : nullptr) {
    // The copy replaces the whole record, including the four values just set and other fields the
    // caller filled.
    std::copy(copy, copy + CMO_DSKIO_NFLDS, rec);
    if (cm_tranche_marks(deal, t).paiddown_per == deal->curper) rec[DSKIOFLD_BALANCE] = 0.0;
  }
  // Must follow the copy, since the bits are derived from the flows finally stored but from this
  // tranche's own blocks.
  cm_set_dskiofld_cf_attrib(deal, t, rec, deal->curper);
  cm_write_tranche(deal, t->t_trno, deal->curper);
}

void cm_set_dskiofld_cf_attrib(cmop deal, trp t, double *rec, int32_t p) {
  int32_t bits = 0;
  if (p > 0) {
    if (cm_is_payrule_per(deal, p, nullptr)) bits |= 1;
    for (trblk *n = t->t_blocks; n; n = n->next) {
      blkp b = cm_link_block(deal, n);
      if (b && cm_block_int_per(deal, b, p)) {
        bits |= 2;
        break;
      }
    }
  }
  // Relies on principal, interest and cash flow having consecutive field numbers. A payment-rule
  // period with an interest-paying block and a principal of -0.01 gives 1 + 2 + 4 = 7.
  for (int32_t f = DSKIOFLD_PRINCIPAL; f <= DSKIOFLD_CASHFLOW; ++f)
    if (std::fabs(rec[f]) >= kFlow) bits |= 4;
  rec[DSKIOFLD_CF_ATTRIB] = bits;
}

void cm_rewrite_one_tranche_per(cmop deal, trp t, const int32_t *codes, const double *values,
                                int32_t, int32_t) {
  if (!cm_posting_writes(deal, t)) return;
  const scen_dskio *scen = cm_cur_scen_dskiop(deal);
  if (!scen) return;
  const int32_t per = deal->curper;
  // Period 0 is accepted, so a rewrite can reach the record before the first period.
  if (!scen->scen_fmts || per < 0 || per > scen->scen_fmts->fmt_lastper) {
    cm_errdieno(deal, CMO_MSG_REWRITE_ILLEGAL_CURPER, per);
    return;
  }
  cm_read_tranche_extended(deal, t->t_trno, per, 1.0, 0);
  double *rec = deal->store.dskio_rec;
  // These four are kept in locals because the final write sets their fields from its arguments; a
  // change made only in `rec` would be lost.
  double prin = rec[DSKIOFLD_PRINCIPAL], interest = rec[DSKIOFLD_INTEREST];
  double cashflow = rec[DSKIOFLD_CASHFLOW], balance = rec[DSKIOFLD_BALANCE];
  for (int32_t i = 0; codes[i] >= 0; ++i) {
    const double v = values[i];
    switch (codes[i]) {
    case CMO_REWRITE_INTEREST:
      interest = v;
      // The cash flow read is dropped: principal 100 with new interest 7 stores 107.
      cashflow = prin + v;
      break;
    case CMO_REWRITE_BALANCE:
    case CMO_REWRITE_GROUP_BALANCE:
      balance = v;
      rec[DSKIOFLD_NOTIONAL_BAL] = v;
      break;
    case CMO_REWRITE_STL_STATUS:
      // The group record keeps no student-loan status vectors: with none, the status pairs
      // stay as read.
      break;
    default:
      if (field_of_code(codes[i]) >= 0) rec[field_of_code(codes[i])] = v;
      break;
    }
  }
  wr_one_tranche_per(deal, t, interest, prin, cashflow, balance);
}

void rewrite_one_tranche_per(cmop deal, trp t, int32_t code, double value, double second,
                             int32_t no_companions) {
  // Room for three codes and the terminator: balance code 3 with value 1000 and second 6.5 becomes
  // codes 3, 2, 4, -1 with values 1000, 1000, 6.5, 0.
  int32_t codes[4];
  double values[4];
  int32_t n = 0;
  codes[n] = code;
  values[n++] = code == CMO_REWRITE_COUPON ? second : value;
  if ((code == CMO_REWRITE_NOTIONAL || code == CMO_REWRITE_BALANCE) && !no_companions) {
    codes[n] = CMO_REWRITE_BEGNOTIONAL;
    values[n++] = value;
    if (second > 0.0) {
      codes[n] = CMO_REWRITE_COUPON;
      values[n++] = second;
    }
  }
  codes[n] = -1;
  values[n] = 0.0;
  cm_rewrite_one_tranche_per(deal, t, codes, values, 0, 0);
}
