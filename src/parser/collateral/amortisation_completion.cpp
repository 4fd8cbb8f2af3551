// Amortisation, penalty, group and payment completion of a pool record.
#include "parser/collateral/amortisation_completion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/amort_info.h"
#include "deal/items/group_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/group_accumulation.h"
#include "parser/collateral/pending_errors.h"
#include "parser/collateral/level_payments.h"
#include "parser/front/expr_eval.h"
#include "parser/features/pay_intervals.h"
#include "parser/features/loan_dates.h"
#include "parser/features/prefunding.h"
#include "parser/lexer/deal_age.h"
#include "util/date_layouts.h"

const char CMO_MSG_CONSTANT_PMT_CURPMT[] =
    "For deal %.200s loan %s: AMORT CONSTANT_PMT can't have CURPMT";
const char CMO_MSG_CONSTANT_PMT_FORMULA[] =
    "For deal %.200s loan %s: AMORT CONSTANT_PMT can't have AMORT FORMULA";
const char CMO_MSG_STUDENT_BENEFIT_PROGRAM[] =
    "For deal %.200s loan %s: STUDENT loan may not use generic BENEFIT_PROGRAM";
const char CMO_MSG_MINPMT_NEEDS_PCT[] =
    "For deal %.200s ARM loan %s: AMORT MINPMT requires ARM with MINPMT_PCT ";
const char CMO_MSG_MINPMT_FORMULA[] =
    "For deal %.200s ARM loan %s: AMORT MINPMT(formula) is not supported ";
const char CMO_MSG_MINPMT_PCT_NEEDS_AMORT[] =
    "For deal %.200s loan %s: ARM with MINPMT_PCT requires AMORT MINPMT ";
const char CMO_MSG_BALLOON_EXT_ORIG[] =
    "For non- REAL_COLLAT deal %.200s loan %s balloon extension requires ORIG_BALLOON in CDU";
const char CMO_MSG_YM_NEEDS_FORMULA[] = "PREPAY_FLAG with YM  requires YM_FORMULA ";
const char CMO_MSG_YM_FORMULA_VAR_FREQ[] =
    "For deal %.200s loan %s NEXTSTAGE with variable frequency could not be combined with "
    "YM_FORMULA";
const char CMO_MSG_YM_FORMULA_VAR_DAYCOUNT[] =
    "For deal %.200s loan %s NEXTSTAGE with variable daycount could not be combined with "
    "YM_FORMULA";
const char CMO_MSG_BALLOON_PENALTY[] =
    "For deal %.200s %s loan %s PREPAY_FLAG is setting penalty for %s period %d (%s). Allowed "
    "only with EXTENDED_PENALTY_PERIOD or PENALTIES_ON_BALLOON_AMT";
const char CMO_MSG_THIRD_CASH_POOL[] =
    "Loan %s marked as CASH, but group %d already has CASH collateral elements (loan %s and loan "
    "%s)";
const char CMO_MSG_CASH_FRAC_ABOVE_1[] =
    "For CASH pool %s CASH_SUBACCOUNT_FRAC (INTEREST+PRINCIPAL) of %.10f exceeds 1. ";
const char CMO_MSG_NONPERF_NEXT_PAYDATE[] =
    "NON_PERFORMING asset can't have advanced NEXT_PAYDATE";

