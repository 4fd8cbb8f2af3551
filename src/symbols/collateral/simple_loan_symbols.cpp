// The simple loan cash-flow symbols (item codes 1 to 57 of LOAN(), POOL() and ASSET()), item by
// item.
#include "symbols/collateral/simple_loan_symbols.h"

#include <cmath>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
#include "deal/items/pik_terms.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/loan_work_balance.h"
#include "deal/threads/thread_access.h"
#include "parser/front/arg_types.h"
#include "symbols/collateral/loan_rate.h"

// Turns an item code into one number for one loan, either at the period its cash-flow run has
// reached or, without a run, from the pool as parsed. The entry point checks the code, settles
// which context applies, fills a loan_ctx and hands it to row_value, whose switch picks the
// vector, work field or helper. Amounts commonly pass through cm_loansym_finish, which clears
// near-zero values, and cm_loansym_contributed, which applies sign, swap rate and currency. Items
// differ in their threshold, in the order of those two steps and in whether they are scaled at
// all.
const char CMO_MSG_BAD_LOAN_ARG[] = "Bad LOAN()/POOL() argument %d";
const char CMO_MSG_RW_REREMIC[] =
    "For deal %.200s, LOAN(\"%s\") in DEFINE COLLAT is not valid for re-remic collateral ";
const char CMO_MSG_SW_SELL_COLLAT[] =
    "For deal %.200s, LOAN(\"%s\") is not supported in expression for \"pay: SELL_COLLAT\" ";
const char CMO_MSG_LOAN_NOT_SUPPORTED[] = "LOAN(\"%s\") is not supported yet";

namespace {

// Default near-zero limits for balances and for flows; a positive near_zero_tol of the deal
// replaces both.
constexpr double kBalanceFinish = 0.0005;
constexpr double kFlowFinish = 5e-5;
constexpr double kTinyFactor = 1e-9;
constexpr double kTinyUnits = 1e-20;
// The entry check accepts this code too, and row_value answers it with 1.0 from its default case.
constexpr int32_t kSimpleEnd = 58;
constexpr int8_t kPseudoCategory = 13;
constexpr int32_t kAgencyCds = 91, kAgencyTrs = 93;
constexpr int8_t kForRefOnly = 1, kShort = 2;
// The steps the loan-level set-up arms for the additional amounts (w_cb_flags).
constexpr uint8_t kAddlBalred = 1, kAddlPmt = 2;
constexpr uint8_t kForbAsLoss = 1;

// One evaluation: the deal, the symbol, the loan and its run records (null in static context).
struct loan_ctx {
  cmop deal;
  int32_t code;
  int32_t contributed;
  pool *pip;
  mb *block;
  // The next three fields are filled only when run is true. Statically the pointers stay null, so
  // a helper must test run before it reads them.
  mb_work *w = nullptr;
  wad *d = nullptr;
  int32_t e = 0;
  bool run = false;
};

const char *name_of(const loan_ctx &c) { return cm_pool_symname(c.code); }

// The re-REMIC warning of static context.
void rw(const loan_ctx &c) {
  if (c.pip->pi_cmop && cm_errchk_applies(c.deal, CMO_ERRCHK_MODERATE))
    cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, CMO_MSG_RW_REREMIC, c.deal->deal_name.c_str(),
                      name_of(c));
}

// The SELL_COLLAT warning of run context.
void sw(const loan_ctx &c) {
  if (c.deal->syms.sell_collat_eval)
    cm_graded_errdief(c.deal, CMO_ERRCHK_MODERATE, CMO_MSG_SW_SELL_COLLAT,
                      c.deal->deal_name.c_str(), name_of(c));
}

// A null vector, one the run did not build, reads as 0. The index is not checked, so e must lie
// within the vector.
double cell(const double *v, int32_t e) { return v ? v[e] : 0.0; }

bool cds_or_trs(const pool *pip) {
  return pip->pi_agency == kAgencyCds || pip->pi_agency == kAgencyTrs;
}

// Writes the defaults back into the pool, so a mere read can change the record. An original
// balance of 0 gives 0 here whatever the factor is, unlike parsed_curbal.
double static_balance(pool *pip) {
  if (pip->pi_origbal == CMO_PI_UNSET_DBL) pip->pi_origbal = 0.0;
  if (pip->pi_factor == CMO_PI_UNSET_DBL) pip->pi_factor = 1.0;
  return pip->pi_origbal * pip->pi_factor;
}

