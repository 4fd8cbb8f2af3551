// Memory blocks (`mb`): the per-period record of one pool, loan, collateral group or utility
// use. A block holds the loan calculator's head, 41 per-period vectors, up to ten additional
// vectors chosen by the caller, its own assumption vectors (type 0), a pay-dates vector, the
// calculator's work record and a prepayment-curve and adjustable-rate-term copy.
//
// Every per-period vector holds mb_vectsize + 21 entries: one per period from 0, four spare
// entries, and 16 history entries at the end (entry S + 5 + j holds period -j) restored from
// update files. Vectors only grow; growth moves the history to the new end.
//
// Block types: 0 a stand-alone block with its own assumption vectors, 1 a pool block, 2 the
// block inside a collateral group record, 3 a utility block.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/prepay_curves.h"

enum : int32_t {
  CMO_MB_STANDALONE = 0,
  CMO_MB_POOL = 1,
  CMO_MB_GROUP = 2,
  CMO_MB_UTIL = 3,
};

constexpr int32_t CMO_VECT_TAIL = 21;      // entries beyond mb_vectsize
constexpr int32_t CMO_MB_HIST_BYTES = 128; // the 16 history entries
constexpr int32_t CMO_MB_NVECTS = 41;
constexpr int32_t CMO_MB_NLOSSVECTS = 22;
constexpr int32_t CMO_MB_NADDLVECTS = 10;
constexpr int32_t CMO_N_STLTSF_POOL_MBPS = 4;

// The public tranche-vector codes of the ten additional vectors, ended by -1.
extern const int32_t ocmo_addlvect_ocmotv_list[CMO_MB_NADDLVECTS + 1];

