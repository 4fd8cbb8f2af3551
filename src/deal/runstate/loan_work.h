// The loan calculator's work record of one pool (`mb_work`, hung on a memory block as
// `mb_workp` and, ahead of a run, on the pool record), its per-loan record `wad` with the
// rate-modification list, the saved-mode record, and the operations other subsystems rely on:
// allocation for a pool, deep copy, the no-activity mode, saving and restoring the mode with
// the reload of the period's assumption values, the resize of the lag vectors, and the deal's
// bond-calculation record `bd`.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/prepay_curves.h"

struct cfassum;
struct mb;
struct pool;
struct swap_ref_ring;

// Prepayment unit codes of a work record (w_prp_type) that the loan calculator's reload knows.
enum : uint8_t {
  CMO_PRP_SMM = 11, CMO_PRP_CPR = 12, CMO_PRP_PSA = 13, CMO_PRP_ABS = 14, CMO_PRP_MHP = 15,
  CMO_PRP_HEP = 16, CMO_PRP_PPC = 17, CMO_PRP_CPY = 18, CMO_PRP_CPP = 19, CMO_PRP_SPR = 20,
  CMO_PRP_CPB = 21, CMO_PRP_ORIGSMM = 22, CMO_PRP_ORIGCPR = 23, CMO_PRP_ORIGSPR = 24,
  CMO_PRP_PSJ = 25, CMO_PRP_ORIGAGGSMM = 26, CMO_PRP_HPC = 27, CMO_PRP_HDC = 28,
  CMO_PRP_FCN = 70, // 'F': a rate supplied by the caller's function
  CMO_PRP_SCRIPT = 80,
};
constexpr uint8_t CMO_DEF_NOACTIVITY = 94; // '^': default type of a loan in no-activity mode
constexpr int16_t CMO_NEVER_AMORTIZE = 9999;

constexpr int32_t CMO_N_LAG1_VECTS = 11; // family counted by w_nlag1 (recovery months)
constexpr int32_t CMO_N_LAG3_VECTS = 4;  // family counted by w_nlag3

// One node of a loan's rate-modification list; the data after the link is the loan model's.
struct wad_ratemod {
  wad_ratemod *next;
  int32_t method;
  int32_t basis;
  double rate;
};

// Cash-flow adjustment kinds of a loan's period, indexed like cfa_v_cfadj (CMO_N_CFADJ).
constexpr int32_t CMO_WAD_NCFADJ = 7;

