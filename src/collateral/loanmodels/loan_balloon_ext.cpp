// Balloon extensions of a loan: the extension table the loan consumes (the scenario's, or the
// loan's contracted one less the extensions a seasoned loan has used), the run's first extension
// at set-up, the entry in force at each period start, the test of the balloon period (code 6:
// does the loan extend, and what share of it) and the extension itself (code 7: the balloon
// moves, the coupon steps up, the amortisation follows the entry's type).
//
// The calculator keeps the extension state under its own names: the months extended so far are
// w_balloon_ext, the extension fee's period, option, percent and amount w_exit_fee_per,
// w_exit_fee_opt, w_exit_fee_pct and w_exit_fee_amt, the amortisation start w_amort_start_age,
// the payment mode w_amort_type, the amortisation term w_old_remterm, and the months past a
// matured balloon (plus 9999) w_balloon_marker.
#include <algorithm>

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/payments.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/studentloans/period_end.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/prepay_curves.h"

namespace {

const cfa_balloonext kNoExtension{}; // the entry of a loan without (or past all) extensions
constexpr int32_t kNever = 9999;
constexpr double kPercent = 0.01;
constexpr int32_t kMaturedUnset = -1;
constexpr uint8_t kAmortFromNow = 13; // the calculator's level payment from the amortisation start
constexpr uint8_t kAmortArm = 2;
constexpr uint8_t kNestedPvRun = 2;   // a class present value is being computed
const char kOverMax[] =
    "for pool %.100s set in prepayment fcn total #months of balloon extension=%d exceeds "
    "ocmo_balloonext_nmonths_max=%d - need to be set before calling "
    "ocmo_cashflows/ocmo_set_pmt_to_pmt_mode";
const char kBadAmort[] = "CM_MB_USER_1PER_FCN: Balloon extension amort bad";

void recompute_payment(mb_work *w) {
  w->fx.w_pmt = cmbs__calc_pi_more(w, CMBS_CALC_INTEREST, 0.0, 0, 0.0);
}

// The months still to run of the first extension of a loan already past its balloon: the entry's
// matured months, less one; with an anchor, the months left in the extension cycle that the
// loan's months past its balloon fall in.
int32_t matured_months(const cfa_balloonext &e, int32_t marker) {
  const int32_t m = e.balloonext_matured_nmonths;
  if (m <= 0) return 0;
  if (!e.balloonext_matured_anchor) return m - 1;
  int32_t v = marker - kNever;
  while (v < 1) v += m;
  return v - 1;
}

// The amortisation that follows the extension; false for an unknown type (reported).
bool extension_amortisation(loan_call &c, int32_t type, double stepup, bool &recompute) {
  mb_work_fixed &f = c.w->fx;
  if (type == 99 && f.w_amort_start_age == CMO_NEVER_AMORTIZE) type = 2;
  switch (type) {
  case 0: case 4: case 9:
    f.w_amort_start_age = static_cast<int16_t>(c.age);
    f.w_amort_type = kAmortFromNow;
    recompute = true;
    return true;
  case 2:
    f.w_amort_start_age = CMO_NEVER_AMORTIZE;
    recompute = true;
    return true;
  case 99:
    // The loan keeps its schedule: without a step-up it amortises over its old term into the
    // moved balloon; a step-up only recomputes the payment.
    if (stepup != 0) {
      recompute = true;
    } else if (f.w_amort_type != kAmortArm) {
      if (f.w_old_remterm == 0) f.w_old_remterm = f.w_remterm;
      if (f.w_remterm < f.w_balloon_per) f.w_remterm = f.w_balloon_per;
    }
    return true;
  default:
    cm_errdieno(c.deal, kBadAmort, type);
    return false;
  }
}

// The loan's contracted table, in the scenario's entry form, for the loan being run on this
// thread: the fields of an entry are the same in the same order (months, amortisation type,
// percent extended, coupon step-up, fee percent, fee option, matured months); a contracted entry
// has no matured anchor.
struct contracted_table {
  cfa_balloonext entries[OCMO_MAX_BALLOON_EXTENSIONS];
  int32_t n = 0;
};
thread_local contracted_table tls_contracted;

void load_contracted(const loanattr &la) {
  contracted_table &t = tls_contracted;
  t.n = std::clamp<int32_t>(la.la_n_balloonext, 0, OCMO_MAX_BALLOON_EXTENSIONS);
  for (int32_t i = 0; i < t.n; ++i) {
    const cm_balloonext &b = la.la_balloonext[i];
    t.entries[i] = {b.be_months, b.be_amort_type, b.be_pct,    b.be_value,
                    b.be_extfee_pct, b.be_nolag,  b.be_spare, 0};
  }
}

// A seasoned loan skips the contracted extensions it has already run through: the walk starts
// at the table's anchor (the loan's original balloon) and passes every extension that ends by
// the loan's balloon (or, once the balloon is reached, by the coming month). Of a loan past its
// balloon, the extension it is in keeps only the months still to run.
void skip_used_extensions(cmo_run_fields &r, const pool &pl, const loanattr &la) {
  contracted_table &t = tls_contracted;
  const int32_t anchor = la.la_orig_balloon != 0 ? la.la_orig_balloon : pl.pi_balloon;
  const int32_t d = pl.pi_wala - pl.pi_balloon;
  if (t.n <= 0 || (pl.pi_balloon == anchor && d < 0)) return;
  const int32_t q = d < 0 ? pl.pi_balloon : pl.pi_wala + 1;
  int32_t start = anchor, used = 0;
  while (r.balloonext_table_n > 0 && start + t.entries[used].balloonext_nmonths <= q) {
    start += t.entries[used].balloonext_nmonths;
    ++used;
    --r.balloonext_table_n;
  }
  if (r.balloonext_table_n == 0) {
    r.balloonext_table = &kNoExtension;
    return;
  }
  r.balloonext_table = t.entries + used;
  if (d >= 0) {
    t.entries[used].balloonext_matured_anchor = 0;
    t.entries[used].balloonext_matured_nmonths = t.entries[used].balloonext_nmonths - (q - start) + 1;
  }
}

} // namespace