namespace {

// A term computed from a number of payments is rounded half up, short of a whole payment.
constexpr double kTermRounding = 0.499;
// Deals dated by a control record are held to the balloon-penalty check from this date on.
constexpr int32_t kBalloonPenaltyControlDate = 20070425;
constexpr size_t kDateTextSize = 20;
constexpr int32_t kDateLayoutSlashes = 10; // 03/15/2005
// Two CASH fractions may exceed 1 by this share of their sum (rounding of the two numbers).
constexpr double kCashFracTolerance = 1e-12;
// The zero of a current payment that stays distinguishable from none.
constexpr double kZeroCurpmt = 1e-20;
// The collateral mode word that records no second CASH pool.
constexpr int32_t kNoSecondCashMode = 2;

const char *deal_name(const cmo *deal) { return deal->deal_name.c_str(); }
bool deal_file(const cmo *deal) { return deal->rec_file_kind == CMO_PARSE_DEAL_FILE; }
bool adding_collateral(const cmo *deal) { return deal->coll.buy_collat_start != 0; }

// The servicing record, made when missing, with its derived-record mark cleared as every
// collateral keyword that writes it does.
cmpiserv *written_serv(cmop deal, pool *pip) {
  cm_malloc_piservp(deal, pip);
  cmpiserv *s = pip->pi_cmpiservp;
  if (s) s->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  return s;
}

// A CONSTANT_PMT loan takes its payment from its amortisation record only, and gets the
// term of that payment when the record leaves it to be computed.
void constant_payment(cmop deal, const cm_pool_completion &c, pool *pip) {
  if (pip->pi_amort_type != CMO_AMORT_CONSTANT_PMT) return;
  const cmpiserv *s = pip->pi_cmpiservp;
  if (c.curpmt != CMO_PI_UNSET_DBL || (s && s->cmpiserv_expr_curpmt))
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CONSTANT_PMT_CURPMT, deal_name(deal), pip->pi_pnum);
  if (s && s->cmpiserv_expr_amort)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CONSTANT_PMT_FORMULA, deal_name(deal),
               pip->pi_pnum);
  amort_info *a = s ? s->cmpiserv_amortp : nullptr;
  if (!a || a->constant_pmt_remterm >= 0) return;
  const int32_t interval = s->cmpiserv_freqmos;
  const double rate = (pip->pi_wac + pip->pi_servfee) / 1200.0 * (interval ? interval : 1);
  const double payments =
      cm_calc_pool_remterm(deal, pip->pi_origbal * pip->pi_factor, rate, a->constant_pmt);
  const double months = interval ? payments * interval : payments;
  a->constant_pmt_remterm = static_cast<int32_t>(months + kTermRounding);
  if (a->constant_pmt_remterm <= 0) a->constant_pmt_remterm = pip->pi_remterm;
}

// A student loan's benefit programs are its own, not the generic list.
void student_loan(cmop deal, const pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (s && s->cmpiserv_pistlp && s->cmpiserv_bpp)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STUDENT_BENEFIT_PROGRAM, deal_name(deal),
               pip->pi_pnum);
}

// The minimum payment of an ARM loan and MINPMT_PCT go together.
void minimum_payment(cmop deal, const cm_pool_completion &c, const pool *pip) {
  if (!pip->pi_armp) return;
  const bool minpmt = pip->pi_amort_type == CMO_AMORT_MINPMT;
  if (minpmt && !c.minpmt_pct_seen)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_MINPMT_NEEDS_PCT, deal_name(deal),
                      pip->pi_pnum);
  if (minpmt && pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_expr_curpmt)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_MINPMT_FORMULA, deal_name(deal),
                      pip->pi_pnum);
  if (c.minpmt_pct_seen && !minpmt && pip->pi_amort_type != CMO_AMORT_MIXED)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_MINPMT_PCT_NEEDS_AMORT, deal_name(deal),
                      pip->pi_pnum);
}

// The two texts joined by the separator, through the deal's context; NULL when both are empty.
char *glue_strings(cmop deal, const char *a, const char *b, const char *sep) {
  const std::string first = a ? a : "", second = b ? b : "";
  if (first.empty() && second.empty()) return nullptr;
  const bool both = !first.empty() && !second.empty();
  const std::string joined = both ? first + sep + second : first + second;
  return cmo_copy_text(deal, joined.c_str());
}