// The per-loan work record: its entry vector and its rate-modification list.
struct wad {
  wad_ratemod *wad_ratemod_list;
  double *wad_ventries;
  int32_t wad_nentries;
  double wad_orig_rate;
  double wad_draw_bal; // the draw balance a model hands back at code 20
  // Read and written by the calculator's payment computation and coupon resets.
  double wad_amort_rate;      // percent; above 0 it replaces the gross rate in a level payment
  double wad_adj_pmt;         // adjusted payment of the last payment computation
  double wad_extra_int;       // extra interest of the last payment computation
  double wad_opt_spread;      // spread of the optimal rate over the gross rate
  double wad_alt_rate1;       // base rate of a kind-0 rate modification of value -998
  double wad_alt_rate2;       // base rate of kind-1 rate modifications
  double wad_ratemod_total;   // gross rate taken off by the rate modifications
  double wad_strip_rate;      // rate stripped from the gross rate at a coupon reset
  double wad_strip_taken;     // the part of it last taken off
  double wad_reset_weight;    // above 0: blending weight of a partial coupon reset
  double wad_new_gross_rate;  // the new rates that a partial reset blends towards
  double wad_new_gross_mrate;
  uint8_t wad_ratemod_flags;  // WAD_RATEMOD_* bits
  uint8_t wad_per_flag;       // set by the model for the period: no payment caps
  int32_t wad_run_kind;       // 2: the loan is run without adding into group totals
  // Written by the calculator before the hooks that read the period so far; the scheduled and
  // prepaid principal again with their final amounts before the period end (code 13).
  int32_t wad_per_result;     // the period's result code so far (0, or 2 when the loan ends)
  double wad_sched_princ;     // scheduled principal less the unscheduled balloon part
  double wad_prep_amt;        // prepaid principal plus the unscheduled balloon part
  double wad_prevbal;         // the period's beginning (performing) balance
  double wad_prev_nonpbal;    // the non-principal (defaulted) balance at the period's beginning
  double wad_pipe_bal;        // pipeline, delinquent principal and forbearance out of the balance
  double wad_prev_forb_accum; // the forbearance total at the beginning (0 without forbearance)
  double wad_perf_frac;       // the performing fraction: share of the loan surviving so far
  uint8_t wad_first_reset;    // the first coupon reset of an adjustable loan comes next period
  double wad_sched_bal;       // the balance after scheduled principal (before code 20)
  // Handed back by the model and read by the calculator.
  double wad_liq_add;         // code 20: leaves the balance, reported as liquidated
  double wad_pmt_cut;         // code 20: the amount by which the next payment shrinks
  double wad_addl_pmt;        // code 21: an additional payment, paid with the interest
  double wad_curtail;         // a curtailment the period prepays at its end
  // With hand-back bit 4: what the period's default also brings to its liquidation, shared out
  // like its principal.
  double wad_liq_advances;    // advances the liquidation reimburses
  double wad_liq_lost_int;    // interest lost until the liquidation
  double wad_liq_serv;        // servicing lost until the liquidation
  // The period's amounts that the loan symbols read (the loan-level models fill them).
  double wad_addl_balred;       // additional balance reduction
  double wad_addl_balred_forb;  // the part of it deducted under AS_LOSS forbearance
  double wad_pmt_delinq_bal;    // payment-delinquent balance, interest, principal and the
  double wad_pmt_delinq_int;    // interest and principal recovered of them
  double wad_pmt_delinq_princ;
  double wad_pmt_delinq_int_rec;
  double wad_pmt_delinq_princ_rec;
  double wad_pmt_delinq_other;  // the delinquent amount capitalised into the balance
  // The period's rate adjustments that the loan rate reads.
  double wad_ratemod_red;       // what a scenario rate modification took off the gross coupon
  double wad_int_red;           // the scenario interest-rate reduction
  double wad_fpmt2;             // the second formula-payment amount
  uint8_t wad_arm_premod;       // the pre-modification rates below are in force
  double wad_premod_gross;      // pre-modification gross rate and servicing rate
  double wad_premod_serv;
  // Loan-callback values of the period: the share of the accrual period before the loan's
  // attribute day, the special-servicing collection fraction, the cached eligibility of the loan
  // for rate modifications, the odd-first-period accumulator, and the rate changes that the
  // period end applies.
  double wad_attr_day_frac;
  double wad_spserv_collect_frac;
  int32_t wad_ratemod_applyto;  // cm_pool_ratemod_applyto's 1 or 2; 0 not yet asked
  double wad_odd_first_val;
  double wad_pending_coupon;    // 0 none; 1e-20 or less sets the coupon to 0
  double wad_pending_rate_frac; // same convention
  double wad_pending_payment;   // 0 none
  // A re-securitised pool's unrealized writedowns accumulated so far (filled from its child's
  // block each period); what the pool's redemption leaves unsold.
  double wad_unrealized_writedown_accum;
  // The period's cash-flow adjustments (codes 20, 25 and 29, and the period end that posts them):
  // the amounts by adjustment kind, the forborne balance on which negative ADDL_FORB fractions
  // act (it follows the period's balance factor), the period's interest-reduction rate and the
  // part of the scheduled principal that belongs to the additional payment.
  double wad_cfadj[CMO_WAD_NCFADJ];
  double wad_adj_base;
  double wad_addl_pmt_parts[2];
  // 1.0 from allocation (cm_alloc_wadp); the re-collateralisation by factor multiplies it.
  double wad_scale;
  // A reference asset's snapshots of its last periods, which the swaps following it read
  // (owned; made at the reference's first recorded period, copied with the work record).
  swap_ref_ring *wad_swap_ptr;
};
// Bits of wad_ratemod_flags.
enum : uint8_t {
  WAD_RATEMOD_MODIFIED = 1,  // a kind-1 modification applied
  WAD_RATEMOD_FROM_BASE = 2, // the rate was taken from a base rate (value -998)
  WAD_RATEMOD_FIRST_BASE = 4, // the first base entry seen
};
constexpr uint8_t WAD_RATEMOD_END = 255; // method of the entry that ends a modification list

// An adjustable-rate term entry; the table holds three, the entry of kind k is the k-th.
struct mb_armterm {
  int32_t at_val1;
  int32_t at_val2;
  uint8_t at_kind; // 1 to 3
  uint8_t at_flag;
};
constexpr int32_t CMO_MB_NARMTERMS = 3;