// The loan calculator's head: its parameters and state for one pool. Pointers here refer to
// data owned elsewhere; a block copy shares them.
struct mb_head {
  int32_t mb_n_vprepay;
  int32_t mb_n_vdefault;
  int32_t mb_n_vseverity;
  uint8_t mb_ready;        // 1 after every allocation or growth
  int16_t mb_peroffset;    // entry e of the assumption vectors applies from period e - offset
  int16_t mb_vectsize;     // the block's capacity
  int16_t mb_lastidx;      // mb_vectsize + 20
  int16_t mb_nlag1;        // counts a pool's work record takes its lag counts from
  uint16_t mb_nlag2b;
  int16_t mb_nlag2;
  int32_t mb_nlag3;
  double *mb_vpct;         // percentage vector
  mb_user_1per_fcn_t mb_user_1per_fcn;
  cmop mb_user_cmop;
  pool *mb_user_pip;
  uint8_t mb_speed_type;
  double mb_speed;
  int16_t mb_amort_lastidx; // amortisation-schedule view
  double *mb_amort_vamounts;
  double mb_coupon;        // the calculator's coupon and servicing rate
  double mb_serv_rate;
  int32_t mb_arm_nrates;   // periods covered by the coupon path mb_vcoupon
  int16_t mb_arm_nhist;    // index values given in mb_vindexrate
  // ARM static terms copied from the pool by the collateral conversion.
  int16_t mb_arm_first_reset;  // periods to the first coupon reset
  int16_t mb_arm_reset_int;    // months between coupon resets
  double mb_arm_margin;
  double mb_arm_life_cap;
  double mb_arm_per_cap;
  double mb_arm_per_floor;
  double mb_arm_life_floor;
  // The calculator's terms, assumptions, options and outputs of the loan.
  int16_t mb_age;                          // computed loan age: original term less remaining term
  int16_t mb_loan_age; // the schedule age
  int16_t mb_orig_term;                    // original term; remaining term = mb_orig_term - mb_age
  int16_t mb_pay_freq; // payments per year (12 monthly); 0 is refused by cmbs_init_workp
  int16_t mb_delay_days; // payment delay in days, used by price, yield and duration
  uint8_t mb_prp_type;                     // prepayment type code; 0 is no prepayment
  double mb_balance; // current balance; a run copies it into entry 0 of mb_vbalance
  double mb_prp_rate;                      // scalar prepayment rate in the unit of mb_prp_type
  int32_t mb_prp_vlen; // number of entries of the prepayment vector mb_vprprate
  uint8_t mb_calc_accrued;                 // nonzero: the price functions compute accrued interest
  uint8_t mb_settle_mm;                    // settlement date (month, day, four-digit year)
  uint8_t mb_settle_dd;                    // settlement date (month, day, four-digit year)
  uint16_t mb_settle_yy;                   // settlement date (month, day, four-digit year)
  uint8_t mb_nextpay_mm; // a coupon date of the loan, from which coupon dates are stepped
  uint8_t mb_nextpay_dd; // a coupon date of the loan, from which coupon dates are stepped
  uint16_t mb_nextpay_yy; // a coupon date of the loan, from which coupon dates are stepped
  uint8_t mb_dated_mm; // dated date: interest accrues from it when it is on or after the
  uint8_t mb_dated_dd; // dated date: interest accrues from it when it is on or after the
  uint16_t mb_dated_yy; // dated date: interest accrues from it when it is on or after the
  int16_t mb_balloon_age; // schedule age at which the balloon falls due; below 1: no balloon
  uint8_t mb_balloon_mode;                 // balloon handling code
  uint8_t mb_balloon_flags; // balloon option bits
  double mb_grad_rate; // graduated and tiered loans: yearly payment increase, percent
  double mb_grad_rate2; // tiered loans: the net rate on which the first payment is computed,
  uint8_t mb_grad_type; // 1 graduated payment (GPM), 2 tiered payment (TPM), other: none
  int16_t mb_age_offset; // graduated and tiered loans: the schedule age at which graduation
  uint8_t mb_level_only;                   // nonzero: mb_grad_type is ignored
  uint8_t mb_deal_opt1; // three run options of the deal, copied at the start of a cash-flow
  uint8_t mb_deal_opt2; // three run options of the deal, copied at the start of a cash-flow
  uint8_t mb_deal_opt3; // three run options of the deal, copied at the start of a cash-flow
  int16_t mb_fwd_pers; // number of leading periods before the loan starts
  int16_t mb_1st_speed_offset; // the run's first-speed offset (months), 0 outside a run
  int32_t mb_def_vlen; // number of entries of the default vector mb_vdefrate and of the
  uint8_t mb_def_type;                     // default type code
  uint8_t mb_noloss;                       // nonzero: no default, loss or recovery processing
  uint32_t mb_def_bits; // packed default options: the mask 7 holds the severity kind
  int32_t mb_sev_vlen;                     // number of entries of the severity vector mb_vseverity
  int32_t mb_intloss_vlen; // number of entries of mb_vintloss, a per-period percentage applied
  int32_t mb_lag_vlen;                     // number of entries of the recovery-lag vector mb_vlag
  int32_t mb_frac_vlen;                    // number of entries of mb_vfrac1 and mb_vfrac2
  uint8_t mb_def_prp_mode; // how defaults relate to the prepayment amount; nonzero also clears
  double mb_def_prp_cap; // above 0: defaults are capped at this multiple of the prepayment amount
  uint8_t mb_frac_mode; // servicer-advancing mode; values 3, 7 and 8 (bit 64 kept apart) are
  uint8_t mb_def_lockout_cb; // nonzero: each period asks the callback (code 18) whether defaults
  int16_t mb_rec_lag; // recovery lag in months (capped by the projection horizon)
  int16_t mb_liq_n;                        // length of the liquidation curve mb_vliq
  int16_t mb_lagged_n; // wanted length of the recovery spread curve mb_vliq2 and of its
  double mb_def_rate;                      // scalar default rate in the unit of mb_def_type
  double mb_severity;                      // scalar loss severity
  double mb_frac1; // principal and interest fractions of the advancing; the work record
  double mb_frac2; // principal and interest fractions of the advancing; the work record
  uint8_t mb_accr_flags; // either of bits 1 and 2 set: the first projected period accrues the
  double mb_first_frac;                    // accrual fraction of the first projected period
  mb_deferint_terms mb_deferint; // deferred-interest terms: kind (i32; 0 none, 1 and 2 active),
  double *mb_vliq; // liquidation curve
  double *mb_vliq2; // liquidation curve
  double *mb_vhist_def; // defaults already in the recovery pipeline, percent of balance by
  double *mb_vhist_sev; // defaults already in the recovery pipeline, percent of balance by
  double *mb_vsched; // amortisation schedule vector (principal by period), mb_nsched entries
  double *mb_vcoupvec;                     // coupon schedule vector, mb_ncoupvec entries
  double *mb_vmixed_sched;                 // the pool's mixed amortisation schedule
  double *mb_vfrac1;                       // per-period forms of mb_frac1 and mb_frac2
  double *mb_vfrac2;                       // per-period forms of mb_frac1 and mb_frac2
  double mb_orig_bal; // original balance
  double mb_resid_bal; // part of the balance that is not amortised and bears interest only
  uint8_t mb_prp_basis; // the balance on which the monthly prepayment rate acts and how the
  int16_t mb_amort_start_age; // schedule age at which amortisation starts
  uint8_t mb_amort_type; // amortisation kind: 0 from the coupon and graduation fields; 9, 10,
  int16_t mb_amort_interval;               // months between principal payments (0 every month)
  int16_t mb_amort_countdown;              // months to the next principal payment
  int16_t mb_nsched;                       // entries of mb_vsched
  int16_t mb_ncoupvec; // entries of mb_vcoupvec; the schedule age at which the coupon
  int16_t mb_coupvec_end_age; // entries of mb_vcoupvec; the schedule age at which the coupon
  uint8_t mb_coupvec_mode; // 1: the coupon vector drives a stepped loan whose remaining term
  uint8_t mb_vecs_aligned; // nonzero: the coupon and schedule vectors already start at the
  uint8_t mb_prp_monthly; // loans paying less often than monthly: prepayments, and defaults,
  uint8_t mb_def_monthly; // loans paying less often than monthly: prepayments, and defaults,
  int16_t mb_prp_start_per; // with the two flags before: no prepayment, and no default, before
  int16_t mb_def_start_per; // with the two flags before: no prepayment, and no default, before
  uint8_t mb_liq_opts; // liquidation option bits: 1 extends the remaining term to the last
  int16_t mb_nppterms; // entries of the prepayment-term vectors; above 0: prepayments are
  int32_t *mb_vppcodes; // prepayment terms by schedule age: lockout and penalty codes
  double *mb_vpppoints; // prepayment terms by schedule age: lockout and penalty codes
  double *mb_vppout; // prepayment terms by schedule age: lockout and penalty codes
  double *mb_vpppct; // prepayment terms by schedule age: lockout and penalty codes
  uint8_t mb_ignore_lockout; // prepayment-penalty options: no lockout test; bit 1: penalties come
  uint8_t mb_ppen_cb; // prepayment-penalty options: no lockout test; bit 1: penalties come
  uint8_t mb_ppen_record_only; // prepayment-penalty options: no lockout test; bit 1: penalties come
  uint8_t mb_ppen_next_code; // prepayment-penalty options: no lockout test; bit 1: penalties come
  uint8_t mb_ppen_code4; // prepayment-penalty options: no lockout test; bit 1: penalties come
  uint8_t mb_ppen_pick; // prepayment-penalty options: no lockout test; bit 1: penalties come
  uint8_t mb_ppen_balloon_scale; // prepayment-penalty options: no lockout test; bit 1
  uint8_t mb_ppen_balloon; // prepayment-penalty options: no lockout test; bit 1: penalties come
  int32_t mb_ppen_vlen;                    // number of entries of mb_vpppct
  uint8_t mb_curve_mode;                   // mode of the delinquency-transition curve
  int32_t mb_curve_vlen; // number of entries of the transition-rate vector mb_vcurve_rate;
  int32_t mb_curve_n; // number of entries of the transition-rate vector mb_vcurve_rate;
  double *mb_vcurve_rate; // the per-period delinquency-transition rate (percent) and the
  double *mb_vcurve; // the per-period delinquency-transition rate (percent) and the
  uint8_t mb_arm_round_type; // coupon rounding kind (4: by the rounding table mb_arm_roundp)
  const mbs_round_spec *mb_arm_roundp;     // the coupon rounding table: index, rate and gross rate
  double mb_arm_index_mult;                // multiplier of the index (0: 1)
  double mb_arm_first_cap; // the limit of both directions at a reset while mb_arm_first_flag is
  double mb_pmt_pct; // adjustable loans: percent of the level payment that is due
  double mb_negam_limit; // negative-amortisation limit, percent of the original balance
  double mb_pmt; // the scheduled payment given by the pool; 0 or less: computed
  double mb_pmt_cap; // largest payment rise and fall at a payment reset, percent
  double mb_pmt_cap2; // largest payment rise and fall at a payment reset, percent
  int16_t mb_arm_first_pay_reset; // periods to the first payment reset (below 1: the coupon's)
  int16_t mb_arm_pay_reset_int;            // months between payment resets
  int16_t mb_recast_int; // negative-amortisation loans: months between payment recasts and
  int16_t mb_recast_first_age; // negative-amortisation loans: months between payment recasts and
  uint8_t mb_negam_type; // negative amortisation allowed
  uint16_t mb_negam_action; // what happens when the negative-amortisation limit is reached
  uint8_t mb_arm_first_flag;               // see mb_arm_first_cap
  uint8_t mb_pay_reset_mode;               // 2 or 0, read at payment resets
  uint8_t mb_rec_coupons; // nonzero: each period's net coupon and servicing rate are written
  uint8_t mb_daycount;                     // day-count code of accrued interest
  int16_t mb_prp_age; // the prepayment seasoning age; negative: the schedule age serves
  int16_t mb_months_to_pay; // for loans paying less often than monthly: months to the next payment
  int16_t mb_months_since_pay; // loans paying less often than monthly: months since the last
  int16_t mb_vec_base; // period shift of the scenario vectors (see the conventions)
  int16_t mb_max_per;                      // projection horizon in periods; above 0 it caps the run
  double mb_factor;                        // pool factor
  double mb_prin_pct; // percentages of the loan's principal and of its interest that the
  double mb_int_pct; // percentages of the loan's principal and of its interest that the
  double mb_quote_years;                   // years of cash flow that the quoted price discounts
  double mb_arm_index0;                    // index values that the work record starts from
  double mb_arm_index1;                    // index values that the work record starts from
  double mb_paydown_tol; // small-balance threshold at maturity
  double mb_end_bal; // output: balance left when the run ends with more than 0.01 outstanding
  double mb_accrued;                       // output: accrued interest of the last price computation
  double mb_wal_int; // outputs of the average-life computation: the interest-weighted and
  double mb_wal_prin; // outputs of the average-life computation: the interest-weighted and
  int16_t mb_calc_status;                  // set to -3 when a balance solve is refused
  int16_t mb_last_cf_per;                  // output: the last period with cash flow of the last run
  int16_t mb_first_per; // the statistics stream: its first and last period numbers (n is their
  int16_t mb_last_per;  // difference)
  double *mb_vgrossrate; // optional vectors that receive each period's gross rate and the
  double *mb_vmarginserv; // optional vectors that receive each period's gross rate and the
  double *mb_vintloss;                     // per-period percentages, mb_intloss_vlen entries
  int32_t *mb_vdeftype; // per-period default type codes (32-bit integers) of default type
  int32_t *mb_vlag;                        // recovery lags by period (32-bit integers)
  int32_t mb_solve_per; // the target period of the balance solve, counted from the current age
  double mb_solve_yield; // the yield at which the prepayment-to-price objective prices
  double *mb_vprprate;                     // scenario prepayment vector, mb_prp_vlen entries
  double *mb_vdefrate;                     // scenario default vector, mb_def_vlen entries
  // The saved child schedule a re-securitised pool runs from (amortisation kind 5): the pool's
  // saved principal and interest by pool period from entry 1 (the pool's servicing record owns
  // them), their counts, and the switch that makes the calculator take them.
  int16_t mb_saved_sched_n;
  const double *mb_saved_vprincipal;
  int16_t mb_saved_sched_n2;
  const double *mb_saved_vinterest;
  uint8_t mb_use_saved_sched;
};