// The balloon before extensions (ORIG_BALLOON) and the full address.
void balloon_extension(cmop deal, const cm_pool_completion &c, pool *pip) {
  if (pip->pi_balloon > 0 && !pip->pi_loanattrp && deal_file(deal) && deal->hdr.real_collat)
    cm_pars_make_loanattrp(deal, pip);
  loanattr *a = pip->pi_loanattrp;
  if (!a) return;
  if (deal_file(deal)) a->la_orig_balloon = 0;
  if (c.is_new == 1 && a->la_orig_balloon == 0) {
    if (!deal_file(deal) && a->la_n_balloonext > 0 && !adding_collateral(deal))
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_BALLOON_EXT_ORIG, deal_name(deal),
                        pip->pi_pnum);
    a->la_orig_balloon = pip->pi_balloon;
  }
  if ((a->la_address || a->la_city) && !a->la_full_address)
    a->la_full_address = glue_strings(deal, a->la_address, a->la_city, ", ");
}

// The restriction codes of a period that charge a yield-maintenance penalty, and those that
// charge any penalty.
bool ym_code(int32_t code) {
  return code == CMO_YM_YM || code == CMO_YM_NRM || code == CMO_YM_MAX_YM_OR ||
         code == CMO_YM_MIN_YM_OR;
}
bool penalty_code(int32_t code) {
  return ym_code(code) || code == CMO_YM_PCT || code == CMO_YM_ORIGBAL_PCT ||
         code == CMO_YM_RULE78;
}

// The first balloon period that charges a penalty without either penalty option: the period
// named is the balloon's own, or a later one of an extended balloon, with its loan date.
void balloon_penalty_error(cmop deal, pool *pip, int32_t k) {
  const bool extended = k > pip->pi_balloon;
  const int32_t period = std::max(k, pip->pi_balloon);
  const int32_t date = cm_loan_date_convert(deal, pip, CMO_LOAN_DATE_ORIGTERM, period, 0, 1, 0,
                                            CMO_LOAN_DATE_PARSE);
  char text[kDateTextSize];
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_BALLOON_PENALTY, deal_name(deal),
                    deal->hdr.real_collat ? "with REAL_COLLAT" : "", pip->pi_pnum,
                    extended ? "extended balloon" : "balloon", period,
                    fmt_yyyymmdd(text, date, kDateLayoutSlashes));
}

// Yield-maintenance codes need YM_FORMULA, which in turn cannot follow stages of their
// own frequency or day count; a penalty in the balloon periods needs one of the two penalty
// options.
void prepayment_penalties(cmop deal, const cm_pool_completion &c, pool *pip) {
  const ymp *y = pip->pi_ymp;
  if (!y) return;
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!y->ym_formula) {
    for (int32_t k = 0; y->ym_flags && k <= y->ym_n; ++k)
      if (ym_code(y->ym_flags[k])) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_YM_NEEDS_FORMULA);
        break;
      }
  } else if (s) {
    if (s->cmpiserv_flags & CMO_SERV_FREQ_BY_STAGE)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_YM_FORMULA_VAR_FREQ, deal_name(deal),
                 pip->pi_pnum);
    if (s->cmpiserv_flags & CMO_SERV_DAYCOUNT_BY_STAGE)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_YM_FORMULA_VAR_DAYCOUNT, deal_name(deal),
                 pip->pi_pnum);
  }
  const bool balloon_loan =
      pip->pi_balloon_sched != CMO_BALLOON_NOT_BALLOON && pip->pi_balloon > 0;
  const uint32_t options = CMO_SERV_EXT_PENALTY_PERIOD | CMO_SERV_PENALTIES_ON_BALLOON;
  if (c.is_new != 1 || !balloon_loan || !y->ym_flags || (s && (s->cmpiserv_flags & options)) ||
      !cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED))
    return;
  if (!cm_recent_deal(deal, kBalloonPenaltyControlDate)) return;
  for (int32_t k = std::min(pip->pi_balloon, y->ym_n); k <= y->ym_n; ++k)
    if (penalty_code(y->ym_flags[k])) {
      balloon_penalty_error(deal, pip, k);
      return;
    }
}