// Deferred-interest terms of a block and the deferred-interest state of a work record.
struct mb_deferint_terms {
  int32_t di_kind;      // 0 none, 1 and 2 active
  int32_t di_method;    // repayment: 1 and 2 even instalments, 3 by schedule
  int32_t di_nsched;    // entries of di_vsched
  double *di_vsched;    // repayment schedule, fractions of the deferred balance
  int32_t di_hold_per;  // no repayment before it
  int32_t di_accrue;    // 1: the deferred balance bears the gross rate
  int32_t di_start_age; // repayment start (age in the block, period in the work record)
  double di_bal;        // deferred balance
};

// The per-period loan callback: (deal, pool record, block, call code 0 to 30, an in-out value
// or null, 0). Its result matters where the calling point says so.
using mb_user_1per_fcn_t = int32_t (*)(cmop deal, pool *pip, mb *block, int32_t code,
                                       double *value, int32_t zero);

// A work record's prepayment-curve record: a ramp or a curve of the block made readable by
// age or period (the prepayment conversions fill and read it). `ppc_vec` is a view of values
// owned by the block's curve; the record owns nothing.
struct mbs_ppc {
  int32_t ppc_type;    // the prepayment type it was made from
  uint8_t ppc_per_age; // 1 or more: the curve is read at w_per
  uint8_t ppc_unit;    // 2 or 12: a CPR multiple (percent of the curve); else a prepayment type
  uint8_t ppc_prp_age; // 0: read at the schedule age; 1: at the prepayment age
  int16_t ppc_n;       // curve length in months
  double ppc_start;    // value at age 1
  double ppc_end;      // value from age ppc_n on
  double ppc_step;     // monthly step
  double ppc_cap;      // above 0: largest CPR produced
  const double *ppc_vec; // optional curve values by age
};

// A coupon rounding rule of an adjustable loan: a rate is rounded to a multiple of
// `rs_step` in the direction `rs_dir` (1 up, 2 down, 3 to the nearest, half up; other values
// leave it).
struct mbs_round_spec {
  double rs_step;
  uint8_t rs_flag;
  uint8_t rs_dir;
};

// The mode saved before a loan enters no-activity mode.
struct mb_savemode {
  int32_t sm_amort_start_age;
  int32_t sm_calc_count1;
  int32_t sm_nlag3;
  uint8_t sm_prp_type0;
  uint8_t sm_def_type;
  uint8_t sm_calc_flag1;
  uint8_t sm_pik_mode;
  uint8_t sm_prp_type;
  uint8_t sm_calc_flag2;
  uint8_t sm_calc_flag3;
  double sm_smm;
  double sm_mdr;
};

