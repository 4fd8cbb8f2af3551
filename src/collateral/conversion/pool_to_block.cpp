// The collateral conversion of a pool record. The steps run in a fixed order and a later one
// overwrites what an earlier one set: terms and ages, balance and factor, plain copies,
// forced amortisation, the amortisation type, loan kinds, the pay frequency, rate seeding,
// first-payment truncation, the callback and the pay-down tolerance.
#include "collateral/conversion/pool_to_block.h"

#include <algorithm>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/amort_info.h"
#include "deal/items/pools.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/pool_completion.h"
#include "parser/features/first_period_truncation.h"
#include "parser/features/forbearance.h"
#include "api/ocmo.h"

const char CMO_MSG_BOND_NO_FREQ[] = "PI_TO_MBS: bond has 0 freq";

namespace {

constexpr int16_t kNever = 9999;
constexpr int16_t kAgeNotGiven = -999;
constexpr int32_t kAgencyGnma = 0, kAgencyGnm2 = 7;
constexpr int32_t kCatSwap = 8, kCatTermloan = 11, kCatRevolving = 12;
constexpr uint8_t kKindGpm = 1, kKindTpm = 2, kKindPrefunded = 4;
constexpr int32_t kCompoundTrue = 1, kCompoundAmortTrue = 2; // DEFERINT COMPOUND TRUE, AMORTTRUE
// The GNMA actual factor serves from this value up.
constexpr double kMinActFactor = 0.0005;

// The calculator's amortisation type of each pool-amortisation code, and whether the
// start-age rule (amortisation starts after pi_noamort_mos months) applies.
struct amort_row {
  uint8_t mb_amort_type;
  uint8_t start_rule;
};
const amort_row kAmortTable[] = {
    {1, 1},  // REGULAR
    {1, 0},  // xxRULE78
    {1, 0},  // NONE (its own start rule)
    {5, 0},  // SCHEDULE
    {1, 1},  // MINPMT
    {9, 0},  // PMT_SCHEDULE
    {10, 1}, // LEVEL_PRINC
    {1, 0},  // FORMULA
    {1, 0},  // CONTR_CF
    {13, 1}, // FULLY_AM
    {1, 0},  // PCT_PER_ANNUM
    {15, 1}, // CONSTANT_PMT
    {18, 1}, // ZEROPMT
    {1, 1},  // MIXED
};

int16_t start_after(int32_t months) {
  return months < 1 ? kNever : static_cast<int16_t>(months + 1);
}

// Remaining term, ages, balance and factor. Returns the remaining term.
int32_t terms_and_balance(cmop deal, const pool *pip, mb_head &h) {
  const bool bv = deal->run.bondval_terms;
  const int32_t R = bv ? pip->pi_bv_remterm : pip->pi_remterm;
  h.mb_loan_age = static_cast<int16_t>(bv ? pip->pi_bv_wala : pip->pi_wala);
  h.mb_prp_age = static_cast<int16_t>(bv ? pip->pi_bv_wala : pip->pi_pars_wala);
  const OCMOMISC_ALTERCOLLAT *alt = deal->cmo_altercollatp;
  if (alt && alt->altc_ignore_wala && pip->pi_gtpm_kind != kKindPrefunded)
    h.mb_loan_age = h.mb_prp_age = kAgeNotGiven;
  h.mb_noloss = deal->run.credit_flag ? 0 : 1;
  h.mb_balance = pip->pi_curbal;
  h.mb_factor = pip->pi_factor;
  if ((pip->pi_agency == kAgencyGnma || pip->pi_agency == kAgencyGnm2) &&
      pip->pi_actfactor >= kMinActFactor) {
    h.mb_factor = pip->pi_actfactor;
    h.mb_balance = pip->pi_actfactor * pip->pi_origbal;
  }
  h.mb_orig_bal = h.mb_factor > 0 ? h.mb_balance / h.mb_factor : 0.0;
  h.mb_serv_rate = bv ? pip->pi_bv_servrate : pip->pi_servfee;
  return R;
}

// The plain copies and the fields every conversion starts from.
void plain_copies(cmop deal, pool *pip, mb *block, int32_t R, const cfassum *cfa) {
  mb_head &h = block->hd;
  const bool credit = deal->run.credit_flag;
  h.mb_orig_term = static_cast<int16_t>(pip->pi_origterm);
  h.mb_age = static_cast<int16_t>(pip->pi_origterm - R);
  h.mb_delay_days = pip->pi_delay_days;
  h.mb_coupon = pip->pi_wac;
  h.mb_int_pct = pip->pi_int_pct;
  h.mb_prin_pct = pip->pi_pct;
  h.mb_pmt = pip->pi_curpmt;
  h.mb_balloon_age = static_cast<int16_t>(pip->pi_balloon);
  h.mb_balloon_mode = pip->pi_balloon_mode;
  h.mb_vfrac1 = pip->pi_vmixed_sched;
  h.mb_prp_type = deal->run.run_prp_type;
  h.mb_def_type = credit ? deal->run.run_def_type : 0;
  h.mb_deal_opt1 = deal->run.run_opts[0];
  h.mb_deal_opt2 = deal->run.run_opts[1];
  h.mb_prp_basis = static_cast<uint8_t>(
      pip->pi_category == kCatRevolving ? cfa->cfa_revprp_method + 100 : cfa->cfa_prepay_method);
  h.mb_arm_nrates = 0;
  h.mb_arm_nhist = 0;
  h.mb_rec_coupons = 0;
  h.mb_nppterms = 0;
  h.mb_nsched = 0;
  h.mb_vsched = nullptr;
  h.mb_vecs_aligned = 0;
  h.mb_amort_start_age = 0;
  h.mb_resid_bal = 0;
  h.mb_negam_type = 0;
  h.mb_amort_type = 1;
  block->mb_ppcp = cmo_ppc_to_mbppc(deal, pip, block->mb_ppcp, &h.mb_prp_type, &h.mb_prp_rate,
                                    nullptr);
  // A pool starts with no coupon-vector mode; the calculator's set-up turns mode 2 on for a
  // block that replays a saved child schedule.
  h.mb_coupvec_mode = 0;
  if (pip->pi_io && pip->pi_amort_type != CMO_AMORT_MIXED) pip->pi_amort_type = CMO_AMORT_NONE;
}

// A loan marked to amortise by its own schedule (AMORT SCHEDULE with its SCHEDULE AMORT block)
// amortises by schedule whatever its type: an interest-only loan from the end of its
// interest-only months, a stepped loan with its stage vector driving the payments. The
// amortisation record carries no residual balance and no end age of a stepped loan's vector (no
// clause of a collateral line writes them), so the block keeps none. Returns the type the
// conversion goes on with.
uint8_t forced_schedule(const pool *pip, mb_head &h) {
  if (pip->pi_amort_type == CMO_AMORT_NONE) {
    h.mb_amort_start_age = start_after(pip->pi_noamort_mos);
  } else if (pip->pi_amort_type == CMO_AMORT_MIXED) {
    h.mb_coupvec_mode = 1;
    if (pip->pi_noamort_mos > 0) h.mb_amort_start_age = static_cast<int16_t>(pip->pi_noamort_mos + 1);
  }
  return CMO_AMORT_SCHEDULE;
}

// A vector of the servicing record by loan month (entry m is loan month m, 1 to len) as a block
// vector: the calculator reads it from the schedule age on.
template <class N> void by_loan_month(double *vect, int32_t len, N &count, double *&values) {
  const bool present = vect && len > 0;
  count = static_cast<N>(present ? len + 1 : 0);
  values = present ? vect : nullptr;
}

// The amortisation of the scheduled types: the servicing record's schedule, else a deal schedule.
void scheduled_amortisation(cmop deal, pool *pip, mb_head &h) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (s && s->serv_amort_sched && s->serv_amort_sched_len > 0) {
    by_loan_month(s->serv_amort_sched, s->serv_amort_sched_len, h.mb_nsched, h.mb_vsched);
    return;
  }
  if (pip->pi_noamort_mos < 0) {
    const int32_t n = -pip->pi_noamort_mos;
    if (n > deal->n_cdi_schedules) {
      cm_sched_errdieno(deal, n);
      return;
    }
    if (pip->pi_pars_wala == kAgeNotGiven) pip->pi_pars_wala = 0;
    cm_not_supported(deal, "Pool amortisation from", "deal schedules");
    return;
  }
  h.mb_nsched = 0;
  h.mb_vsched = nullptr;
}

