// The period start of a student loan (see collateral/studentloans/period_start.h).
#include "collateral/studentloans/period_start.h"

#include <algorithm>
#include <cmath>

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/payments.h"
#include "collateral/run/accrual_fractions.h"
#include "collateral/studentloans/group_contributions.h"
#include "collateral/studentloans/loan_step.h"
#include "collateral/studentloans/period_rates.h"
#include "collateral/studentloans/permissions.h"
#include "collateral/studentloans/run_setup.h"
#include "collateral/studentloans/status_schedule.h"
#include "collateral/studentloans/subsidy_payments.h"
#include "collateral/studentloans/transfer_amortisation.h"
#include "collateral/studentloans/transfer_start.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/front/expr_eval.h"
#include "parser/features/student_loan_timeline.h"
#include "symbols/functions/stdvar_eval.h"
#include "util/calendar.h"
#include "deal/runstate/loan_work_balance.h"

namespace {

constexpr double kTinyBalance = 1e-10;
constexpr double kBalanceFinish = 0.0005;
constexpr int32_t kFirstPeriodBits = 3;
constexpr int32_t kIbrTerm = 300;      // months of IBR after which the balance is forgiven
constexpr int32_t kIbrRecastTerm = 120; // months an IBR or post-IBR payment amortises over
constexpr int32_t kIbrSubsidyMonths = 36;
constexpr int32_t kDaycountActual = 2;  // day-count code of the allowance's accrual days

// What the steps of one period start share.
struct period : stl_step {
  int32_t age = 0;
  const stl_status_change *entry = nullptr; // the schedule entry in force at p, or NULL
  int32_t status = 0, start = 0;            // the status of the period and its start period
  int32_t paying = 0, npaid = 0;
  int32_t recast_on_rate = 0, recast_on_bal = 0, balred_mode = 0;
  double balred = 0.0, ratered_change = 0.0, unreduced_bal = 0.0;
  int32_t rate_set = 0;
  double plain = 0.0, interest = 0.0; // the period's interest unscaled, and on the payment basis
};

bool first_scaled(const period &c) {
  return (c.f.w_accr_flags & kFirstPeriodBits) && c.p < 2 && c.f.w_first_frac > 0;
}

// An accrued amount on the payment basis of a scaled first period.
double first_div(const period &c, double x) { return first_scaled(c) ? x / c.f.w_first_frac : x; }

void period_interest(period &c) {
  const mb_work_fixed &f = c.f;
  c.plain = f.w_balance * f.w_gross_mrate;
  if (f.w_accr_days > 0 && f.w_accr_days != f.w_basis_days)
    c.interest = c.plain * f.w_basis_days / f.w_accr_days;
  else
    c.interest = first_div(c, c.plain);
}

bool has_programs(const pistl &stl) {
  const cm_loan_bp_list *l = stl.pistl_bpp;
  return l && !l->programs.empty() && l->programs[0];
}

// The status in force and its start; transfers start once the loan is in REPAY, DEFERRAL or
// FORBEARANCE, and from then on the loan itself is in REPAY.
void period_status(period &c) {
  c.entry = cm_get_cur_stchgp(c.deal, c.ws, c.p);
  c.status = c.entry ? c.entry->status : c.stl.pistl_status;
  c.start = c.entry ? c.entry->period + c.ws.wstl_shift : 0;
  c.ws.wstl_status = c.status;
  if (c.ws.wstl_tsf_state != 1) return;
  if (c.status != CMO_STL_REPAY && c.status != CMO_STL_DEFERRAL && c.status != CMO_STL_FORBEARANCE)
    return;
  const cfassum *cfa = cm_active_cfassump(c.deal);
  cm_stl_init_tsf(c.deal, c.pip, c.mbp, c.w, c.stl, c.ws, cfa, cfa ? cfa->cfa_stlp : nullptr,
                  c.status, c.p);
  c.entry = c.ws.wstl_tsf_chg.get();
  c.status = c.ws.wstl_status = CMO_STL_REPAY;
  c.start = c.entry->period;
}

// The payments made so far and the benefit reductions they earn; a balance share is taken off
// at once (mode 0) or accumulated to be paid out (mode 1).
void earn_benefits(period &c) {
  const bool programs = has_programs(c.stl);
  c.unreduced_bal = c.f.w_balance;
  if (!programs && !c.stl.pistl_repay_stepupp) return;
  c.paying = cm_stl_paying_status(c.status) ||
             cm_non_repay_status_with_payment(c.deal, c.pip, c.stl, c.ws, c.status);
  if (c.paying)
    c.npaid = cm_count_n_month_payments_made(c.deal, c.pip, c.stl, c.ws, 0, c.p - 1) +
              c.stl.pistl_payments_made;
  if (!programs) return;
  c.ratered_change =
      cm_stl_calc_ratered_balred_amt(c.deal, c.pip, c.stl, c.paying, c.npaid, &c.recast_on_rate,
                                     &c.recast_on_bal, &c.balred_mode, &c.balred);
  if (c.balred == 0.0) return;
  if (c.balred_mode == 0) {
    c.f.w_balance *= std::max(0.0, 1.0 - c.balred);
  } else {
    c.ws.wstl_balred_accum =
        std::min(c.f.w_balance, c.ws.wstl_balred_accum + c.f.w_balance * c.balred);
  }
}

// The rate of the level payment: the gross rate, with the rate reduction added back when the
// reduction does not recast the payment (the borrower keeps paying the unreduced amount).
double amort_rate(const period &c) {
  const double red = c.ws.wstl_ratered > 0 && !c.recast_on_rate ? c.ws.wstl_ratered : 0.0;
  return c.f.w_gross_rate + red;
}

// Recasts the level payment over the repayment months left; with transfers, onto the buckets.
void recast(period &c) {
  mb_work_fixed &f = c.f;
  const double frac = f.w_old_remterm, bal = f.w_balance, gross = f.w_gross_rate;
  if (c.balred != 0.0 && !c.recast_on_bal) f.w_balance = c.unreduced_bal;
  if (f.w_old_remterm == 0) f.w_old_remterm = f.w_remterm;
  f.w_old_remterm -= cm_interupted_repay_pers(c.deal, &c.ws, c.start, f.w_remterm);
  if (c.status == CMO_STL_IN_IBR || c.status == CMO_STL_POST_IBR)
    f.w_old_remterm = c.ws.wstl_ibr_start + kIbrRecastTerm;
  const double rate = amort_rate(c);
  f.w_gross_rate = rate;
  f.w_pmt = cmbs__calc_pi_more(c.w, CMBS_CALC_INTEREST, 0.0, 0, 0.0);
  f.w_gross_rate = gross;
  f.w_pi_recast = 1;
  if (c.ws.wstl_tsf_state == 2) cm_stl_tsf_recast(c.deal, c.p, c.w, c.ws, rate / 1200.0);
  f.w_old_remterm = frac;
  f.w_balance = bal;
}

// SCHOOL, GRACE, DEFERRAL and FORBEARANCE: interest paid by the borrower, deferred, or paid by
// the subsidy; principal only when the status does not defer it; at least the minimum payment.
void nonrepay_payment(period &c) {
  mb_work_fixed &f = c.f;
  const pistl &s = c.stl;
  const bool subsidised = s.pistl_isp && c.status != CMO_STL_FORBEARANCE;
  if (c.p <= c.ws.wstl_shift) {
    f.w_pmt = c.interest;
  } else {
    if (s.pistl_int_defer[c.status] && !subsidised) {
      f.w_new_accrued_int = c.plain;
      f.w_pmt = c.interest - first_div(c, c.plain);
    } else {
      f.w_pmt = c.interest;
      f.w_new_accrued_int = 0.0;
      if (subsidised) c.ws.wstl_isp_int = c.interest;
    }
    if (!s.pistl_prn_defer[c.status]) recast(c);
    const double minpmt = s.pistl_minpmt_amt[c.status] * f.w_unit_factor;
    if (s.pistl_minpmt_amt[c.status] > 0 && f.w_pmt < minpmt) {
      const double d = minpmt - f.w_pmt;
      f.w_pmt += d;
      f.w_new_accrued_int -= first_scaled(c) ? d * f.w_first_frac : d;
      f.w_new_accrued_int = std::max(f.w_new_accrued_int, -f.w_stl_accrued_int);
    }
  }
  const double b = f.w_balance + cm_work_nonpbal(f) + f.w_stl_accrued_int + f.w_new_accrued_int;
  f.w_bal_plus_accrued = b > 0 ? b : kTinyBalance;
}

// Whether the period recasts the payment, in the order the terms are tested.
bool recast_due(period &c, int32_t repay_start, int32_t io_end, bool *renew) {
  mb_work_fixed &f = c.f;
  const int32_t when = c.stl.pistl_paym_reset_when;
  bool due = c.p == repay_start + 1 || c.p == io_end + 1;
  if (!due) {
    if ((when & CMO_STL_PAYM_RESET_RATE) && c.rate_set) due = true;
    else if ((when & CMO_STL_PAYM_RESET_NEGAM) && f.w_pmt < c.interest) due = true;
    else if ((when & CMO_STL_PAYM_RESET_FREQ) && --f.w_pmt_reset_per < 1) due = true;
    else if (c.recast_on_rate && c.ratered_change != 0.0) due = true;
    else if (c.recast_on_bal && c.balred != 0.0) due = true;
    else if (c.p == 1 && f.w_pmt_given <= 0 && c.ws.status_changes) {
      due = true;
      *renew = false; // the first recast of a scheduled loan keeps its reset counter
    }
  }
  if ((c.status == CMO_STL_IN_IBR || c.status == CMO_STL_POST_IBR) && c.p == c.start + 1)
    due = true;
  if (c.ws.wstl_tsf_state == 2) {
    if (c.rate_set) cm_stl_tsf_reset_amort_rate(c.deal, c.ws, amort_rate(c) / 1200.0);
    if (c.p == 1) due = true;
  }
  return due;
}

void set_bal_plus_accrued(mb_work_fixed &f) {
  const double b = f.w_balance + cm_work_nonpbal(f);
  f.w_bal_plus_accrued = b > 0 ? b : kTinyBalance;
}

// REPAY, and the IBR statuses while they recast: nothing before repayment starts, interest in
// the interest-only months, then the level payment recast when due.
void repayment(period &c) {
  mb_work_fixed &f = c.f;
  int32_t repay_start = c.ws.wstl_repay_per;
  if (c.status == CMO_STL_REPAY && !(c.start < 1 && c.status == c.stl.pistl_status)) {
    repay_start = c.start;
    if (c.p == repay_start + 1) set_bal_plus_accrued(f);
  }
  if (c.p == 1 && (c.deal->settings.stl_first_per_reset == 1 || c.stl.pistl_force_reset == 99))
    set_bal_plus_accrued(f);
  const int32_t io_end = std::max(c.ws.wstl_io_end_per, repay_start);
  f.w_new_accrued_int = 0.0;
  if (c.p <= c.ws.wstl_shift) {
    f.w_pmt = c.interest;
  } else if (c.p <= repay_start) {
    f.w_pmt = 0.0;
  } else if (c.p > io_end) {
    bool renew = true;
    if (recast_due(c, repay_start, io_end, &renew)) {
      recast(c);
      if (renew) f.w_pmt_reset_per = f.w_pmt_reset_int;
    }
  } else {
    f.w_pmt = c.interest;
  }
  const double accum = c.ws.wstl_balred_accum;
  if (accum > 0 && f.w_pmt - c.interest >= f.w_balance - accum)
    f.w_pmt = c.interest + f.w_balance - accum;
}

// The income-based share of the payment saved at IBR start; the interest it leaves unpaid is
// deferred, or paid by the subsidy in the first three years of IBR.
void ibr_payment(period &c) {
  mb_work_fixed &f = c.f;
  wstl &w = c.ws;
  if (c.status == CMO_STL_IN_IBR) {
    if (c.p == c.start + 1) w.wstl_ibr_base_pmt = f.w_pmt;
    double frac = c.stl.pistl_ibr_pmt_frac;
    if (w.wstl_ibr_nfrac > 0 && !w.wstl_ibr_vfrac.empty()) {
      const int32_t k = std::min(c.p - c.start - 1, w.wstl_ibr_nfrac - 1);
      frac = w.wstl_ibr_vfrac[static_cast<size_t>(std::max(k, 0))];
    }
    f.w_pmt = w.wstl_ibr_base_pmt * frac;
    if (f.w_pmt < c.plain) {
      if (c.stl.pistl_isp && c.p <= w.wstl_ibr_start + kIbrSubsidyMonths) {
        w.wstl_isp_int = c.plain - f.w_pmt;
        f.w_pmt = c.plain;
      } else {
        f.w_new_accrued_int = c.plain - f.w_pmt;
      }
    }
  } else if (c.status == CMO_STL_POST_IBR) {
    f.w_pmt = std::min(f.w_pmt, w.wstl_ibr_base_pmt);
    if (f.w_pmt < c.plain) f.w_new_accrued_int = c.plain - f.w_pmt;
  }
}

// The payment of the period by status.
void status_payment(period &c) {
  mb_work_fixed &f = c.f;
  switch (c.status) {
  case CMO_STL_REPAY: repayment(c); break;
  case CMO_STL_IN_IBR:
    if (c.p == c.start + 1) {
      c.ws.wstl_ibr_start = c.start;
      if (f.w_remterm <= c.start + kIbrTerm)
        f.w_remterm = static_cast<int16_t>(std::min(c.start + kIbrTerm + 1, cm_stl_max_term(c.deal)));
      f.w_old_remterm = f.w_remterm;
      repayment(c);
    }
    break;
  case CMO_STL_POST_IBR:
    if (c.p <= c.ws.wstl_ibr_start + kIbrRecastTerm) repayment(c);
    break;
  default: nonrepay_payment(c); break;
  }
  ibr_payment(c);
}

bool capitalising_status(int32_t s) {
  return s == CMO_STL_DEFERRAL || s == CMO_STL_FORBEARANCE || cm_stl_paying_status(s);
}

// The interest deferred in the period, and the capitalisation at its end: when the next
// period changes the status, or when the periodic capitalisation of a non-paying status falls.
void capitalise(period &c) {
  mb_work_fixed &f = c.f;
  wstl &w = c.ws;
  const stl_status_change *next = cm_get_cur_stchgp(c.deal, w, c.p + 1);
  bool cap = next && next != c.entry && capitalising_status(next->status);
  if (!cap && c.stl.pistl_intcap_period > 0 && c.p > w.wstl_shift &&
      !cm_stl_paying_status(c.status) && --w.wstl_intcap_countdown <= 0) {
    w.wstl_intcap_countdown = c.stl.pistl_intcap_period;
    cap = true;
  }
  w.wstl_deferint = f.w_new_accrued_int;
  f.w_capint = 0.0;
  if (cap) {
    f.w_capint = f.w_stl_accrued_int + f.w_new_accrued_int;
    f.w_new_accrued_int = -f.w_stl_accrued_int;
  }
  w.wstl_capint += f.w_capint;
}

// The accrual days of `months` months ending `after` months after the deal date.
double accrual_days(const period &c, int32_t after, int32_t months) {
  const loanattr *la = c.pip->pi_loanattrp;
  const int32_t day = la && la->la_payday >= 1 ? la->la_payday : 1;
  return cm_calc_mb_accrual_days_3(c.deal, addmo_yyyymmdd(c.deal->curdate, after), kDaycountActual,
                                   nullptr, day, 0, months, 0, 0);
}

// The special allowance earned in the period, accrued over its pay period by the days of the
// months; the first period also accrues the months of the pay period before the run.
void accrue_sap(period &c) {
  mb_work_fixed &f = c.f;
  wstl &w = c.ws;
  const double sap = c.p > w.wstl_shift
                         ? cm_stl_calc_sap(c.deal, c.pip, c.mbp, c.w, c.stl, c.status, c.p)
                         : 0.0;
  const int32_t n = c.stl.pistl_sap_pay_period;
  double accrual = sap;
  if (n > 0 && sap != 0.0) {
    const int32_t m = std::max(1, w.wstl_sap_nmon_to_pay);
    const double dn = accrual_days(c, m - 1, n);
    const auto one = [&](int32_t after) { return dn > 0 ? sap * accrual_days(c, after, 1) / dn * n : 0.0; };
    accrual = one(0);
    const bool truncated = c.p <= w.wstl_trunc_per[CMO_STL_TRUNC_SAP] &&
                           w.wstl_trunc_frac[CMO_STL_TRUNC_SAP] >= 0;
    const bool days_differ = f.w_accr_days > 0 && f.w_accr_days != f.w_basis_days;
    if (c.p == 1 && !c.deal->settings.stl_no_first_per_catchup && !days_differ && !truncated)
      for (int32_t k = m - n + 1; k <= 0; ++k) accrual += one(k - 1);
  }
  w.wstl_sap_accrued += accrual;
  w.wstl_sap_new = sap;
}

// The months over which an inflation setting has grown a fee by the deal period.
double inflation_months(cmop deal, const cmo_servfee_inflation &inf) {
  const int32_t offset = inf.base == 1 ? deal->clock.startper - 1 : 0;
  if (inf.step != 1) return deal->curper - offset;
  return std::max(0, deal->curper - (deal->curdate / 100 % 100) - offset + 1);
}

double inflation_rate(cmop deal, const cmo_servfee_inflation &inf) {
  return inf.expr ? cm_eval_expr(deal, inf.expr) : inf.rate;
}

// The per-unit servicing fee of the period, grown by the deal's fee inflation.
void perunit_fee(period &c) {
  wstl &w = c.ws;
  w.wstl_perunit_fee = 0.0;
  if (c.p <= w.wstl_shift || c.f.w_balance < kBalanceFinish) return;
  const cmo_servfee_inflation &bp = c.deal->settings.inflate_bp_servfee;
  if (c.f.w_serv_mrate != 0 && (bp.expr || bp.rate != 0.0))
    cm_not_supported(c.deal, "INFLATE_BP_SERVFEE", "of a student loan's servicing rate");
  const double unit_fee = c.stl.pistl_per_unit_serv_fee[c.status];
  if (unit_fee <= 0) return;
  double fee = unit_fee * c.stl.pistl_units_exact * c.f.w_unit_factor;
  const cmo_servfee_inflation &inf = c.deal->settings.inflate_per_unit_servfee;
  const double r = inflation_rate(c.deal, inf);
  if (r != 0.0)
    fee = 1.0 + r <= 0 ? 0.0 : fee * std::exp(std::log(1.0 + r) * inflation_months(c.deal, inf) / 12.0);
  w.wstl_perunit_fee = fee;
}

// The interest the rate reduction costs the holder in the period.
void reduction_shortfall(period &c) {
  mb_work_fixed &f = c.f;
  wstl &w = c.ws;
  w.wstl_bbrr_amt = 0.0;
  if (w.wstl_ratered == 0.0) return;
  double r;
  if (f.w_gross_rate != 0.0) {
    r = w.wstl_ratered / f.w_gross_rate * f.w_gross_mrate;
  } else {
    r = cm_stl_rate_fraction(c.deal, c.pip, c.w, c.age, w.wstl_ratered);
    f.w_gross_rate = f.w_gross_mrate = 0.0;
  }
  w.wstl_bbrr_amt = f.w_balance * r;
}

// The engine's prepayment and default settings as the run starts, to be put back whenever the
// model switches them on again.
void save_first_period(period &c) {
  const mb_work_fixed &f = c.f;
  wstl &w = c.ws;
  w.wstl_saved_prep_type = f.w_prp_type;
  w.wstl_saved_def_type = f.w_def_type;
  w.wstl_saved_prep_speed = f.w_prp_rate;
  w.wstl_saved_def_speed = f.w_def_rate;
  w.wstl_saved_prep_terms[0] = f.w_prp_age;
  w.wstl_saved_prep_terms[1] = f.w_prp_vidx;
}

// The engine fields a permission switches: the type and speed, what set-up saved of them, the
// off flag, the type that means none, and the reload of the period's assumption values.
struct switched {
  uint8_t mb_work_fixed::*type;
  double mb_work_fixed::*speed;
  int32_t wstl_run_part::*saved_type;
  double wstl_run_part::*saved_speed;
  int32_t wstl_run_part::*off;
  uint8_t none;
  void (*restore)(cmop, mb *, mb_work *);
};
constexpr switched kPrepayment{&mb_work_fixed::w_prp_type, &mb_work_fixed::w_prp_rate,
                               &wstl_run_part::wstl_saved_prep_type,
                               &wstl_run_part::wstl_saved_prep_speed, &wstl_run_part::wstl_prep_off,
                               CMO_PRP_FCN, &cm_restore_mbwork_prep};
constexpr switched kDefault{&mb_work_fixed::w_def_type, &mb_work_fixed::w_def_rate,
                            &wstl_run_part::wstl_saved_def_type,
                            &wstl_run_part::wstl_saved_def_speed, &wstl_run_part::wstl_def_off,
                            CMO_DEF_NOACTIVITY, &cm_restore_mbwork_loss};

// Off: no type and speed 0; on again: the saved type and speed with the period's values.
void apply(period &c, const switched &s, bool on) {
  mb_work_fixed &f = c.f;
  wstl &w = c.ws;
  if (!on) {
    f.*s.type = s.none;
    f.*s.speed = 0.0;
    w.*s.off = 1;
  } else if (w.*s.off) {
    f.*s.type = static_cast<uint8_t>(w.*s.saved_type);
    f.*s.speed = w.*s.saved_speed;
    s.restore(c.deal, c.mbp, c.w);
    w.*s.off = 0;
  }
}

// The permissions move with the deal's all-status settings, and the status says whether they
// let the loan prepay and default. Prepayment seasoning restarts with repayment.
void permissions(period &c) {
  mb_work_fixed &f = c.f;
  wstl &w = c.ws;
  const int32_t pv = cm_stdvar_stl_prep_ok_all(c.deal, c.pip, c.p);
  const int32_t dv = cm_stdvar_stl_def_ok_all(c.deal, c.pip, c.p);
  w.wstl_prep_perm = cm_stl_move_perm(w.wstl_prep_perm, pv);
  w.wstl_def_perm = cm_stl_move_perm(w.wstl_def_perm, dv);
  apply(c, kPrepayment, cm_stl_status_allows(c.status, w.wstl_prep_perm, c.p, w.wstl_shift));
  apply(c, kDefault, cm_stl_status_allows(c.status, w.wstl_def_perm, c.p, w.wstl_shift));
  const bool repay_start_own = !(c.start < 1 && c.status == c.stl.pistl_status);
  const int32_t repay_start = repay_start_own ? c.start : w.wstl_repay_per;
  if (cm_stl_paying_status(c.status) && w.wstl_tsf_state == 0) {
    if (c.p == repay_start + 1) {
      f.w_prp_age = w.wstl_saved_prep_terms[0];
      f.w_prp_vidx = w.wstl_saved_prep_terms[1];
    }
  } else {
    f.w_prp_age = f.w_prp_vidx = 0;
  }
}

// A guaranteed loan loses only what the guarantee does not pay, less the servicer rejects.
void guarantee(period &c) {
  mb_work_fixed &f = c.f;
  const pistl &s = c.stl;
  if (!s.pistl_guar_given) return;
  const double reject = std::clamp(
      cm_stl_loan_stdvar(c.deal, c.pip, CMO_STD_STL_SERVREJ_RATE, c.p) * 0.01, 0.0, 1.0);
  if (!f.w_intloss_on) f.w_intloss_on = 1;
  f.w_severity = 1.0 - s.pistl_guar_prnpct * 0.01 * (1.0 - reject);
  f.w_intloss_pct = 1.0 - s.pistl_guar_intpct * 0.01 * (1.0 - reject);
  f.w_lag = 0;
}

} // namespace