// The loss set: allocated together by cmomb_alloc_realloc_lossvects, in this order; `v`
// names the same vectors by position.
struct mb_lossset {
  union {
    struct {
      double *mb_vlossprincipal, *mb_vrecovprincipal, *mb_vlossinterest, *mb_vnsintshort,
          *mb_vintrecov, *mb_vdraws, *mb_vperforming_bal, *mb_vdefaultamt, *mb_vdeferint,
          *mb_vdefintbal, *mb_vpikcurbal, *mb_vpikdefbal, *mb_vpikcurpmt, *mb_vpikcuramt,
          *mb_vaccrued_unpaid_int, *mb_vunrealized_writedownaccum, *mb_vimplied_writedown,
          *mb_vcds_notional_bal, *mb_vcds_notional_amort, *mb_vcouponcapshort,
          *mb_vpaybackcpcapshort, *mb_vdefbal_unrecov;
    };
    double *v[CMO_MB_NLOSSVECTS];
  };
};

struct mb : mb_lossset {
  mb_head hd;
  mb_work *mb_workp;     // owned
  mbppc *mb_ppcp;        // owned
  mb_armterm *mb_armtermp; // owned table of CMO_MB_NARMTERMS entries
  // The per-period vectors that are not in the loss set.
  double *mb_vcoupon, *mb_vcoupon_premod, *mb_vservrate, *mb_vrate_aux, *mb_vindexrate,
      *mb_vbalance, *mb_vnotional, *mb_vprincipal, *mb_vinterest, *mb_vcashflow,
      *mb_vschedprincipal, *mb_vballoon, *mb_voptimalinterest, *mb_voptimalinterest_premod,
      *mb_vprepaypenalty, *mb_vprepaypenalty_points, *mb_vservfeeamt, *mb_vdays_accrued,
      *mb_vrec_prevloss;
  double *mb_vaddl[CMO_MB_NADDLVECTS];
  // Optional per-period outputs of the loan calculator, written only when attached.
  double *mb_vpoolrate, *mb_vmargin, *mb_vdeferbal, *mb_vintshortfall, *mb_vpipe_recov,
      *mb_vintcarry, *mb_vforb_pend, *mb_vforb_recov1, *mb_voptinterest2, *mb_vratefrac_bal,
      *mb_vratefrac_def, *mb_vratefrac_prin, *mb_vratefrac_int, *mb_vaccrual_days,
      *mb_vbalance2;
  // Optional per-period vectors the loan symbols read when attached.
  double *mb_vpending_recov, *mb_vaccum_deferint, *mb_vadvanced_princ, *mb_vunadvanced_intloss,
      *mb_vforb_amt, *mb_vforb_recov, *mb_vforb_accum;
  double *mb_vprepay, *mb_vdefault, *mb_vseverity;
  int32_t *mb_vpaydates;
  uint8_t mb_owns_assumvects;
  uint32_t mb_addlvect_mask;
  // A pool block's band fractions for the period being added, when they differ from the pool's
  // own (pi_xrs_frac); NULL otherwise. Set and released by the period's posting.
  double *mb_xrs_frac;
  // The pool's redemption value at the deal's termination period (written by the redemption
  // valuation; 0 when none), taken off the reinvested cash flow of that period.
  double mb_redemption_value;
  // Read by the deal's vector sizing: the type of the last (re)allocation, a copy of
  // mb_vectsize, and the loss set once it is allocated (NULL before).
  int32_t kind;
  int16_t vect_len;
  mb_lossset *loss;
};