// The current balance of the pool as parsed: its factor alone when its original balance is 0
// (the factor then holds the balance), except for cash.
double parsed_curbal(const pool *pip) {
  // For example, an original balance of 0 with a factor of 250000 is a balance of 250000, where
  // the plain product would be 0.
  if (pip->pi_origbal == 0.0 && pip->pi_category != CMO_POOL_CAT_CASH) return pip->pi_factor;
  return pip->pi_factor * pip->pi_origbal;
}

// Undoes the shrinkage of the performing fraction: 90 at a fraction of 0.9 gives 100. A fraction
// under 1e-9 gives 0 instead of a division that blows up.
double opening_share(const loan_ctx &c, double x) {
  return c.d->wad_perf_frac >= kTinyFactor ? x / c.d->wad_perf_frac : 0.0;
}

// Divides by the survival factor the loan started with, so 80 at a factor of 0.8 becomes 100. A
// factor of 0 gives 0 rather than a division by zero.
double init_survival(const loan_ctx &c, double v) {
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if (!s || s->cmpiserv_init_surv_factor == 1.0) return v;
  return s->cmpiserv_init_surv_factor == 0.0 ? 0.0 : v / s->cmpiserv_init_surv_factor;
}

// Applies the pool's percentage before sign and currency: 200 with pi_pct 25 goes on as 50. An
// uncontributed value is returned whole.
double po_scaled(const loan_ctx &c, double v) {
  if (!c.contributed) return v;
  return cm_loansym_contributed(c.deal, c.pip, v * (c.pip->pi_pct * 0.01), 1);
}

// Unlike po_scaled this leaves pi_pct out, so the choice between the two changes the amount
// whenever the percentage is not 100.
double scaled(const loan_ctx &c, double v) {
  return cm_loansym_contributed(c.deal, c.pip, v, c.contributed);
}

// The non-performing balance is counted in either case; with_perf only decides whether the
// performing balance joins it.
double curbal_sum(const loan_ctx &c, bool with_perf) {
  const mb_work_fixed &w = c.w->fx;
  return (with_perf ? w.w_balance : 0.0) + cm_work_nonpbal(w);
}

// The payment-in-kind items read the loan's block when its pays-in-kind flag is set (the PIK
// keyword was read whole) or the pool is pseudo; a PIK record alone, left by a keyword whose
// error was taken, does not count.
bool has_pik(const loan_ctx &c) {
  const cmpiserv *s = c.pip->pi_cmpiservp;
  const bool flagged = s && (s->cmpiserv_flags & CMO_SERV_PAYS_IN_KIND);
  return flagged || c.pip->pi_category == kPseudoCategory;
}

bool loss(const loan_ctx &c) { return c.deal->losses_flag != 0; }

// A run-only flow: the SELL_COLLAT warning, then the value, finished and scaled; 0 statically.
double run_flow(const loan_ctx &c, double (*value)(const loan_ctx &), double h, bool po) {
  // The run test comes first because the value callbacks dereference the block and work record
  // unchecked. Finishing precedes scaling, so the threshold is held against the loan's own amount,
  // not the contributed one.
  if (!c.run) return 0.0;
  sw(c);
  const double v = cm_loansym_finish(c.deal, value(c), h);
  return po ? po_scaled(c, v) : scaled(c, v);
}

// A loss item's vector at e: run only, 0 without losses or without the vector.
double loss_vector(const loan_ctx &c, double *mb::*vec, double h) {
  // The vector is chosen by member pointer and tested before the warning, so a loan without it
  // returns 0 silently.
  if (!c.run || !loss(c) || !(c.block->*vec)) return 0.0;
  sw(c);
  return scaled(c, cm_loansym_finish(c.deal, (c.block->*vec)[c.e], h));
}

// The payment-delinquency amounts count while the loan's delinquency model is on: both of its
// counts, the entries of the transition-rate vector and of the transition curve, positive.
double pmt_delinq(const loan_ctx &c, double wad::*amount) {
  if (!c.run || c.w->fx.w_curve_vlen <= 0 || c.w->fx.w_curve_n <= 0) return 0.0;
  return c.d->*amount;
}