bool cm_loan_cb_balloonext_on(cmop deal) { return deal->coll.max_balloonext_months > 0; }

int32_t cm_reset_balloon_extensions(cmop deal, pool *pip) {
  cmo_run_fields &r = deal->run;
  const cfassum *cfa = cm_active_cfassump(deal);
  r.balloonext_table = r.balloonext_cur = &kNoExtension;
  r.balloonext_table_n = 0;
  if (cfa && !cfa->cfa_apply_contracted_balloon_extensions) {
    r.balloonext_table = cfa->cfa_vballoon_extensions;
    r.balloonext_table_n = std::min<int32_t>(cfa->cfa_n_balloon_extensions, OCMO_MAX_BALLOON_EXTENSIONS);
  } else if (pip && pip->pi_loanattrp && pip->pi_loanattrp->la_n_balloonext > 0 &&
             pip->pi_loanattrp->la_balloonext) {
    load_contracted(*pip->pi_loanattrp);
    r.balloonext_table = tls_contracted.entries;
    r.balloonext_table_n = tls_contracted.n;
    skip_used_extensions(r, *pip, *pip->pi_loanattrp);
  }
  r.balloonext_cur = r.balloonext_table;
  return 0;
}

void cm_loan_cb_balloonext_entry(loan_call &c) {
  cmo_run_fields &r = c.deal->run;
  if (c.w->fx.w_balloon_per <= 0 || !cm_loan_cb_balloonext_on(c.deal)) return;
  cm_reset_balloon_extensions(c.deal, c.pip);
  const int32_t k = c.w->fx.w_balloonext_count;
  if (k < r.balloonext_table_n) r.balloonext_cur = r.balloonext_table + k;
  else if (r.balloonext_table_n > 0) r.balloonext_cur = r.balloonext_table + r.balloonext_table_n - 1;
}