// The fixed part of a work record: the scalars a copy takes over as they are. The views that
// may point into a work record's own data (w_ppcp, w_vsched, w_vcoupvec) are kept outside it,
// so that a copy re-points them at its own data instead of sharing the source's.
struct mb_work_fixed {
  uint8_t w_prp_type;
  uint8_t w_prp_type0;
  double w_smm;
  int16_t w_prp_vidx;
  uint8_t w_def_type;
  double w_def_rate;
  double w_mdr;
  int16_t w_def_vidx;
  double w_severity;
  int32_t w_sev_type;
  int16_t w_sev_vidx;
  double w_pct_val;
  int16_t w_pct_vidx;
  int16_t w_amort_start_age;
  int16_t w_age;
  int16_t w_age_base;
  uint8_t w_pik_mode;      // 0 none, 1 active, 2 suspended
  uint8_t w_calc_flag1;
  uint8_t w_calc_flag2;
  uint8_t w_calc_flag3;
  int16_t w_calc_count1;
  int16_t w_nlag1;
  int16_t w_nlag2;
  uint16_t w_nlag2b;
  int16_t w_nlag3;
  uint8_t w_lag_fullsize;  // lag vectors allocated at full size
  double w_balance;        // the calculator's loan balance and payment
  double w_pmt;
  int16_t w_nsched;        // entries of the w_vsched view
  // The calculator's running state of the loan.
  int16_t w_per;                           // current period; incremented first by each period
  int16_t w_rate_reset_per;                // periods to the next coupon reset
  int16_t w_pmt_reset_per;                 // periods to the next payment reset or graduation step
  int16_t w_balloon_per;                   // periods to the balloon; 0 none
  int16_t w_balloon_ext; // months by which the loan-level models extended the balloon
  uint8_t w_def_state;                     // default state of the balloon-loss handling
  double w_prp_rate;                       // prepayment rate in the unit of w_prp_type
  double w_gross_rate;                     // gross coupon, percent
  double w_serv_rate;                      // servicing rate, percent
  double w_gross_mrate;                    // gross rate per month, fraction
  double w_perf_frac;                      // performing fraction of the balance
  int16_t w_remterm;                       // remaining term
  int16_t w_endcoup_per; // period before which a loan whose balance is gone may not end
  int16_t w_loan_age;                      // schedule age
  int16_t w_prp_age;                       // prepayment seasoning age
  int16_t w_coupvec_end_age;               // end of the coupon schedule
  int16_t w_nper;                          // projection horizon
  int16_t w_prp_vlen;                      // entries of the prepayment vector in use
  int16_t w_amort_interval;                // months between principal payments
  int16_t w_amort_countdown;               // months to the next principal payment
  uint8_t w_amort_month;                   // the period pays principal
  uint8_t w_prp_basis;                     // prepayment basis
  uint8_t w_coupon_type; // 1 fixed, 2 adjustable, 3 stepped to fixed, 4 callback driven, 5
  uint8_t w_amort_type; // 1 level, 2 adjustable level, 3 GPM, 4 TPM, 5 schedule, 6 and 7
  uint8_t w_no_pmt_caps; // a flag cleared at set-up and at each period start and set by the
  uint8_t w_accr_flags;                    // first-period fraction bits
  uint8_t w_def_type0;                     // default type as set up
  uint8_t w_daycount;                      // from mb_daycount
  uint8_t w_negam_type;                    // negative amortisation allowed
  uint8_t w_draw_mode;                     // draws are taken through the callback (code 3)
  uint8_t w_rec_coupons;                   // from mb_rec_coupons
  uint8_t w_no_replay; // the scheduled-principal replay of the pipeline is skipped
  uint8_t w_no_pipe_init;                  // the pipeline pre-fill of the set-up is skipped
  double w_limit_factor;                   // factor of the negative-amortisation limit in draw mode
  double w_pmt_scale;                      // scale of scheduled amounts
  double w_orig_bal;                       // original balance
  double w_balance0;                       // balance at the start of the run
  double w_pmt_factor;                     // multiplier applied to w_pmt at the next period
  double w_pmt_factor2; // a second multiplier applied to w_pmt at the next period
  double w_rate_div; // divisor from an annual percentage to a rate per payment
  double w_def_factor;                     // a default-rate factor
  double w_def_factor2;                    // a second default-rate factor
  double w_prp_div;                        // divisor of the monthly prepayment rate
  double w_curve_div;                      // divisor of the curve rate
  double w_pmt_given;                      // given payment
  double w_pmt_given2; // from mb_pmt; the computed payment when w_resid_bal is above 0
  double w_old_remterm;                    // remaining term before an extension
  double w_resid_bal;                      // balance that is not amortised
  double w_resid_bal0;                     // from mb_resid_bal
  double w_carry_amt;                      // an amount of the one-period cash flow
  double w_paydown_tol; // balance which, times w_perf_frac, an ending balance at maturity
  double w_opt_rate; // rate of optimal interest; -1e20: gross rate plus the loan-level spread
  double w_first_frac;                     // from mb_first_frac
  double w_floor_mrate; // monthly spread to the optimal rate when the gross rate is not above 0
  double w_smm_cut;                        // fraction taken off the monthly prepayment rate
  double w_mdr_cut;                        // fraction taken off the monthly default rate
  double w_negam_max_bal;                  // negative-amortisation limit as a balance
  mbs_round_spec w_arm_round[3]; // coupon rounding: index, rate and gross-rate rules
  uint8_t w_arm_round_type;                // from adjustable loans: mb_arm_round_type
  uint8_t w_negam_hit;                     // the negative-amortisation limit was reached
  int16_t w_negam_action;                  // from adjustable loans: mb_negam_action
  int16_t w_recast_int;                    // from adjustable loans: mb_recast_int
  int16_t w_recast_first_age;              // from adjustable loans: mb_recast_first_age
  int16_t w_fwd_pers;                      // from mb_fwd_pers
  int16_t w_age_offset;                    // from mb_age_offset
  int16_t w_rate_reset_base;               // reference period of the coupon reset cycle
  int16_t w_pmt_reset_base;                // reference period of the payment reset cycle
  uint8_t w_deal_opt1;                     // from mb_deal_opt1
  uint8_t w_deal_opt2; // the second run option; 0: no defaults in forward or negative seasoning
  uint8_t w_balloon_mode;                  // from mb_balloon_mode
  uint8_t w_balloon_flags;                 // from mb_balloon_flags
  uint8_t w_ppen_balloon_only; // set by the loan-level models: penalties only at the balloon
  int16_t w_balloon_marker; // remaining term plus 9999 when the balloon age has passed
  int16_t w_exit_fee_per;                  // period of an exit fee
  int16_t w_exit_fee_opt;                  // exit fee option
  double w_exit_fee_pct;                   // exit fee, percent of balance
  double w_exit_fee_amt;                   // exit fee amount
  int16_t w_ppen_vlen;                     // from mb_ppen_vlen
  uint8_t w_ppen_cb;                       // from mb_ppen_cb
  uint8_t w_ignore_lockout;                // from mb_ignore_lockout
  uint8_t w_ppen_next_code;                // from mb_ppen_next_code
  uint8_t w_ppen_code4;                    // from mb_ppen_code4
  uint8_t w_ppen_pick;                     // from mb_ppen_pick
  uint8_t w_ppen_balloon_scale;            // from mb_ppen_balloon_scale
  uint8_t w_ppen_balloon;                  // from mb_ppen_balloon
  uint32_t w_def_unit;                     // severity kind
  uint32_t w_def_opt2; // nonzero: a loss beyond the liquidation proceeds is taken from interest
  uint32_t w_def_opt3; // bit 0x80: advances go into the loss; bit 0x100: forbearance
  uint8_t w_frac_mode; // advancing mode; bit 2: advancing in the default period; bit 0x40:
  uint8_t w_intloss_on;                    // 2: the interest-loss percentages are in use
  uint8_t w_prp_hold;                      // set by the loan-level models; 1 and 4 stop prepayments
  uint8_t w_def_lockout_cb;                // from mb_def_lockout_cb
  uint8_t w_liq_opts; // bit 1: the run extends to the last liquidation; bit 2: defaults in
  int16_t w_def_vlen;                      // from mb_def_vlen
  int16_t w_sev_vlen;                      // from mb_sev_vlen
  int16_t w_intloss_vlen;                  // from mb_intloss_vlen
  int16_t w_rec_lag;                       // recovery lag
  int16_t w_lag_vlen;                      // from mb_lag_vlen
  int16_t w_lag;                           // lag in force
  int16_t w_frac_vlen;                     // from mb_frac_vlen
  uint8_t w_frac_fixed;                    // the fractions were fixed by the mode
  uint8_t w_def_prp_mode;                  // mode 1 to 5 of the prepayment of defaulted loans
  double w_def_prp_cap;                    // from mb_def_prp_cap
  double w_intloss_pct;                    // fraction applied to lost interest and points
  double w_frac1;                          // principal advance fraction in force
  double w_frac2;                          // interest advance fraction in force
  double w_frac1_base; // the period's principal advance fraction before the mode applies
  double w_frac2_base; // the period's interest advance fraction before the mode applies
  double w_pipe_def;                       // defaulted balance awaiting liquidation
  double w_def_amt;                        // amount defaulting in the period
  double w_pipe_recov; // expected principal recovery of the pipeline: the pipeline less the
  uint8_t w_curve_mode; // 2: the transition amounts are scaled by the original balance
  int16_t w_curve_vlen;                    // from mb_curve_vlen
  int16_t w_curve_n;                       // entries of the transition curve in use
  uint8_t w_curve_on; // switch of the delinquency transition and its advancing: 0 off, 1
  double w_pipe_def2;                      // delinquent principal of the delinquency transition
  double w_pipe_def3;                      // delinquent interest of the delinquency transition
  double w_rec_div;                        // divisor of severity kind 4
  double w_curve_adv_int;                  // advanced interest of the delinquency transition
  double w_prin_frac;                      // scale of the period's principal-side amounts
  double w_int_frac;                       // scale of the period's interest-side amounts
  uint8_t w_partial; // the block carries part of the loan; the period's amounts are
  uint8_t w_swap_flag; // set by the swap-asset model; no pipeline amounts are reported to
  uint8_t w_sched_variant;                 // variant of amortisation types 16 and 17
  uint8_t w_coupvec_mode; // 1: the schedule gives payment targets; 2: the loan does not end
  int16_t w_ncoupvec;                      // from mb_ncoupvec, aligned
  int16_t w_liq_n;                         // from mb_liq_n
  int16_t w_lagged_n; // number of entries of the recovery spread curve mb_vliq2 in use
  double w_pipe_def4;                      // recoveries still to be paid out
  uint8_t w_nonmonthly;                    // the loan pays less often than monthly
  uint8_t w_pay_month;                     // the period is a payment month
  uint8_t w_prp_monthly;                   // from mb_prp_monthly
  uint8_t w_def_monthly;                   // from mb_def_monthly
  uint8_t w_spec_fee_base; // base of the special servicing fee: 0 beginning balance plus
  int16_t w_pay_countdown;                 // months to the next payment
  int16_t w_months_per_pay;                // months between payments
  int16_t w_prp_start_per;                 // from mb_prp_start_per
  int16_t w_def_start_per;                 // from mb_def_start_per
  double w_carry[9]; // interest, optimal interest (two), servicing, fee strip, unadvanced
  double w_int_carry;                      // interest carried to the next payment
  mb_deferint_terms w_deferint;            // deferred-interest state
  double w_deferint_per[5];                // deferred-interest amounts of the period
  double w_fee_bal; // fee balance carried with the loan; it prepays and defaults in
  uint8_t w_cb_on[3]; // forbearance switches; the first also gives the mode (1 or 2), the
  uint8_t w_forb_opts[2];                  // two forbearance options
  uint8_t w_optimal;                       // optimal interest is computed
  double w_cb_amt[3]; // forbearance amounts: the total balance, the part that stays in the
  double w_cb_def[3];                      // the defaulted parts of those amounts
  int32_t w_cur_date; // date of the current period, kept by the loan-level models
  double w_accr_days; // accrual days of the period, set by the loan-level models
  double w_basis_days; // payment-basis days of the period; with both set and differing, the
  double w_serv_mrate;                     // servicing rate per month
  double w_serv_adj;                       // special servicing fee per month
  double w_arm_index;                      // index of the current reset
  double w_arm_index_prev;                 // index of the previous reset
  double w_arm_index_mult;                 // from adjustable loans: mb_arm_index_mult
  double w_arm_margin;                     // from adjustable loans: mb_arm_margin
  double w_arm_life_cap;                   // from adjustable loans: mb_arm_life_cap
  double w_arm_per_cap;                    // from adjustable loans: mb_arm_per_cap
  double w_arm_first_cap;                  // from adjustable loans: mb_arm_first_cap
  double w_arm_life_floor;                 // from adjustable loans: mb_arm_life_floor
  double w_arm_per_floor;                  // from adjustable loans: mb_arm_per_floor
  double w_pmt_cap_up; // largest payment rise at a payment reset, fraction; for graduated
  double w_pmt_cap_down;                   // largest payment fall at a payment reset, fraction
  double w_pmt_frac;                       // share of the level payment that is due, fraction
  uint8_t w_cb_flags;                      // callback requests set by the loan-level models
  uint8_t w_arm_first_flag;                // from adjustable loans: mb_arm_first_flag
  uint8_t w_pay_reset_mode;                // from adjustable loans: mb_pay_reset_mode
  uint8_t w_force_reset;                   // a coupon reset is forced
  int16_t w_rate_reset_int;                // from 0; adjustable loans: mb_arm_reset_int
  int16_t w_pmt_reset_int;                 // from adjustable loans: mb_arm_pay_reset_int
  double w_rate_frac_amt;                  // value returned by the rate-fraction callback (code 19)
  double w_rate_frac_bal;                  // capitalised rate-fraction balance
  double w_rate_frac_def;                  // its defaulted part
  double w_rate_frac_carry;                // rate-fraction amounts accrued between payments
  uint8_t w_rate_frac_on;                  // the rate-fraction callback is raised each period
  mb_user_1per_fcn_t w_user_1per_fcn; // the block's callback triple
  cmop w_user_cmop;
  pool *w_user_pip;
  // Interest accrued and not yet paid: the loan callback clears it at every period start and a
  // less-than-monthly payer accrues in it up to a payment month; the redemption reads it.
  double w_accrued_int;
  // The student-loan model's state of the loan (collateral/studentloans): the months of the
  // loan's life it runs as shift periods before the projection, the share of the period's
  // opening balance that survives it, the fractional remaining term, the interest it accrues
  // and capitalises, and the signals it gives for the period. The calculator keeps the
  // period's deferred interest out of the balance and out of the cash interest, and adds what
  // the model capitalises to the balance.
  int16_t w_period_shift;     // months of the loan's life run ahead of the projection
  double w_survfrac;          // share of the period's opening balance left after its prepayments
                              // and defaults
  double w_new_accrued_int;   // interest deferred in the period (after a capitalisation: minus
                              // the accrued interest it takes into the balance)
  double w_capint;            // interest capitalised into the balance at the period's end
  double w_stl_accrued_int;   // interest deferred and not yet capitalised (or paid); the
                              // model's own, carried from period to period (w_accrued_int is
                              // the loan callback's, cleared at every period start)
  double w_bal_plus_accrued;  // balance plus accrued interest that a payment recast amortises
  uint8_t w_pi_recast;        // the period's payment was recast
  uint8_t w_stop_code;        // 3: the loan's run ends (the transfer model passed its term)
  // The loan's state that the loan symbols and the loan rate read (the calculator and the
  // loan-level models keep them); the performing balance they read is `w_balance`. The symbols
  // read the rest from the calculator's own fields: the forbearance carried as a non-principal
  // balance from w_cb_amt[2] and w_cb_def[2], the draw line from w_draw_mode, w_draw_factor and
  // w_limit_factor, the balloon-extension fee from w_exit_fee_amt, the payment-delinquency
  // counts from w_curve_vlen and w_curve_n, and the additional-amount steps from w_cb_flags.
  double w_def_bal[2];        // the two defaulted-balance amounts
  uint8_t w_def_leave_out;    // 1: the defaulted amounts are left out of the balance
  uint8_t w_forb_method;      // forbearance method of the loan: 0 none, 1 AS_LOSS, 2 AS_NONPBAL
  uint8_t w_forb_as_loss;     // the per-method forbearance flags
  uint8_t w_forb_as_nonpbal;
  // Set with the forbearance of the loan at the run's set-up: AS_LOSS forbearance is taken in the
  // payment rules, and the severity method of forborne amounts (cfa_loss_severity_forb_method).
  uint8_t w_forb_loss_in_rules;
  uint8_t w_forb_severity_method;
  uint8_t w_non_performing;
  double w_unit_factor;       // survival factor: share of the original loan still outstanding
  int16_t w_prefund_pers;     // prefunding periods
  int16_t w_age_since_issue;
  double w_premod_gross_rate; // pre-modification gross coupon; -1e20: none
  uint8_t w_fpmt_flags;       // formula-payment flags (bit values 1, 2 and 4)
  double w_int_adj;           // interest adjustment
  // Set by a PREPAY script's statements for the loan's current period (w_per is the script's
  // current period, w_age its age at the run's start, w_prp_type/w_prp_rate its base assumption).
  int32_t w_perdate;                 // date of the current period, yyyymmdd; 0 while not set
  uint8_t w_zero_loss_near_balloon;  // 16: no losses near the balloon date; 0 off
  uint8_t w_servadv_method;          // servicer advancement method
  int16_t w_last_default_idx;        // last usable entry of the loan's default-rate vector
  int16_t w_last_severity_idx;       // last usable entry of the loan's severity vector
  int16_t w_recov_lag;               // recovery lag in periods
  double w_servadv_p_frac;           // fraction of principal advanced by the servicer
  double w_servadv_i_frac;           // fraction of interest advanced by the servicer
  uint8_t w_monthly_prepay;          // prepayments apply monthly on non-monthly collateral
  uint8_t w_monthly_default;         // defaults apply monthly on non-monthly collateral
  // Loan-callback state that the set-up arms and each period start steers: the coupon freeze
  // of lead periods, the NOI forecast, non-performing cures, draws and balloon extensions (a
  // less-than-monthly payer accrues its interest up to a payment month in w_accrued_int above).
  int16_t w_frozen_per;          // periods up to this one keep their coupon; 0 or less: none
  int16_t w_min_remterm_per;     // the period up to which a minimum remaining term holds
  double w_noi;                  // the period's NOI forecast of the loan's property
  uint8_t w_track_coupon;        // formulas or a servicing-fee formula follow the coupon
  uint8_t w_nonperf_defer;       // bit 0x40 of the period's non-performing flag
  double w_nonperf_rate;         // rate a non-performing loan still bears
  double w_cure_count;           // raised by 0.1 per cure with haircut
  uint8_t w_draws_seen;          // the loan drew in some run
  uint8_t w_draw_period_open;    // the loan may still draw (cleared after DRAW_TERM)
  uint8_t w_draw_curve_id;       // the deal's draw curve last built into w_draw_ppcp
  uint8_t w_draw_net_of_prepay;  // draws are taken net of prepayments
  double w_draw_factor;          // MAX_DRAW, or the draw formula's value of the period
  int16_t w_balloonext_months;   // months of the deal's current balloon-extension entry
  uint8_t w_balloonext_count;    // balloon extensions made so far
  // What the redemption of a pool reads when it values the pool from its work record: the
  // payment-in-kind balance and the part of it taken by defaults so far, and the switch that
  // keeps a loan from accruing (1: no accrual); the interest accrued and not yet paid is
  // w_accrued_int.
  double w_addl_rate_bal;
  double w_addl_rate_defbal;
  uint8_t w_no_accrual;
  // A pool split between groups: with w_split_on 1 its shares of principal-side and
  // interest-side amounts, which scale what the loan posts to its groups during the run.
  uint8_t w_split_on;
  double w_split_princ;
  double w_split_int;
  // An arrearage's defaulted arrears take the arrears' own scheduled payment with them into
  // the pipeline (else they pay only at the deal's pay rate).
  uint8_t w_arr_pmt_copy;
};