// The calculator's amortisation type and what each type brings with it.
void amortisation_type(cmop deal, pool *pip, uint8_t A, const amort_info *am, mb_head &h) {
  if (A < std::size(kAmortTable)) {
    h.mb_amort_type = kAmortTable[A].mb_amort_type;
    if (kAmortTable[A].start_rule && pip->pi_noamort_mos > 0)
      h.mb_amort_start_age = static_cast<int16_t>(pip->pi_noamort_mos + 1);
  }
  if (A == CMO_AMORT_NONE) h.mb_amort_start_age = start_after(pip->pi_noamort_mos);
  if (A == CMO_AMORT_SCHEDULE && pip->pi_category == kCatTermloan) h.mb_amort_type = 16;
  if (A == CMO_AMORT_MIXED) h.mb_coupvec_mode = 1;
  if (A == CMO_AMORT_CONSTANT_PMT && am) {
    h.mb_pmt = am->constant_pmt;
    h.mb_negam_type = am->no_negam ? 100 : 101;
  }
  if (A == CMO_AMORT_SCHEDULE || A == CMO_AMORT_PMT_SCHEDULE) scheduled_amortisation(deal, pip, h);
}

// Principal paid every P months (AMORT ... (FREQ)), counting down from the remaining
// term.
void principal_interval(const amort_info *am, int32_t R, mb_head &h) {
  const int32_t P = am ? am->freq_mos : 0;
  h.mb_amort_interval = static_cast<int16_t>(P > 0 ? P : 0);
  if (P > 0) h.mb_amort_countdown = static_cast<int16_t>(R % P == 0 ? P : R % P);
}