void cm_loan_cb_balloonext_setup(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  // Every run starts without extensions.
  f.w_balloonext_count = 0;
  f.w_balloon_ext = 0;
  if (f.w_balloon_per <= 0 || !cm_loan_cb_balloonext_on(c.deal)) return;
  cm_reset_balloon_extensions(c.deal, c.pip);
  const cfa_balloonext &e = *c.deal->run.balloonext_cur;
  f.w_balloonext_months = static_cast<int16_t>(e.balloonext_nmonths);
  if (f.w_balloon_marker != 0 && e.balloonext_matured_nmonths != kMaturedUnset)
    f.w_balloonext_months = static_cast<int16_t>(matured_months(e, f.w_balloon_marker));
}

int32_t cm_loan_cb_balloonext_test(loan_call &c) {
  *c.io = 0;
  int32_t result = 0;
  const mb_work_fixed &f = c.w->fx;
  const cmo_run_fields &r = c.deal->run;
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  const bool exempt = s && (s->cmpiserv_flags & CMO_SERV_LOAN_EXEMPT);
  // A nested present-value run extends only loans whose prepayments come from the script.
  const bool nested = r.class_pv_mode == kNestedPvRun && f.w_prp_type != CMO_PRP_SCRIPT;
  if (cm_loan_cb_balloonext_on(c.deal) && r.balloonext_cur && f.w_balloonext_count < r.balloonext_table_n &&
      !exempt && f.w_balloon_per > 0 && c.per == f.w_balloon_per && f.w_balloonext_months > 0 &&
      !nested) {
    *c.io = r.balloonext_cur->balloonext_pct_extend * kPercent;
    result = 1;
  }
  // A student loan records the part of its balloon that does not extend.
  if (s && s->cmpiserv_pistlp) cm_stl_curper_balloonext_test(c.deal, c.pip, c.block, c.w, *c.io);
  return result;
}

int32_t cm_loan_cb_balloonext_amort(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  cmo_run_fields &r = c.deal->run;
  const int32_t max = c.deal->coll.max_balloonext_months;
  if (f.w_balloon_ext + f.w_balloonext_months > max) {
    cm_errdief(c.deal, 0, kOverMax, c.pip ? c.pip->pi_pnum : "",
               f.w_balloon_ext + f.w_balloonext_months, max);
    return 0;
  }
  const cfa_balloonext e = r.balloonext_cur ? *r.balloonext_cur : kNoExtension;
  f.w_balloon_per = static_cast<int16_t>(f.w_balloon_per + f.w_balloonext_months);
  f.w_balloon_ext = static_cast<int16_t>(f.w_balloon_ext + f.w_balloonext_months);
  f.w_balloonext_months = 0;
  f.w_exit_fee_per = static_cast<int16_t>(c.per);
  f.w_exit_fee_pct = e.balloonext_fee_pct;
  f.w_exit_fee_opt = static_cast<int16_t>(e.balloonext_fee_apply);
  const double stepup = e.balloonext_coupon_stepup;
  f.w_gross_rate += stepup;
  cm_loan_cb_coupon_frac(c);
  f.w_arm_margin += stepup;
  f.w_arm_life_cap += stepup;
  bool recompute = false;
  if (!extension_amortisation(c, e.balloonext_amort_type, stepup, recompute)) return 0;
  if (f.w_remterm < f.w_balloon_per) f.w_remterm = f.w_balloon_per;
  if (f.w_old_remterm > 0 && f.w_old_remterm < f.w_balloon_per) f.w_old_remterm = f.w_balloon_per;
  if (recompute) recompute_payment(c.w);
  ++f.w_balloonext_count;
  if (f.w_balloonext_count < r.balloonext_table_n) {
    r.balloonext_cur = r.balloonext_table + f.w_balloonext_count;
    f.w_balloonext_months = static_cast<int16_t>(r.balloonext_cur->balloonext_nmonths);
  }
  return 0;
}