// The balance items CURBAL (4), PREVBAL (5), SCHAM_CURBAL (7), SCHAM_PREVBAL (8) and DEFBAL (25).
double balance_row(const loan_ctx &c) {
  double v = 0.0;
  switch (c.code) {
  case 4: v = c.run ? curbal_sum(c, true) : static_balance(c.pip); break;
  case 5: v = c.run ? c.d->wad_prevbal + c.d->wad_prev_nonpbal : static_balance(c.pip); break;
  case 7:
  case 8:
    if (c.run) {
      const double sched = c.code == 7 ? c.d->wad_sched_princ : 0.0;
      // With a previous balance of 900, scheduled principal of 9 and a performing fraction of 0.9,
      // item 7 gives 891 / 0.9 = 990 and item 8 gives 900 / 0.9 = 1000.
      v = opening_share(c, c.d->wad_prevbal - sched);
    } else {
      rw(c);
      v = static_balance(c.pip);
    }
    break;
  default: // 25 DEFBAL
    if (c.run) {
      // The performing balance counts as defaulted only when the whole loan is flagged
      // non-performing; otherwise the non-performing part stands alone.
      v = curbal_sum(c, c.w->fx.w_non_performing == 1);
    } else if (c.pip->pi_cmpiservp && c.pip->pi_cmpiservp->cmpiserv_non_performing != 0) {
      v = parsed_curbal(c.pip);
    } else if (c.pip->pi_loanstatp) {
      cm_not_supported(c.deal, "Defaulted amounts of the LOANSTAT record of pool", c.pip->pi_pnum);
    }
    break;
  }
  v = po_scaled(c, cm_loansym_finish(c.deal, v, kBalanceFinish));
  return c.code == 7 || c.code == 8 ? init_survival(c, v) : v;
}

// The scheduled-principal items PRINC_SCHED (12) and SCHEDP (13).
double sched_row(const loan_ctx &c) {
  if (!c.run) return 0.0;
  double v;
  // Scaling comes before the near-zero test here, the reverse of run_flow. A flow of 0.0001 at
  // pi_pct 25 becomes 0.000025 and is cleared, though the unscaled flow would pass the default
  // limit.
  if (!c.pip->pi_cmop) v = po_scaled(c, c.d->wad_sched_princ);
  else v = scaled(c, cell(c.block->mb_vschedprincipal, c.e));
  return cm_loansym_finish(c.deal, v, kFlowFinish);
}

// The payment items SCHAM_CURPMT (21) and CURPMT (22).
double payment_row(const loan_ctx &c) {
  if (!c.run) {
    rw(c);
    return cm_loansym_finish(c.deal, c.pip->pi_curpmt, kFlowFinish);
  }
  // Interest on the opening performing balance plus scheduled principal: 100000 at a rate of 0.005
  // with 100 of principal gives 600. The contributed scaling is not applied to either payment
  // item.
  double v = c.d->wad_prevbal * c.w->fx.w_gross_mrate + c.d->wad_sched_princ;
  if (c.code == 21) v = init_survival(c, opening_share(c, v));
  return cm_loansym_finish(c.deal, v, kFlowFinish);
}

double drawavail_row(const loan_ctx &c) {
  double v = 0.0;
  if (c.run) {
    const mb_work_fixed &w = c.w->fx;
    // The credit line (MAX_DRAW or the draw formula's value) times the share of it still open.
    if (w.w_draw_mode) v = w.w_draw_factor * w.w_limit_factor - w.w_balance;
  } else if (c.pip->pi_loanattrp) {
    v = c.pip->pi_loanattrp->la_max_draw - parsed_curbal(c.pip);
  }
  // A balance above the limit leaves nothing to draw: a limit of 1000 at factor 0.9 against a
  // balance of 950 gives -50, returned as 0.
  return v < 0 ? 0.0 : v;
}

// The payment-in-kind items PIKBAL (29), PIKPMT (30), PIKAMT (31) and PREV_PIKBAL (32).
double pik_row(const loan_ctx &c) {
  if (!c.run) return 0.0;
  sw(c);
  mb *b = c.block;
  // The last branch serves both 29 and 32, which read the same balance vector at different
  // periods.
  const double *v = c.code == 30 ? b->mb_vpikcurpmt : c.code == 31 ? b->mb_vpikcuramt
                                                                    : b->mb_vpikcurbal;
  if (!has_pik(c) || !v) return 0.0;
  if (c.code == 30 || c.code == 31) return scaled(c, cm_loansym_finish(c.deal, v[c.e], kFlowFinish));
  // The first period has no predecessor, so the previous balance is 0 there and index -1 is never
  // read.
  const double x = c.code == 32 ? (c.e < 1 ? 0.0 : v[c.e - 1]) : v[c.e];
  return po_scaled(c, cm_loansym_finish(c.deal, x, kBalanceFinish));
}