// One row of the table of the 41 per-period vectors, in record order.
struct mb_vect_row {
  double *mb::*field;
  const char *name;
  uint8_t history; // growth keeps the history entries at the end
};
extern const mb_vect_row cmo_mb_vects[CMO_MB_NVECTS];

// Allocates (no block, or `shape` set: a new block shaped after `block`) or grows in place a
// block of `type`; returns it. A type outside the known ones is a fatal error, after which (an
// error trap took it) the given block is returned untouched.
mb *cmomb_alloc_realloc(cmop deal, mb *block, int32_t type, int shape);
void cmomb_alloc_realloc_lossvects(cmop deal, mb *block);
void cmomb_alloc_addlvects(cmop deal, mb *templ, mb *block, int keep, int unused1 = 0,
                           int unused2 = 0);
void cm_alloc_free_mb_addlvects(cmop deal);
void cmomb_alloc_free_optimalinterest_vects(cmop deal, int on);
// Sizes one per-period vector to N = max_cf_vectsize + 21 entries from O = prev_cf_vectsize + 21
// (0 when prev is 0): a missing vector gets N zeros; a present one grows from O to N (keeping
// the 16 history entries at the end when the deal restored history and `history` is set); a
// present one with O above N stays as it is.
void cmo_size_vect(cmop deal, double *&v, bool history);
// Resizes `v` from `old_bytes` to `new_bytes` keeping its last `tail_bytes` at the new end.
void *cmo_realloc_vect_copy_tail(cmop deal, void *v, int32_t old_bytes, int32_t new_bytes,
                                 int32_t tail_bytes);
mb *cmo_temp_mb_alloc(cmop deal);
mb *cm_alloc_shifted_pool_mbp(cmop deal);
mb *cm_alloc_shifted_pool_mbp_new(cmop deal);
mb *cm_get_shifted_pool_mbp(cmop deal);
mb *cm_get_stltsf_pool_mbp(cmop deal, int32_t i);
mb *cm_cpymalloc_mbp(cmop deal, mb *dst, const mb *src);

// Frees everything the block owns (the assumption vectors only when it owns them); the record
// stays with the caller.
void cmo_mb_free(cmop deal, mb *block);
// Frees the block's contents and the record, and nulls the slot.
void cmo_mb_free_record(cmop deal, mb **slot);