void cm_stl_curper_start(cmop deal, pool *pip, mb *mbp, mb_work *workp) {
  period c{cm_stl_step(deal, pip, mbp, workp)};
  mb_work_fixed &f = c.f;
  c.age = f.w_age + c.p - f.w_age_base;
  c.ws.wstl_balred_balloon = 0.0;
  if (c.p > 1) c.ws.wstl_capint = 0.0;
  // The opening stocks reach period 0 of the groups from two places: the pool set-up that ends
  // the deal's clustering, for the deal as it is opened, and this first period, for the run.
  // A run starts with its groups cleared, so within a run this call's copy is the one counted.
  if (c.p == 1) cm_set_init_pool_info_stl(deal, pip, mbp);
  period_status(c);
  earn_benefits(c);
  c.rate_set = cm_stl_set_gross_rate(deal, pip, workp, c.stl, c.status, c.age, c.paying, c.npaid,
                                     c.ratered_change);
  period_interest(c);
  c.ws.wstl_isp_int = 0.0;
  f.w_new_accrued_int = 0.0;
  status_payment(c);
  if (c.ws.wstl_tsf_state == 2) cm_stl_tsf_start(deal, pip, workp, c.stl, c.ws, c.p);
  capitalise(c);
  if (c.stl.pistl_sap) accrue_sap(c);
  perunit_fee(c);
  reduction_shortfall(c);
  if (c.p == 1) save_first_period(c);
  permissions(c);
  guarantee(c);
}