// The interest-shortfall items INTSHORT_ACCUM (45), INTSHORT_CURRENT (46) and INTSHORT_PAYBACK
// (47).
double intshort_row(const loan_ctx &c) {
  if (!c.run) return 0.0;
  const double *acc = c.block->mb_vaccum_deferint;
  if (c.code == 45) {
    sw(c);
    double v = 0.0;
    const cmpiserv *s = c.pip->pi_cmpiservp;
    if (cds_or_trs(c.pip)) {
      const pi_cdsinfo *cds = s ? s->serv_cdsinfo : nullptr;
      // For these agencies the amount comes from the swap record, not from the deferred-interest
      // vector, and does not depend on the deal's losses flag.
      if (cds && cds->cds_intshort) v = cds->cds_accum_amt;
    } else if (loss(c) && acc) {
      v = acc[c.e];
    }
    return scaled(c, cm_loansym_finish(c.deal, v, kBalanceFinish));
  }
  if (!c.pip->pi_cmop || !loss(c) || !acc || c.e <= 0) return 0.0;
  sw(c);
  // One change in the accumulated shortfall feeds two items by its sign: a rise from 10 to 13
  // gives 3 for item 46 and 0 for item 47, a fall the opposite way round.
  const double diff = c.code == 46 ? acc[c.e] - acc[c.e - 1] : acc[c.e - 1] - acc[c.e];
  return scaled(c, cm_loansym_finish(c.deal, diff > 0 ? diff : 0.0, kBalanceFinish));
}

double units_row(const loan_ctx &c) {
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if (!s || s->cmpiserv_n_units <= kTinyUnits) return 0.0;
  if (!c.run) return s->cmpiserv_n_units;
  // Item 56 pairs the current balance with the current unit factor, item 57 the opening balance
  // with the performing fraction. Units drop to 0 once the matching balance is under 0.0005, even
  // if the factor is still positive.
  if (c.code == 56)
    return c.w->fx.w_balance < kBalanceFinish ? 0.0 : s->cmpiserv_n_units * c.w->fx.w_unit_factor;
  return c.d->wad_prevbal < kBalanceFinish ? 0.0
                                                : s->cmpiserv_n_units * c.d->wad_perf_frac;
}

double forb_row(const loan_ctx &c) {
  if (!c.run || !loss(c)) return 0.0;
  mb *b = c.block;
  if (c.code == 39) {
    sw(c);
    double v = c.d->wad_prev_forb_accum;
    // In settings mode the previous accumulation is taken from the vector one period back; in the
    // first period, or without the vector, the work record's figure stands.
    if (c.deal->syms.settings_mode && b->mb_vforb_accum && c.e > 0) v = b->mb_vforb_accum[c.e - 1];
    return scaled(c, v);
  }
  double *mb::*vec = c.code == 36 ? &mb::mb_vforb_amt : c.code == 37 ? &mb::mb_vforb_recov
                                                                     : &mb::mb_vforb_accum;
  return loss_vector(c, vec, c.code == 38 ? kBalanceFinish : kFlowFinish);
}

double bond_value_row(const loan_ctx &c) {
  cm_errdief(c.deal, CMO_ERRCHK_FATAL, CMO_MSG_LOAN_NOT_SUPPORTED, name_of(c));
  return 0.0;
}