// Forced amortisation, the forced schedule, the amortisation type, the principal
// interval and the coupon schedule (interest amounts, or a stepped loan's stage vector).
void amortisation(cmop deal, pool *pip, mb *block, int32_t R) {
  mb_head &h = block->hd;
  const int32_t forced = deal->run.force_loan_amort;
  if (forced == 2) {
    h.mb_amort_start_age = kNever;
  } else if (forced == 9) {
    h.mb_amort_type = 13;
  } else if (forced == 97) {
    h.mb_amort_start_age = kNever;
    h.mb_balloon_age = 0;
    h.mb_age = 0;
  }
  const cmpiserv *s = pip->pi_cmpiservp;
  uint8_t A = pip->pi_amort_type;
  if (forced != 2 && forced != 9 && forced != 97) {
    const amort_info *am = s ? s->cmpiserv_amortp : nullptr;
    if (s && (s->cmpiserv_flags & CMO_SERV_AMORT_SCHEDULE)) A = forced_schedule(pip, h);
    amortisation_type(deal, pip, A, am, h);
    principal_interval(am, R, h);
  }
  h.mb_ncoupvec = 0;
  h.mb_vcoupvec = nullptr;
  if (s && (A != CMO_AMORT_MIXED || h.mb_coupvec_mode == 1))
    by_loan_month(s->serv_amort_vect, s->serv_amort_vect_len, h.mb_ncoupvec, h.mb_vcoupvec);
}

// A schedule by loan month read from `months` later: its first entries drop off (at most all).
template <class N, class V> void advance_schedule(N &count, V *&values, int32_t months) {
  const int32_t shift = std::min<int32_t>(months, count);
  count = static_cast<N>(count - shift);
  values += shift;
}