// With the deal's age ignored, the book-value age follows from the terms.
void book_value_age(cmop deal, pool *pip) {
  if (!deal->cmo_altercollatp || !deal->cmo_altercollatp->altc_ignore_age) return;
  if (pip->pi_origterm == CMO_PI_UNSET_INT) pip->pi_origterm = 0;
  if (pip->pi_bv_remterm == CMO_PI_UNSET_INT) pip->pi_bv_remterm = 0;
  pip->pi_bv_wala = pip->pi_origterm - pip->pi_bv_remterm;
}

// A third CASH pool of a group is fatal; a deal collecting its errors keeps it pending.
void cash_pool_error(cmop deal, const pool *pip, const cmo_group_cash *cash) {
  cm_collat_error_or_pending(deal, CMO_ERRCHK_FATAL, CMO_MSG_THIRD_CASH_POOL, pip->pi_pnum,
                             pip->pi_groupno, cash->cash_pip->pi_pnum, cash->cash_pip2->pi_pnum);
}

// A group holds at most two CASH pools; the first one gives it its CASH record.
void cash_group_record(cmop deal, pool *pip, group *g) {
  if (!g || adding_collateral(deal)) return;
  if (!g->gp_cash) {
    g->gp_cash = std::make_shared<cmo_group_cash>();
    g->gp_cash->cash_pip = pip;
    deal->coll.has_cash_collat = 1;
    return;
  }
  cmo_group_cash *cash = g->gp_cash.get();
  if (cash->cash_pip == pip || deal->coll.collat_mode_word == kNoSecondCashMode) return;
  if (!cash->cash_pip2) cash->cash_pip2 = pip;
  else if (cash->cash_pip2 != pip) cash_pool_error(deal, pip, cash);
}

// The CASH sub-account fractions: principal the complement of interest unless given; the two
// together at most 1.
void cash_fractions(cmop deal, pool *pip) {
  cmpiserv *s = written_serv(deal, pip);
  if (!s) return;
  if (!s->cmpiserv_cash_subaccount_frac) s->cmpiserv_cash_subaccount_frac = cmo_alloc_vector<double>(deal, 2);
  double *f = s->cmpiserv_cash_subaccount_frac;
  if (!f) return;
  if (f[1] == 0.0) {
    f[1] = 1.0 - f[0];
    return;
  }
  const double sum = f[0] + f[1];
  if (sum - 1.0 >= kCashFracTolerance * std::fabs(sum))
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CASH_FRAC_ABOVE_1, pip->pi_pnum, sum);
}

// The pool joins its group; a CASH pool also the group's CASH record.
void group_and_cash(cmop deal, pool *pip) {
  group *g = cmo_update_group_from_pip(deal, pip);
  if (pip->pi_category != CMO_POOL_CAT_CASH) return;
  cash_group_record(deal, pip, g);
  cash_fractions(deal, pip);
}

// In the old XRS syntax the middle strip is what the PO and IO strips leave.
void xrs_complement(const cm_pool_completion &c, pool *pip) {
  if (!c.xrs_old || !pip->pi_xrs_frac) return;
  double *f = pip->pi_xrs_frac;
  f[1] = 1.0 - f[0] - f[2];
}

// A non-performing asset keeps its next payment; another loan without a next
// payment of its own takes the first one after the deal's cut-off date, and a loan paying less
// often than monthly also the second.
void next_payment(cmop deal, pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (s && s->cmpiserv_non_performing && s->cmpiserv_nextpay_mos)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_NONPERF_NEXT_PAYDATE);
  const int32_t cutoff = deal->hdr.cutoff_date;
  if (cutoff <= 0 || (s && (s->cmpiserv_non_performing || s->cmpiserv_nextpay_mos > 0))) return;
  const int32_t n = cm_pi_nextpay_from_cutoff_date(deal, pip, cutoff, 0);
  if (n > 0) {
    if (cmpiserv *w = written_serv(deal, pip)) {
      w->cmpiserv_flags |= CMO_SERV_INFO;
      w->cmpiserv_nextpay_mos = n;
    }
  }
  cmpiserv *r = pip->pi_cmpiservp;
  if (!r || r->cmpiserv_freqmos <= 1) return;
  const int32_t second = cm_pi_nextpay_from_cutoff_date(deal, pip, cutoff, 1);
  if (second > 0) r->serv_next_pay_month2 = second;
}