struct mb_work {
  mb_work_fixed fx;
  mbs_ppc w_ppc;             // the work record's own curve record
  mbs_ppc *w_ppcp;           // the curve in use: &w_ppc, w_ppc_ext, or NULL
  double *w_vsched;          // view: a schedule of amounts, possibly inside the lag vectors
  double *w_vcoupvec;        // view: a coupon vector, possibly inside the lag vectors
  double *w_vlag1[CMO_N_LAG1_VECTS];
  double *w_vlag2;
  double *w_vlag3[CMO_N_LAG3_VECTS];
  double *w_lagcrv;          // a further curve record beside the lag vectors; never copied
  wad *w_wadp;
  mb_savemode *w_savemp;
  cfassum *w_cfassump;
  mbs_ppc *w_ppc_ext;        // the pool's own prepayment-curve record
  mbs_ppc *w_draw_ppcp;      // the loan's draw curve (owned; freed and copied with the record)
  double *w_draw_vec;        // the draw curve's values, w_draw_ppcp->ppc_n of them (owned; the
                             // curve's ppc_vec views them, so a copy re-points it)
};

// The bond-calculation record: 17 per-period vectors (kinds in record order: 2 reals, 1 int,
// 3 reals, 1 int, 2 reals, 1 int, 6 reals, 1 int).
constexpr int32_t CMO_BD_NVECTS = 17;
struct cmobd {
  void *v[CMO_BD_NVECTS];
};
extern const uint8_t cmobd_vect_is_int[CMO_BD_NVECTS];