// A prefunded loan: its prefund months (the servicing record's) lead the run; the
// ages move back by the loan's kind months, a loan that has not started yet keeps the months
// to its start as the age offset. While prefunding, a given prefund coupon and rate replace the
// loan's, and schedules by loan month move on by the months the deal has aged past the
// schedule age. Returns whether the callback is needed.
int32_t prefunded_loan(cmop deal, const pool *pip, mb_head &h) {
  const cmpiserv *s = pip->pi_cmpiservp;
  h.mb_fwd_pers = static_cast<int16_t>(s ? s->cmpiserv_prefund_nmos : 0);
  h.mb_loan_age = static_cast<int16_t>(h.mb_loan_age - pip->pi_prefund_mos);
  h.mb_prp_age = static_cast<int16_t>(h.mb_prp_age - pip->pi_prefund_mos);
  if (h.mb_fwd_pers > 0 && h.mb_loan_age < 0) h.mb_age_offset = static_cast<int16_t>(-h.mb_loan_age);
  if (h.mb_loan_age < 0) h.mb_loan_age = 0;
  if (h.mb_fwd_pers <= 0) return 0;
  int32_t needed = 0;
  h.mb_grad_type = kKindPrefunded;
  h.mb_deal_opt3 = deal->run.run_opts[2];
  if (h.mb_deal_opt3 == 0) needed = 1;
  if (pip->pi_kind_coupon > 0) {
    h.mb_coupon = pip->pi_kind_coupon > 1e-12 ? pip->pi_kind_coupon : 0.0;
    if (pip->pi_kind_rate > 0) h.mb_serv_rate = pip->pi_kind_rate > 1e-12 ? pip->pi_kind_rate : 0.0;
    needed = 1;
    h.mb_rec_coupons = 1;
  }
  const int32_t G = cm_collat_deal_age(deal) - h.mb_loan_age;
  if (G > 0 && pip->pi_prefund_mos > 0) {
    if (h.mb_nsched > 0 && h.mb_vsched && !h.mb_vecs_aligned)
      advance_schedule(h.mb_nsched, h.mb_vsched, G);
    if (h.mb_ncoupvec > 0 && h.mb_vcoupvec && h.mb_coupvec_mode != 1)
      advance_schedule(h.mb_ncoupvec, h.mb_vcoupvec, G);
  }
  return needed;
}

// Graduated, tiered and prefunded loans. Returns whether the callback is needed.
int32_t loan_kind(cmop deal, const pool *pip, mb_head &h) {
  h.mb_arm_reset_int = 0;
  h.mb_grad_type = 0;
  h.mb_age_offset = 0;
  h.mb_fwd_pers = 0;
  switch (pip->pi_gtpm_kind) {
  case kKindTpm:
    h.mb_grad_rate2 = pip->pi_kind_coupon;
    [[fallthrough]];
  case kKindGpm:
    h.mb_grad_type = pip->pi_gtpm_kind == kKindGpm ? 1 : 2;
    h.mb_age_offset = static_cast<int16_t>(pip->pi_prefund_mos);
    h.mb_grad_rate = pip->pi_kind_rate;
    return 0;
  case kKindPrefunded:
    return prefunded_loan(deal, pip, h);
  default:
    return 0;
  }
}

// The pay frequency, and a bond's coupons. The frequency's cycle position over the remaining term
// is the months to the next payment (a loan pays when its remaining term is a whole number of
// cycles); its second count is the months since the last payment, plus 1.
void pay_frequency(cmop deal, pool *pip, mb_head &h, int32_t R) {
  int16_t since = 0, to_pay = 0;
  h.mb_pay_freq = static_cast<int16_t>(cmo_pi_to_freq(deal, pip, R, &to_pay, &since));
  h.mb_months_to_pay = to_pay;
  h.mb_months_since_pay = since;
  const pi_bond *bond = pip->pi_bondp;
  if (!bond) return;
  if (bond->bd_bullet) {
    h.mb_balloon_age = h.mb_orig_term = static_cast<int16_t>(R);
    h.mb_amort_start_age = kNever;
    deal->run.balloonext.balloonext_nmonths = deal->run.balloonext.balloonext_matured_nmonths = 0;
    h.mb_age = h.mb_loan_age = h.mb_prp_age = 0;
    h.mb_prp_type = h.mb_def_type = 0;
  }
  h.mb_pay_freq = static_cast<int16_t>(bond->bd_coupons_per_year);
  if (h.mb_pay_freq < 1) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_BOND_NO_FREQ, "", "");
    return;
  }
  // More than 12 coupons a year still pay at most monthly.
  const int32_t months = std::max(12 / h.mb_pay_freq, 1);
  h.mb_months_to_pay = static_cast<int16_t>(R % months == 0 ? months : R % months);
}