// A prefunded loan is finished after its line, except in a REAL_COLLAT deal file whose
// update merge is still to come (the cash-flow type is then derived without its check).
void prefunded_loan(cmop deal, cm_pool_completion &c, pool *pip) {
  if (pip->pi_gtpm_kind != 4) return;
  if (deal_file(deal) && deal->hdr.real_collat && deal->coll.latest_cdu_found) {
    c.cftype_flags |= 1;
    return;
  }
  cm_pars_finalize_prefund(deal, pip, 0);
}

// An interest-only period is still running at the line.
bool io_period_running(const cm_pool_completion &c, pool *pip) {
  if (pip->pi_pars_wala == CMO_PI_UNSET_INT) pip->pi_pars_wala = 0;
  return pip->pi_noamort_mos >= 1 && pip->pi_noamort_mos >= pip->pi_pars_wala && c.with_phase;
}

// A CURPMT during a running interest-only period belongs to the amortisation record.
double carry_io_curpmt(cmop deal, pool *pip, double curpmt) {
  cmpiserv *s = written_serv(deal, pip);
  if (!s) return curpmt;
  if (!s->cmpiserv_amortp) s->cmpiserv_amortp = cmo_alloc_record<amort_info>(deal);
  amort_info *a = s->cmpiserv_amortp;
  if (a && a->post_io_curpmt == 0) {
    if (deal_file(deal)) {
      a->post_io_curpmt = curpmt;
      a->post_io_curpmt_given = 1;
    } else if (!(pip->pi_curpmt > 0)) {
      a->post_io_curpmt = CMO_PI_UNSET_DBL;
    } else {
      a->post_io_curpmt = pip->pi_curpmt;
      a->post_io_curpmt_given = 1;
    }
  }
  return deal_file(deal) ? CMO_PI_UNSET_DBL : curpmt;
}

// The current payment; a given 0 is kept as 1e-20, so that it stays distinguishable
// from none.
void current_payment(cmop deal, const cm_pool_completion &c, pool *pip) {
  double curpmt = c.curpmt;
  cmpiserv *s = pip->pi_cmpiservp;
  if (curpmt == CMO_PI_UNSET_DBL && s && s->cmpiserv_expr_curpmt)
    pip->pi_curpmt = cm_eval_pool_expr_collatper(deal, pip, nullptr, s->cmpiserv_expr_curpmt, -1);
  if (curpmt == CMO_PI_UNSET_DBL || curpmt < 0) return;
  if (!io_period_running(c, pip)) {
    if (!deal_file(deal) && s && s->cmpiserv_amortp && s->cmpiserv_amortp->post_io_curpmt_given)
      s->cmpiserv_amortp->post_io_curpmt = 0;
  } else {
    curpmt = carry_io_curpmt(deal, pip, curpmt);
  }
  if (curpmt == 0) curpmt = kZeroCurpmt;
  else if (curpmt == CMO_PI_UNSET_DBL) curpmt = 0;
  pip->pi_curpmt = curpmt;
}

} // namespace

void cm_complete_amortisation(cmop deal, cm_pool_completion &c) {
  pool *pip = *c.pipp;
  constant_payment(deal, c, pip);
  student_loan(deal, pip);
  minimum_payment(deal, c, pip);
  balloon_extension(deal, c, pip);
  prepayment_penalties(deal, c, pip);
  book_value_age(deal, pip);
  group_and_cash(deal, pip);
  xrs_complement(c, pip);
  next_payment(deal, pip);
  prefunded_loan(deal, c, pip);
  current_payment(deal, c, pip);
}