// Gives the pool a work record if it has none and, for a credit deal, fresh lag vectors sized
// from the current pool block's counts.
void cm_malloc_pi_mb_workp(cmop deal, pool *pip);
// Deep copy of `src` into `dst` (a new record when NULL); returns the copy.
mb_work *cmo_cpymalloc_mbworkp(cmop deal, mb_work *dst, const mb_work *src, int with_cfassum);
// Puts the loan into no-activity mode.
void cmo_set_mbworkp_noactivity_mode(cmop deal, mb_work *w, int keep_amort);
// Saves the mode of the block's work record (allocating w_savemp on first use).
void cm_save_mbworkp_mode(cmop deal, mb *block);
// Puts the saved mode back and reloads the period's assumption values.
void cm_restore_mbworkp_mode(cmop deal, mb *block);
void cm_restore_mbwork_prep(cmop deal, mb *block, mb_work *w);
void cm_restore_mbwork_loss(cmop deal, mb *block, mb_work *w);
// Resizes the second and third lag families when the block's counts differ from the record's.
void cm_realloc_wp_vects(cmop deal, mb *block, mb_work *w);
// Frees the work record with everything it owns and nulls the slot.
void cmombwork_free(cmop deal, mb_work **slot);
// Frees the entry list and vector of a wad record, and the record unless `keep` is set.
void cm_free_wadp(cmop deal, wad **slot, int keep);
// Frees the work record's private assumption copy.
void cmo_mbwork_cfassum_free(cmop deal, mb_work *w);

// Gives the bond record its 17 vectors (a new record when NULL) and returns it.
cmobd *cmobd_alloc(cmop deal, cmobd *bd);
// Frees the record's vectors; the record stays with the caller.
void cmobd_free(cmop deal, cmobd **slot);