void seed_rates(mb *block) {
  block->mb_vcoupon[0] = block->hd.mb_coupon;
  block->mb_vservrate[0] = block->hd.mb_serv_rate;
  block->hd.mb_rec_coupons = 1;
}

// The DEFERINT terms as the calculator's deferred-interest record: the repayment method (FULL
// repays at once, the instalment methods and SCHEDULE as the calculator knows them), its
// schedule, whether the deferred balance bears interest (COMPOUND TRUE), the repayment start
// and the deferred balance. A schedule by loan month moves on by the months the deal has aged
// past the loan's schedule age.
void deferred_interest_terms(cmop deal, const pool *pip, const cmpiserv_deferint &di,
                             mb_head &h) {
  if (di.di_compound == kCompoundAmortTrue) {
    cm_not_supported(deal, "Deferred interest COMPOUND AMORTTRUE of loan", pip->pi_pnum);
    return;
  }
  if (di.di_curamt == CMO_DEFERINT_ROLL_FROM_ISSUE) {
    cm_not_supported(deal, "DEFERINT CURAMT ROLL_FROM_ISSUE of loan", pip->pi_pnum);
    return;
  }
  mb_deferint_terms &d = h.mb_deferint;
  d.di_kind = di.di_kind;
  d.di_method = di.di_repay;
  d.di_nsched = di.di_repay_nsched;
  d.di_vsched = di.di_repay_sched;
  d.di_hold_per = 0;
  d.di_accrue = di.di_compound == kCompoundTrue ? 1 : 0;
  d.di_start_age = di.di_next_repay;
  d.di_bal = di.di_curamt;
  const int32_t G = cm_collat_deal_age(deal) - h.mb_loan_age;
  if (G > 0 && d.di_vsched) advance_schedule(d.di_nsched, d.di_vsched, G);
}

// A loan with a servicing record: a later first payment starts the amortisation later (and
// needs the callback), a servicing-fee formula seeds the rate vectors, the penalty options of
// balloons, a default lock-out formula asks the callback, a given constant payment becomes the
// payment, and the deferred-interest terms. Returns whether the callback is needed.
int32_t servicing_extras(cmop deal, const pool *pip, mb *block) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return 0;
  mb_head &h = block->hd;
  int32_t needed = 0;
  if (s->cmpiserv_nextpay_mos != 0 || s->cmpiserv_firstpay_mos != 0) {
    needed = 1;
    const int32_t later = std::max(s->cmpiserv_nextpay_mos, s->cmpiserv_firstpay_mos);
    const int32_t age = (h.mb_loan_age >= 0 ? h.mb_loan_age : h.mb_age) + later - h.mb_age_offset;
    if (age > h.mb_amort_start_age) h.mb_amort_start_age = static_cast<int16_t>(age);
  }
  if (s->cmpiserv_expr_servfee) seed_rates(block);
  h.mb_ppen_balloon_scale = (s->cmpiserv_flags & CMO_SERV_EXT_PENALTY_PERIOD) ? 1 : 0;
  h.mb_ppen_balloon = (s->cmpiserv_flags & CMO_SERV_PENALTIES_ON_BALLOON) ? 1 : 0;
  h.mb_def_lockout_cb = s->cmpiserv_expr_default_lockout ? 1 : 0;
  if (const amort_info *a = s->cmpiserv_amortp; a && a->constant_pmt != 0)
    h.mb_pmt = std::max(a->constant_pmt, 0.0);
  if (s->cmpiserv_deferintp) deferred_interest_terms(deal, pip, *s->cmpiserv_deferintp, h);
  return needed;
}