double row_value(const loan_ctx &c) {
  const mb *b = c.block;
  switch (c.code) {
  case 1:
    if (c.pip->pi_origbal == CMO_PI_UNSET_DBL) c.pip->pi_origbal = 0.0;
    return po_scaled(c, c.pip->pi_origbal);
  case 2:
  case 3:
  case 9:
  case 14: {
    if (!c.run) {
      rw(c);
      return 0.0;
    }
    // Items 2 and 3 return the prepayment as it is, 9 restates it on the opening share, and 14
    // does the same for scheduled principal.
    const double x = c.code == 14 ? c.d->wad_sched_princ : c.d->wad_prep_amt;
    const bool share = c.code == 9 || c.code == 14;
    const double v = po_scaled(c, cm_loansym_finish(c.deal, share ? opening_share(c, x) : x,
                                                    kFlowFinish));
    return share ? init_survival(c, v) : v;
  }
  case 4: case 5: case 7: case 8: case 25: return balance_row(c);
  case 6: case 11: case 15: return bond_value_row(c);
  case 10:
    if (!c.run) {
      // A static read has a lasting effect: it marks the thread's top deal as needing optimal
      // interest. Skipping the call because it returns 0 would leave that mark unset.
      cm_thread_get_thread_top_cmop(c.deal)->run.cmo_need_optimalint = 1;
      return 0.0;
    }
    return run_flow(c, [](const loan_ctx &x) {
      return cmsymbl_loan_optint(x.deal, x.block, x.w, x.e,
                                 x.deal->run.use_unmodified_coupon_for_optint ? 1 : 0);
    }, kFlowFinish, false);
  case 12: case 13: return sched_row(c);
  case 16:
    return run_flow(c, [](const loan_ctx &x) { return cell(x.block->mb_vinterest, x.e); },
                    kFlowFinish, false);
  case 17:
    return run_flow(c, [](const loan_ctx &x) { return cell(x.block->mb_vprincipal, x.e); },
                    kFlowFinish, false);
  case 18: return loss_vector(c, &mb::mb_vlossprincipal, kFlowFinish);
  case 19: return loss_vector(c, &mb::mb_vrecovprincipal, kFlowFinish);
  case 20:
    // run_flow does not look at the losses flag, so it is tested here. The value is loss net of
    // recovery: 100 lost with 40 recovered gives 60.
    if (!c.run || !loss(c)) return 0.0;
    return run_flow(c, [](const loan_ctx &x) {
      return cell(x.block->mb_vlossprincipal, x.e) - cell(x.block->mb_vrecovprincipal, x.e);
    }, kFlowFinish, false);
  case 21: case 22: return payment_row(c);
  case 23:
    if (!c.run || !loss(c)) return 0.0;
    sw(c);
    return cm_loansym_finish(c.deal, cell(b->mb_vdraws, c.e), kFlowFinish);
  case 24: return drawavail_row(c);
  case 26:
    return run_flow(c, [](const loan_ctx &x) { return cell(x.block->mb_vcashflow, x.e); },
                    kFlowFinish, false);
  case 27:
    return run_flow(c, [](const loan_ctx &x) {
      // Adds the servicing fee back to the cash flow of item 26.
      return cell(x.block->mb_vcashflow, x.e) + cell(x.block->mb_vservfeeamt, x.e);
    }, kFlowFinish, false);
  case 28:
    if (!c.run) {
      rw(c);
      return 0.0;
    }
    return cm_loansym_finish(c.deal, c.w->fx.w_exit_fee_amt, kFlowFinish);
  case 29: case 30: case 31: case 32: return pik_row(c);
  case 33:
    if (!c.run) {
      rw(c);
      return 0.0;
    }
    return run_flow(c, [](const loan_ctx &x) { return cell(x.block->mb_vdefaultamt, x.e); },
                    kFlowFinish, true);
  case 34: return pmt_delinq(c, &wad::wad_pmt_delinq_princ);
  case 35: {
    double v = 0.0;
    if (c.run && b->mb_vunrealized_writedownaccum) {
      sw(c);
      const cmpiserv *s = c.pip->pi_cmpiservp;
      if ((s && (s->cmpiserv_flags2 & CMO_SERV2_UNREALIZED_WD)) ||
          c.pip->pi_category == kPseudoCategory || cds_or_trs(c.pip))
        v = b->mb_vunrealized_writedownaccum[c.e];
    }
    // This accumulation gets no near-zero test, so very small amounts come through.
    return po_scaled(c, v);
  }
  case 36: case 37: case 38: case 39: return forb_row(c);
  case 40: return loss_vector(c, &mb::mb_vunadvanced_intloss, kFlowFinish);
  case 41: return loss_vector(c, &mb::mb_vadvanced_princ, kFlowFinish);
  case 42: return 0.0;
  case 43:
  case 44: {
    if (!c.run || c.pip->pi_cmop) return 0.0;
    const mb_work_fixed &w = c.w->fx;
    double v = 0.0;
    if (c.code == 43 && (w.w_cb_flags & kAddlBalred)) {
      v = c.d->wad_addl_balred;
      // The forborne part is taken out when forbearance counts as a loss: a reduction of 50 with
      // 20 forborne gives 30.
      if (w.w_forb_method == kForbAsLoss && c.d->wad_addl_balred_forb > 0)
        v -= c.d->wad_addl_balred_forb;
    }
    if (c.code == 44 && (w.w_cb_flags & kAddlPmt)) v = c.d->wad_addl_pmt;
    return cm_loansym_finish(c.deal, v, kFlowFinish);
  }
  case 45: case 46: case 47: return intshort_row(c);
  case 48: return pmt_delinq(c, &wad::wad_pmt_delinq_bal);
  case 49: return pmt_delinq(c, &wad::wad_pmt_delinq_int_rec);
  case 50: return pmt_delinq(c, &wad::wad_pmt_delinq_princ_rec);
  case 51: return pmt_delinq(c, &wad::wad_pmt_delinq_int);
  case 52: {
    const cmpiserv *s = c.pip->pi_cmpiservp;
    if (!c.run || !loss(c) || !s || !(s->cmpiserv_flags2 & CMO_SERV2_PRINCSHORT_AS_INT))
      return 0.0;
    sw(c);
    return scaled(c, cm_loansym_finish(c.deal, cell(b->mb_vrecovprincipal, c.e), kFlowFinish));
  }
  case 53: return loss_vector(c, &mb::mb_vpending_recov, kFlowFinish);
  case 54:
    return run_flow(c, [](const loan_ctx &x) { return cell(x.block->mb_vdeferint, x.e); },
                    kFlowFinish, false);
  case 55:
    if (!c.run) return 0.0;
    // Reads the same vector as item 45, but regardless of the losses flag, without the SELL_COLLAT
    // warning and with the smaller flow limit.
    return scaled(c, cm_loansym_finish(c.deal, cell(b->mb_vaccum_deferint, c.e), kFlowFinish));
  case 56: case 57: return units_row(c);
  default: return 1.0; // 58 simple_end
  }
}

} // namespace