// Swaps, credit-off clearing, the servicing record's extras, the callback's
// reasons and rate seeding.
// Returns whether the callback is needed.
int32_t run_modes(cmop deal, const pool *pip, mb *block, const cfassum *cfa) {
  mb_head &h = block->hd;
  const bool credit = deal->run.credit_flag;
  int32_t needed = 0;
  if (pip->pi_category == kCatSwap) h.mb_prp_type = h.mb_def_type = 0;
  if (!credit) {
    h.mb_curve_vlen = h.mb_curve_n = 0;
    h.mb_liq_n = h.mb_lagged_n = 0;
  }
  if (deal->run.class_pv_mode == 2 && !deal->pmt2pmt_mode) needed = 1;
  if (deal->run.first_collat_accrual == 2 && deal->clock.startper == 1) needed = 1;
  h.mb_prp_start_per = h.mb_def_start_per = 0;
  h.mb_ppen_balloon_scale = h.mb_ppen_balloon = 0;
  h.mb_def_lockout_cb = 0;
  h.mb_deferint.di_kind = 0;
  if (servicing_extras(deal, pip, block)) needed = 1;
  if (deal->run.pool_rate_formula) {
    cm_not_supported(deal, "Pool rate evaluation", "cm_eval_pool_rate");
    return needed;
  }
  if (cfa->cfa_ratemod.cfaratemod_nrate > 0 || (credit && cfa->cfa_int_reduce_nrate)) {
    seed_rates(block);
    needed = 1;
  }
  return needed;
}

// A first payment truncated at a date accrues a fraction of its period.
void truncate_first(cmop deal, pool *pip, mb_head &h) {
  const int32_t date = deal->run.truncate_first_pmt;
  if (!date) return;
  if (deal->clock.startper != 1) {
    h.mb_accr_flags = 0;
    h.mb_first_frac = 0;
    return;
  }
  h.mb_accr_flags = deal->run.truncate_excl_defaults ? 2 : 3;
  h.mb_first_frac = cm_calc_1st_per_trunc_frac(deal, pip, date, nullptr);
}

// A balance left at maturity is paid off below half a per cent of the original
// balance when the deal checks errors at level 12 or above.
void paydown_tolerance(cmop deal, const pool *pip, mb_head &h) {
  h.mb_end_bal = 0;
  h.mb_paydown_tol = 1e29;
  if (cm_skip_non_fatal_error(deal)) return;
  if (cm_thread_get_cmoerrp(deal)->errchk_level >= 12) h.mb_paydown_tol = pip->pi_origbal * 0.005;
}

// The pools of a deal share its pool block: a pool that runs from a saved child schedule must
// not leave its schedule mode, or pointers into its own vectors, to the next pool converted.
void no_saved_schedule(mb_head &h) {
  h.mb_use_saved_sched = 0;
  h.mb_saved_sched_n = 0;
  h.mb_saved_sched_n2 = 0;
  h.mb_saved_vprincipal = nullptr;
  h.mb_saved_vinterest = nullptr;
}

} // namespace

void cm_pi_to_mbs(cmop deal, pool *pip, mb *block) {
  const cfassum *cfa = cm_active_cfassump(deal);
  if (!cfa) {
    cm_not_supported(deal, "Collateral conversion without", "cash-flow assumptions");
    return;
  }
  mb_head &h = block->hd;
  no_saved_schedule(h);
  const int32_t R = terms_and_balance(deal, pip, h);
  plain_copies(deal, pip, block, R, cfa);
  amortisation(deal, pip, block, R);
  int32_t needed = loan_kind(deal, pip, h);
  pay_frequency(deal, pip, h, R);
  if (run_modes(deal, pip, block, cfa)) needed = 1;
  truncate_first(deal, pip, h);
  cm_check_to_setup_mb_user_1per_fcn(deal, pip, block, &needed);
  paydown_tolerance(deal, pip, h);
}