// A positive deal tolerance replaces h for every item. The comparison is strict and ignores sign:
// with a limit of 0.0005, -0.0003 becomes 0 while a value exactly at the limit is kept.
double cm_loansym_finish(cmop deal, double v, double h) {
  const double tol = deal->syms.near_zero_tol;
  const double limit = tol > 0 ? tol : h;
  return std::fabs(v) < limit ? 0.0 : v;
}

double cm_loansym_contributed(cmop deal, pool *pip, double v, int32_t contributed) {
  if (!contributed) return v;
  double f1 = 1.0;
  if (deal->syms.contributed_cf) {
    const cmpiserv *s = pip->pi_cmpiservp;
    const int8_t kind = s ? s->cmpiserv_ref_kind : 0;
    // A short position turns the sign and a reference-only one gives 0, so 100 short at a swap
    // rate of 1.2 becomes -120.
    const double sign = kind == kShort ? -1.0 : kind == kForRefOnly ? 0.0 : 1.0;
    const double rate = s && s->cmpiserv_swap_currency != 0 ? s->cmpiserv_swap_rate : 1.0;
    f1 = sign * rate;
  }
  double f2 = 1.0;
  if (deal->syms.multi_currency) {
    // The conversion needs both the pool's group and group 0; if either is absent, the group error
    // is raised and the result is 0, not the unconverted amount.
    if (!cm_group_at(deal, pip->pi_groupno)) return cm_group_errdieno(deal, pip->pi_groupno), 0.0;
    if (!cm_group_at(deal, 0)) return cm_group_errdieno(deal, 0), 0.0;
    f2 = cm_group_currency_convert_frac_collatper(deal, pip->pi_groupno, 0, deal->clock.collatper);
  }
  return v * f1 * f2;
}

bool cm_loansym_run_context(cmop deal, const mb *block) {
  if (!block) return false;
  // A deal that is its own top takes the script flag from the thread's top deal; a deal under
  // another matriarch uses its own flag.
  const bool own_top = !deal->matriarch || deal->matriarch == deal;
  const cmop flag_deal = own_top ? cm_thread_get_thread_top_cmop(deal) : deal;
  return !flag_deal->syms.script_eval;
}

double cmo_eval_simple_pool_symnames(cmop deal, int32_t code, int32_t contributed, pool *pip,
                                     mb *block) {
  if (code < 1 || code > kSimpleEnd) {
    // A negative check level silences the message, but the result is 0 either way.
    if (cm_thread_get_cmoerrp(deal)->errchk_level >= 0)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_LOAN_ARG, code);
    return 0.0;
  }
  loan_ctx c{deal, code, contributed, pip, block};
  // A block without a work record or its wad falls back to static values, which is what lets the
  // helpers dereference both once run is true.
  c.run = cm_loansym_run_context(deal, block) && block->mb_workp && block->mb_workp->w_wadp;
  if (c.run) {
    c.w = block->mb_workp;
    c.d = c.w->w_wadp;
    c.e = c.w->fx.w_per;
  }
  return row_value(c);
}
