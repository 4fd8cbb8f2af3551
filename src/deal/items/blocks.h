// The tranche, stage and block records of a deal: a tranche with its block links, a block with
// its balances, clock, coupon and notional terms, and the stages that hold a block's coupon and
// clock terms from a date or a condition on. The declarations (tranche and BLOCK records, the
// block keyword parser, the pseudo-tranche makers) fill them; every run-time part reads them.
//
// Records are allocated zero-filled through the deal's allocation context. What a record owns
// (texts, expressions, stages behind the base stage, vectors) is released by its teardown
// function (deal/record/teardown.h); day-count and business-day records are held by
// std::unique_ptr, which the teardown resets; the other pointers only refer.
//
// Coupon-term codings: a term written as 0 is stored as 1e-20 (an explicit zero, distinct from a
// term not given); a margin or index ceiling of 1e7 + n stands for schedule n; index 9999 is
// DUMMY (the coupon is the margin alone), -1 none, -2 several; a ceiling of 9999 and a floor of
// -9999 mean no limit; an index lag is 10000 plus months, -999 none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "deal/items/block_interest_fields.h"
#include "deal/items/block_pay_fields.h"
#include "deal/items/item_name.h"
#include "expr/exprdbl.h"
#include "expr/parseval.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

struct tranche;
struct tax_tranche;
struct cmo_cdu_shadow;
struct cmo_class;
struct cmo_irr;
struct xrs_band;
struct cmo_expense;
struct cmo_tolerance;
struct cmo_rating_watch;  // deal/items/tranche_id_records.h
struct cmo_cs_record;
struct cmo_hist_reported;
struct cmo_credit;
struct cmo_dealref;
struct cmo;
struct hedge;
struct hleg;

// Sentinels of the coupon terms.
constexpr double CMO_EXPLICIT_ZERO = 1e-20;    // a term written as 0
constexpr double CMO_SCHEDULE_CODE = 1e7;      // margin or index ceiling 1e7 + n: schedule n
constexpr int32_t CMO_INDEX_DUMMY = 9999;      // no index: the coupon is the margin
constexpr int32_t CMO_INDEX_NONE = -1;
constexpr int32_t CMO_INDEX_SEVERAL = -2;      // a formula names several indexes
constexpr double CMO_NO_CEILING = 9999.0;
constexpr double CMO_NO_FLOOR = -9999.0;
constexpr int32_t CMO_NO_INDEX_LAG = -999;
constexpr double CMO_UNSET_AMOUNT = -1e20;     // an amount not set yet

// Shortfall kinds, in order: the kinds of a block's accumulated shortfalls and compounding and
// of the class SHORTFALL_PAYBACK and SHORTFALL_EARN_INT settings.
enum : int32_t {
  CMO_SHORTFALL_INTEREST_LOSS = 0,
  CMO_SHORTFALL_INTEREST = 1,
  CMO_SHORTFALL_PRINCIPAL_LOSS = 2,
  CMO_SHORTFALL_PRINCIPAL = 3,
  CMO_SHORTFALL_COUPONCAP = 4,
  CMO_SHORTFALL_NSINT_FULLPREPAY = 5,
  CMO_SHORTFALL_NSINT_PARTPREPAY = 6,
  CMO_SHORTFALL_NSINT_LOSS = 7,
  CMO_SHORTFALL_NSINT_SSRA = 8,
  CMO_SHORTFALL_NSINT = 9,
  CMO_SHORTFALL_ALLOCATION = 10,
  CMO_SHORTFALL_WDBALINT = 11,
  CMO_N_SHORTFALL_KINDS = 12,
};

// The index record of a coupon formula as the function-argument parser fills it: the index it
// reads (-1 not yet known, -2 more than one) and the index's sub-name (an owned copy, released
// with the block).
struct cmo_coupon_formula {
  int32_t cf_indextype = -1;
  char *cf_subname = nullptr;
};

// One entry of a floater's cap/floor schedule.
struct capflr_entry {
  int32_t capflr_date = 0;      // yyyymmdd from which the entry applies; 0 undated
  uint8_t capflr_cap_prev = 0;  // the cap is a PREV form
  uint8_t capflr_floor_prev = 0; // the floor is a PREV form
  double capflr_cap = 0.0;      // cap in percent; for PREV the bound after MAX
  double capflr_cap_step = 0.0; // PREV cap: signed step over the previous coupon
  double capflr_floor = 0.0;    // floor in percent; for PREV the bound after MIN
  double capflr_floor_step = 0.0;
  double capflr_reset = 0.0;    // the optional RESET value (fourth number of a line)
};

// A stage: the clock and coupon terms a block applies from a date (or a condition) on. Every
// block embeds its base stage; NEXTSTAGE stages follow it through `stage_next`. The stage owns
// its name, sub-name, formula, WHEN condition, the expressions of its limits and its day-count
// and business-day records.
struct stage {
  stage *stage_next = nullptr;
  int32_t stage_start_date = 0; // first of the month of stage_date: in force from that month
  int32_t stage_date = 0;       // the date written after NEXTSTAGE
  char *stage_name = nullptr;   // quoted stage name
  exprp stage_when_expr = nullptr; // WHEN condition; NULL for a dated stage
  double stage_coupon = 0.0;    // coupon of the stage in force (run time)
  std::unique_ptr<daycount> stage_daycount;
  std::unique_ptr<businessday> stage_busday;
  uint8_t stage_freq = 0;          // months per pay period (FREQ)
  int32_t stage_anchor_per = 0;    // period from which the pay frequency counts
  int32_t stage_prev_pay_per = 0;  // last pay period of the previous stage's schedule
  int32_t stage_first_pay_per = 0; // first pay period of the stage; 0 not yet set up
  int32_t stage_anchor_date = 0;   // ANCHOR of a deal file
  int32_t stage_nextpay = 0;       // NEXT pay date
  uint8_t stage_payday = 0;        // day of month of payments
  int32_t stage_fixed_cpn = 0;     // 1: pays stage_fix_rate; 0: index or formula
  double stage_fix_rate = 0.0;     // COUPON_FIX
  int32_t stage_index = CMO_INDEX_NONE;
  int32_t stage_ref_index = CMO_INDEX_NONE; // first index the coupon terms reference
  int32_t stage_ref_lag = CMO_INDEX_NONE;   // and its lag
  exprp stage_formula = nullptr;   // COUPON_FORMULA
  char *stage_index_subname = nullptr;
  double stage_multiplier = 0.0;   // A of Ax+B
  exprdbl stage_margin;            // B of Ax+B
  exprdbl stage_ceiling;           // 9999 none
  exprdbl stage_floor;             // -9999 no limit
  double stage_index_ceiling = 0.0;
  double stage_index_floor = 0.0;
  uint8_t stage_inserted = 0;      // inserted by date (a generated forecast stage)
  uint8_t stage_triggered = 0;     // nonzero: the stage is in force by trigger or history
  uint8_t stage_fired = 0;
  uint8_t stage_fired_saved = 0;
  // Which stage keywords appeared in the stage, in keyword-code order; stage_mult_given is 2
  // when the multiplier was defaulted.
  uint8_t stage_nextstage_given = 0;
  uint8_t stage_daycount_given = 0;
  uint8_t stage_busday_given = 0;
  uint8_t stage_freq_given = 0;
  uint8_t stage_formula_given = 0;
  uint8_t stage_index_given = 0;
  uint8_t stage_mult_given = 0;
  uint8_t stage_margin_given = 0;
  uint8_t stage_ceiling_given = 0;
  uint8_t stage_floor_given = 0;
  uint8_t stage_index_ceiling_given = 0;
  uint8_t stage_index_floor_given = 0;
  uint8_t stage_fix_given = 0;
  uint8_t stage_when_given = 0;
  uint8_t stage_anchor_given = 0;
  uint8_t stage_trigstages_given = 0;
  uint8_t stage_next_given = 0;
  uint8_t stage_continued_given = 0;
  stage *stage_template = nullptr; // a scenario stage: the stage whose firing produced it
};
using stagep = stage *;

// The reset-date record of FLOAT RESET OFFSET PAYDATE / ANCHOR_DATE.
struct cmo_reset_dates {
  int32_t kind = 0; // 1 OFFSET PAYDATE, 0 ANCHOR_DATE
  int32_t date = 0;
};

// One entry of a block's ORIGBAL_REDUCED_TO schedule, in pay-date order. The head entry carries
// the declared original balance one month before the first pay date with ratio 1.0; each later
// entry the balance the original balance is reduced to from its pay date on.
struct pbbr {
  pbbr *pbbr_next = nullptr;    // next entry (owned by the list)
  int32_t pbbr_date = 0;     // yyyymmdd, the ON date
  int32_t pbbr_effect_date = 0; // yyyymmdd, the EFFECT date; 0 none
  double pbbr_balance = 0.0;    // the reduced-to balance
  double pbbr_ratio = 1.0;      // balance over the block's declared original balance
  int32_t pbbr_timing = 0;      // 0 BEFORE_PMT, 1 AFTER_PMT
};
using pbbrp = pbbr *;

struct currency_rec;
// INTRINSIC_BALANCE_RATIO of a block: a constant ratio applied to its balance, or the exchange
// rate between two currencies; the balance computation caches the ratio of the four moments it
// evaluates.
struct cmo_intrinsic_balratio {
  int32_t ibr_kind = 0; // 1 CONSTANT, 2 EXCHANGE_RATE
  double ibr_constant = 0.0;
  currency_rec *ibr_from_currency = nullptr; // environment records, not owned
  currency_rec *ibr_to_currency = nullptr;
  double ibr_ratios[4] = {};
};

// A block: the unit of a tranche that accrues interest and is paid.
struct block : cmo_block_pay,       // the pay actions' period state: deal/items/block_pay_fields.h
               cmo_block_interest { // the interest state: deal/items/block_interest_fields.h
  block *blk_next = nullptr; // next block of the deal
  int32_t blk_no = 0;        // 1-based, in declaration order
  tranche *blk_trp = nullptr; // owning tranche
  int16_t blk_tr_pos = 0;     // position in the tranche's block list, 1-based

  // Balances and coupons.
  double blk_curbal = 0.0;
  double blk_accrual = 0.0;   // accrual of the period (FROM ACCRUAL OF reads it)
  double blk_int_paid = 0.0;  // interest paid this period
  double blk_prin_paid = 0.0; // principal paid this period
  double blk_from_accrual = 0.0; // what the block received FROM ACCRUAL this period
  // What the accrual pay actions book on the block in the period: the cash paid to it (an
  // accretion takes its amount away, a returned accrual gives it back), and the accrual rate
  // of the last period of a closing-schedule run.
  double blk_cash = 0.0;
  double blk_accrue_rate = 0.0;
  double blk_notional_bal = 0.0; // used when the current balance is below 0.0005
  double blk_curcpn = 0.0;
  double blk_first_coupon = CMO_UNSET_AMOUNT; // coupon of the first period computed
  double blk_prev_cpn = 0.0;   // reference coupons of PREV cap and floor limits
  double blk_prev_cpn2 = 0.0;
  // The coupons a run starts from (blk_curcpn and blk_prev_cpn): as the deal file gives them,
  // and as the latest update left them (kept when the update history reaches that update).
  double blk_start_cpn = 0.0;
  double blk_start_prev_cpn = 0.0;
  double blk_latest_cpn = 0.0;
  double blk_latest_prev_cpn = 0.0;
  double blk_accum_shortfall[CMO_N_SHORTFALL_KINDS] = {};
  // The accumulated shortfalls of the latest update, which a run from that update starts with.
  double blk_latest_shortfall[CMO_N_SHORTFALL_KINDS] = {};
  double blk_begbal = 0.0;       // balance at the start of the current period (saved at the end
                                 // of the previous one)
  double blk_wdbal = 0.0;        // outstanding writedown balance
  double blk_writedown = 0.0;    // accumulated writedown
  double blk_period_int = 0.0;   // interest of the period
  double blk_cpncap_short = 0.0; // coupon-cap shortfall of the period
  uint8_t blk_paid_down = 0;    // the block counts as paid down
  double blk_wdbalint_shortfall = 0.0; // its share of its class's carried WDBALINT shortfall
  double blk_cur_shortfall[CMO_N_SHORTFALL_KINDS] = {}; // shortfalls arisen in the current period
  double blk_cur_nsints[4] = {};  // current non-supported interest shortfalls, kinds 5..8
  uint8_t blk_has_cur_nsints = 0; // blk_cur_nsints holds the period's amounts
  double blk_nsis_open = 0.0;     // non-supported interest shortfalls still open this period
  uint8_t blk_nsint_keep = 0;     // the block keeps its NSINT shortfalls whatever its class pays back
  double blk_int_due = 0.0;       // interest owed and not yet paid in the current period
  double blk_princ_loss = 0.0;    // principal loss of the current period
  double blk_princshort_new = 0.0;   // principal shortfall from losses of the current period
  double blk_princshort_accum = 0.0; // accumulated principal-loss shortfall
  double blk_shortfall_repaid = 0.0; // interest shortfall repaid beyond the current part
  double blk_shortfall_int = 0.0; // interest the carried INTEREST shortfall earned this period
  uint8_t blk_alloc_flags = 0; // shifting interest: 1 YM or penalty allocated, 4 interest allocated
  uint8_t blk_alloc_level = 0; // raised to 3 by an interest allocation
  double blk_origbal = 0.0;
  double blk_origcpn = 0.0;    // coupon given with AT; 0 when the coupon is calculated
  double blk_init_cpn = 0.0;   // coupon of the first period as declared
  double blk_factor = 1.0;
  double blk_cdi_factor = 1.0; // factor stated while the deal file is read
  double blk_factor_kw = 1.0;  // factor of the FACTOR keyword
  double blk_upd_factor = 1.0; // second factor field, set with blk_factor
  double blk_latest_bal = 0.0;    // balance at the latest update (the run's start value)
  double blk_latest_factor = 1.0; // factor at the latest update
  double blk_intshort_cap = 0.0;
  capflr_entry *blk_capflr = nullptr; // cap/floor schedule of a floater (owned vector)
  int32_t blk_n_capflr = 0;
  uint8_t blk_uses_prev_cpn = 0; // the coupon depends on the previous coupon
  int8_t blk_nonpay_balred = 0;  // 0 default, 1 accrue, 2 pay
  double blk_known_coupon = 0.0; // the coupon as known at its reset

  // Stages.
  stage blk_base_stage;                   // terms declared with the block itself
  stage *blk_cur_stage = &blk_base_stage; // stage in force now
  double *blk_cur_cpn = &blk_base_stage.stage_coupon; // coupon of the current stage
  businessday *blk_cur_busday = nullptr;  // business-day record of the current stage
  stage *blk_hist_stages = nullptr;       // history stages from update files (owned list)
  uint8_t blk_cur_freq = 1;    // months per pay period of the current stage
  uint8_t blk_var_freq = 0;    // the pay frequency varies
  uint8_t blk_pay_at_payrule_dates = 0;

  // Clock.
  int32_t blk_pay_lag_months = 0; // months per period plus the whole months of the delay
  int32_t blk_delay = -1;      // payment delay in days; -1 not given
  std::unique_ptr<businessday> blk_accrual_busday; // convention after DELAY n
  businessday *blk_accrual_busday_cur = nullptr; // working reference to the same record
  uint8_t blk_accrual_busday_given = 0;
  uint8_t blk_roll_from_assets = 0; // DELAY ROLL_FROM_ASSETS
  int32_t blk_dated_date = 0;
  int32_t blk_settle_date = 0;
  int32_t blk_creation_date = 0;
  int32_t blk_cdu_next_paydate = 0;
  int32_t blk_last_intpay_date = 0;
  // What the latest update file's BLOCK record reported for the block.
  double blk_accrete_rate = 0.0;        // ACCRETING rate
  double blk_accum_int_on_balred = 0.0; // accumulated interest on balance reduction
  double blk_auw = 0.0;                 // AUW amount (0 reported is 1e-20)
  // What a SAMEAS rule takes over from the child tranche's period record: the current
  // unrealized writedown and its reported change, the mark that a rule paid the block, and the
  // date its principal was first paid (99999999 until then).
  double blk_auw_cur = 0.0;
  double blk_auw_change_rep = 0.0;
  uint8_t blk_paid_by_rule = 0;
  int32_t blk_princ_start_date = 99999999;
  double blk_cdu_coupon = 0.0;          // COUPON (0 reported is 1e-20)
  double blk_cdu_couponcap_rate = 0.0;  // COUPONCAPRATE
  int32_t blk_cdu_idx_date = 0;         // date of the index behind blk_cdu_coupon
  uint8_t blk_cdu_stage_seen = 0;       // STAGE_INFO met: 1 in the latest update, 2 in an older
  int8_t blk_intbal_delay = 0; // periods by which the interest balance lags
  uint8_t blk_daycount_method = 0;
  int32_t blk_reset_freq = 0;  // months between coupon resets
  int32_t blk_reset_offset = 0; // FLOAT RESET OFFSET n
  cmo_reset_dates *blk_reset_dates = nullptr; // owned
  exprp blk_intpay_when_expr = nullptr; // INTPAY_WHEN condition
  double blk_intpay_when_val = 0.0;     // its value in the current period

  // Coupon and index terms.
  int8_t blk_float = 0;   // 0 fixed, 1 floats, 2 floats with reset dates, 100+n FLOAT PAIR n
  uint8_t blk_calc_cpn = 0;     // the initial coupon is calculated (no AT rate)
  int32_t blk_index = CMO_INDEX_NONE; // primary coupon index
  int32_t blk_index_lag = CMO_NO_INDEX_LAG;
  int32_t *blk_index_deps = nullptr;  // indexes the coupon depends on, each once (owned)
  int32_t blk_nindex_deps = 0;
  exprp blk_cpncap_expr = nullptr;      // COUPONCAP formula
  std::unique_ptr<daycount> blk_cpncap_daycount;
  int8_t blk_cpncap_busday = -1;        // business-day method of the coupon cap; -1 not given
  uint8_t blk_cpncap_amount = 0;
  exprp blk_intshort_cap_expr = nullptr;
  uint8_t blk_sfc_mode[CMO_N_SHORTFALL_KINDS] = {}; // 0 RATE, 1 AMT, 2 RESULT
  exprp blk_sfc_expr[CMO_N_SHORTFALL_KINDS] = {};
  uint8_t blk_eval_cpn_with_cf = 0;
  int32_t *coupon_ref_blocks = nullptr; // blocks its coupon formula references, each once
  int32_t n_coupon_ref_blocks = 0;
  cmo_coupon_formula blk_coupon_formula; // the block's own coupon formula record

  // Notional, balance formulas and the paid-down test.
  exprp blk_notional_begin = nullptr;
  exprp blk_notional_end = nullptr;
  exprp blk_paid_down_when_expr = nullptr; // linked copy of the tranche's PAID_DOWN_WHEN
  exprp blk_cdu_startbal_expr = nullptr;
  uint8_t blk_cdu_startbal_override = 0;
  uint8_t blk_notional = 0;         // notional kind: 0 not, 1 DEAL .. 6 SCHEDULE, 7 + g GROUP g
  uint8_t blk_cpnbal_notional = 0;  // notional kind of NOTIONAL COUPON_BAL
  int32_t blk_notional_group = 0;
  int32_t blk_notional_sched = 0;
  uint8_t blk_notional_sched_begin = 0; // NOTIONAL WITH SCHEDULE BEGIN
  int32_t *blk_notional_list = nullptr; // tranche or block numbers, ended by -1 (owned)
  double blk_notional_frac = 1.0;
  double blk_accr_bal = 0.0; // the notional balance last computed (cm_notional_blkbal2)

  // ORIGBAL_REDUCED_TO: the schedule (owned list, released by cm_free_pbbr_list) and the entries
  // of it that the update dates have put in force (references into the list).
  pbbrp blk_pbbr_list = nullptr;
  pbbrp b_pbbr_cdu = nullptr;      // in force at the deal pay date of the update date applied
  pbbrp b_pbbr_cdu_prev = nullptr; // in force one month before that pay date
  pbbrp b_pbbr_applied = nullptr;  // the entry whose balance became the original balance
  cmo_intrinsic_balratio *blk_intrinsic_balratio = nullptr; // owned; NULL none

  // Marks.
  uint16_t blk_flags = 0;   // bits 0, 1 excluded from credit support; bit 7 created after settle
  uint8_t blk_pseudo = 0;   // block of a pseudo tranche
  uint8_t blk_referenced = 0;
  uint8_t blk_collection = 0;
  uint8_t blk_collat_pseudo = 0; // the collateral pseudo-tranche block of a group
  uint8_t blk_declared = 0; // copy of the tranche's declared mark
  uint8_t blk_fungible = 0;
  uint8_t blk_nonfungible = 0;
  uint8_t blk_wac_io = 0;
  uint8_t blk_no_support_cpn = 0;
  uint8_t blk_no_support_bal = 0;
  uint8_t blk_wl_marks[6] = {};
  uint8_t blk_supplemental = 0;
  int8_t blk_tr_kind = 0;   // copy of the tranche's t_kind (9 = EXCHANGE)
  uint8_t blk_no_build_tranche = 0;
  uint8_t blk_incdec_rule = 0;      // an INCREMENT or DECREMENT payment rule changes the block
  uint8_t blk_int_change_level = 0; // how its interest is changed: 2 by such a rule
  uint8_t blk_outside_of_deal = 0;
  uint8_t blk_no_cleanup = 0;
  int8_t blk_xrs_strip = 0; // copy of the tranche's XRS strip mark
  uint8_t blk_is_xrs = 0;   // copy of the tranche's XRS mark (its type names XRS)
  uint8_t blk_may_resurrect = 0;
  uint8_t blk_no_writedown = 0; // its writedown is left to the rules of a credit deal
  // Marks of the payment-rule checks.
  uint8_t blk_princ_paid_by_rules = 0;  // some rule pays the block's principal
  int32_t blk_princpmt_date = 0;        // date of the first principal payment; 0 when no WHEN
                                        // DATE PRINCPMT rule asks, 99999999 before it
  uint8_t blk_rule_paid_int = 0; // rule-paid interest level: 1 PREPAYPENALTY, 2 INTEREST or
                                 // MORE_INTEREST rules, 3 never paid down with a balance
  uint8_t blk_pd_writeup = 0;    // a WRITEUP rule with INCLUDING_PAIDDOWN writes it up
  uint8_t blk_rule_arg = 0;      // a payment-rule argument names the block explicitly
  uint8_t blk_rule_accrual = 0;  // rule-accrual mark: an ACCRUE rule (not CLASS) accretes the
                                 // block's interest, so the block (and its tranche) accrues
  // Set by the links after the last record: the sums of the principal and interest shares
  // that tranches take from the block, and its paydown tolerance amount.
  float blk_prin_alloc = 0.0f;
  float blk_int_alloc = 0.0f;
  double blk_paydown_tol = 0.0;

  // Groups and classes.
  int16_t blk_groupno = 0;
  // Loss positions of a credit deal, counted from the most junior ground class of the class
  // tree: the class's position, and its position among classes with outstanding blocks.
  int16_t blk_loss_pos = 0;
  int16_t blk_loss_outstanding_pos = 0;
  int16_t blk_xrs_groupno = -999;
  int16_t blk_support_basis_group = 0; // SUPPORT_BASIS GROUP of the block's class
  xrs_band **blk_xrs_bands = nullptr; // the group bands the block's XRS keyword links (owned vector)
  int32_t blk_nxrs_bands = 0;
  cmo_class *blk_classp = nullptr; // the class that holds the block
  // Set by the class credit model.
  int16_t blk_support_groupno = 0; // support group, from the block's class
  int16_t blk_credit_basis_1 = 0;  // credit-basis group code, three copies set together:
  int16_t blk_credit_basis_2 = 0;  // 0 the source group's, -2 a SUPPORT_BASIS expression,
  int16_t blk_credit_basis_3 = 0;  // -3 OC-Y, -4 group loss
  uint8_t blk_cs_flags = 0;        // bit 1: the block's class lies under a RULES class
  uint8_t *blk_credit_enhanced = nullptr; // by credit number: 1 through its group, 2 named, 3
                                          // through its class (owned; parser/tranches/credit_marks.h)
  cmo_irr *blk_irrp = nullptr;

  // Set by the block clock set-up.
  int32_t b_first_paydate = 0;   // the block's first pay date
  uint8_t b_payday = 0;          // its day of month
  int32_t b_first_pay_per = 0;   // its period
  int32_t b_settle_paydate = 0;  // the block's pay date of the settlement period
  int32_t b_settle_per = 0;      // the settlement period (first period of its cash flows)
  int32_t b_days_to_next_pay = 0; // calendar days from settlement to b_settle_paydate
  int32_t b_accrual_days = 0;    // days of the accrual period that ends at b_settle_paydate
  int32_t b_days_accrued = 0;    // days of that period accrued at settlement

  // Balance at settlement (cm_calc_block_settle_bal), summed by cm_get_blkbal kind 2.
  double blk_settle_bal = 0.0;
  double blk_accr_int = 0.0; // interest accrued at settlement (cm_calc_block_accr_int)
  // Marks of the credit enhancements that cover or use the block (deal/items/credits.h).
  uint8_t blk_nsint_covered = 0;       // its NSINT shortfalls are covered
  int16_t blk_rounding_source = 0;     // block funding its ROUNDING cover, or 9890
  cmo_credit *blk_rounding_cred = nullptr; // on a funding block: the ROUNDING enhancement
  int32_t blk_maturity_cover = 0;      // 9999 when a maturity coverage covers it
  uint8_t blk_maturity_cover_bits = 0; // the coverages' maturity bits
  uint8_t blk_has_claim_bucket = 0;    // named by a claim bucket's FOR list
  uint8_t blk_special_pay = 0;         // bit value 2: an EXCESS_TO target
  uint8_t blk_special_pay_level = 0;
  int8_t blk_fund_paywhat = 0;         // pay-what code + 1 of the enhancement it funds
  // Blocks of hedges (deal/items/hedges.h): 12 a leg's block, 13 a hedge's balance block.
  int8_t blk_pseudo_kind = 0;
  uint8_t blk_tranche_linked = 0;      // belongs to the tranche built for it
  // Scenario stages: the stage list of each scenario slot (not owned here); empty when the block
  // has none. Grown with the deal's scenario slots; new slots are NULL.
  std::vector<stage *> b_scen_stages;
  // What the history set-up leaves for the interest rewrite and the unrealized writedowns; the
  // runs leave them.
  double blk_lagged_bal = 0.0;     // balance one factor lag back
  double blk_auw_grp_latest = 0.0; // group-directed unrealized writedown as of the latest update
                                   // (the block's own is blk_auw)
  // How many INTEREST or MORE_INTEREST rules name the block among their arguments (the rule
  // checks count them, stopping at 255): more than one means a rule pays it more interest.
  uint8_t blk_explicit_int_rules = 0;
  // Factor basis: from 5e-5 on (or when not a number) the block's balances are this basis times
  // its factors (current blk_factor, original blk_cdi_factor) for the tranche balance
  // requests. No deal or update record sets it yet, so the balance fields serve.
  double blk_factor_basis = 0.0;
};
using blkp = block *;

// One block link of a tranche: the block (by number, and by record once known), whether it
// counts negated in a class pseudo tranche, and the tranche's shares of its principal and
// interest (1.0 the whole).
struct trblk {
  trblk *next = nullptr;
  int32_t blk_no = 0;
  blkp blk = nullptr; // may be NULL: the block is then looked up by number
  int32_t negated = 0;
  double prin_share = 1.0;
  double int_share = 1.0;
};

// One component of a COMBO pseudo tranche: the tranche it takes and its shares of the
// tranche's principal and interest (1.0 the whole).
struct cmo_combo_comp {
  cmo_combo_comp *next = nullptr;
  struct tranche *comp_trp = nullptr; // a deal tranche, not owned
  double prin_share = 1.0;
  double int_share = 1.0;
};

// Tranche kinds (t_kind).
enum : int8_t {
  CMO_TK_ORDINARY = 0,
  CMO_TK_PSEUDO = 1,
  CMO_TK_CLASS = 3,
  CMO_TK_COLLATERAL = 4,
  CMO_TK_SYMVAR = 8,
  CMO_TK_EXCHANGE = 9,
  CMO_TK_EXPENSE = 10,
  CMO_TK_IRR = 11,
  // Pseudo tranches of the other items: credit enhancements are 5 + their kind (5 reserve fund,
  // 6 letter of credit, 7 financial guaranty); hedge legs, hedges, XRS band and WACIO groups;
  // the views of the whole collateral (the plain view is CMO_TK_COLLATERAL).
  CMO_TK_CREDIT = 5,
  CMO_TK_HEDGE_LEG = 12,
  CMO_TK_HEDGE = 13,
  CMO_TK_XRS_GROUP = 14,
};
enum : int32_t {
  CMO_TK_COLLAT_NET = 100,
  CMO_TK_COLLAT_GROSS = 101,
  CMO_TK_COLLAT_SERV = 102,
  CMO_TK_COLLAT_PO = 103,
  CMO_TK_COLLAT_IO = 104,
};

// Slots of a tranche's caller-set identifiers (t_pending_ids), by attribute number 0 to 5.
constexpr int32_t CMO_N_PENDING_TR_IDS = 6;

// A tranche: a bond class of the deal, or a pseudo tranche standing for another item. Tranche 0
// is the residual, the head of the deal's list.
struct tranche : cmo_tranche_post { // the posting's period state: deal/items/block_pay_fields.h
  double t_bal = 0.0;
  tranche *t_next = nullptr;  // next tranche of the deal list
  tranche *t_rnext = nullptr; // next tranche of the ring (cm_make_rtranches)
  int8_t t_notional_type = 99;
  int8_t t_kind = CMO_TK_ORDINARY;
  uint8_t t_no_clamp = 0;     // NO_CLAMP
  int8_t t_modeling = 0;
  uint8_t t_pass_thru = 0;
  // Derived from the blocks after the last record: some block is OUTSIDE_OF_DEAL; no link
  // gives a principal share above 1e-5.
  uint8_t t_outside_of_deal = 0;
  uint8_t t_no_principal = 0;
  uint8_t t_declared = 0;     // 1 declared by a TRANCHE record; 0 pseudo; 'c' ahead by DEFINE
  int8_t t_xrs_strip = 0;     // -1 an XRS_ type naming PO, -2 one naming IO (whole-loan deals)
  uint8_t t_is_xrs = 0;       // the type names XRS: an XRS tranche
  // Whole-loan class markers of the type string, in this order (copied into each block's
  // blk_wl_marks): SPR, SEN, MEZ, JUN, MEZ-or-JUN, NPR/RES/the residual.
  uint8_t t_wl_spread = 0;
  uint8_t t_wl_senior = 0;
  uint8_t t_wl_mezz = 0;
  uint8_t t_wl_junior = 0;
  uint8_t t_wl_subord = 0;
  uint8_t t_wl_nonpart = 0;
  int8_t t_collar_speed_type = 13; // prepayment unit of the alternative collar bands (PSA)
  uint8_t t_no_cusip_ok = 0;      // NO_CUSIP_OK
  struct cmo_pnote *t_pnote = nullptr; // the promissory note tied to it by ASSOC_TR (a reference)
  int32_t t_pnote_group = 0;      // number + 1 of the note group whose associations list it
  // The collateral groups the tranche is associated with, each once in order of first
  // appearance (parser/validation/tranche_assoc_groups.h); built after parse in a deal with
  // INDEPENDENT groups.
  std::vector<int16_t> t_assoc_groupnos;
  uint8_t t_paid_sameas = 0;      // a PAY SAMEAS rule pays it as a tranche of another deal
  uint8_t t_no_int_rewrite = 0;   // NO_INT_REWRITE
  uint8_t t_wac_io = 0;           // the type contains "WAC_IO"
  uint8_t t_component = 0;        // COMPONENT
  int8_t t_no_writedown = 0;      // 2: NO_WRITEDOWN
  uint8_t t_type_marks = 0;       // bits: 1 OC type, 2 penalty type, 4 NIM type
  uint16_t t_cs_flags = 0;        // bits 0, 1 excluded from credit support; bit 7 from the blocks
  // Price/yield basis: kind 0 none yet, 1 PRINC_BAL, 2 NOTIONAL_BAL, 5 FORMULA; source 3
  // GROUP_BAL, 4 TRANCHE_BAL, 5 FORMULA; the group or tranche it refers to; the formula (owned).
  int8_t t_py_basis_kind = 0;
  int8_t t_py_basis_source = 0;
  int16_t t_py_basis_ref = 0;
  uint8_t t_orig_py_bal_set = 0;
  double t_orig_py_bal = 0.0;
  double t_py_basis = 0.0;
  exprp t_py_formula = nullptr;
  exprp t_paid_down_when = nullptr; // own (owned), or the deal's default formula (not owned)
  double t_paydown_tolerance = 0.0; // PAYDOWN_TOLERANCE
  double t_balance_keyword = 0.0;   // BALANCE
  double t_cab_basis = 0.0;         // CAB_BASIS; -1.0 a CAB type still waiting for it
  double t_stat_a = 0.0;
  double t_stat_b = 0.0;
  double t_alt_factor = 0.0;
  // Values reported by update files (interest paid, principal paid, writedown, interest
  // shortfall, coupon-cap shortfall); 8888888.0 not reported.
  double t_reported[5] = {};
  double t_pmt_date = 0.0;          // explicit payment date reported, yyyymmdd; 0.0 none
  double t_collars[4] = {};         // collar bands; 8888888.0 not given
  // Distribution items reported by update files, by item number; entry 22 is the price/yield
  // basis balance. The version of the section that filled them (1 when none was given), and
  // whether any distribution record was read for the tranche.
  double t_dist[26] = {};
  uint8_t t_dist_version = 0;
  uint8_t t_has_dist = 0;
  int32_t t_symvar_bucket = 0;      // symbol-variable slot of a SYMVAR tranche; -1 none
  int32_t t_dm_index = 0;           // SUGGESTED_DISC_MARGIN_INDEX; -1 none
  char t_agent[21] = {};            // AGENT
  char t_cusip[10] = {};            // the identifier record's nine-character identifier
  uint8_t t_musip_done = 0;         // 1 once t_cusip holds the internal M-suffixed form
  int32_t t_factor_date = 0;        // date of the identifier record, yyyymmdd; 0 none
  int16_t t_trno = 0;         // tranche number
  int16_t t_nblocks = 0;
  int16_t t_loss_pos = 0;             // the most junior loss position of its blocks
  int16_t t_loss_outstanding_pos = 0; // and of their outstanding positions
  int32_t t_delay = 0;        // payment delay in days
  int32_t t_legal_maturity = 0; // yyyymmdd; 0 none
  double t_origbal = 0.0;
  double t_coupon = 0.0;
  int32_t t_class_no = 0;     // a class pseudo tranche (kind 3): the class it stands for
  trblk *t_blocks = nullptr;  // block links (owned)
  cmo_combo_comp *t_combo_comps = nullptr; // a COMBO pseudo tranche's components (owned list)
  int8_t t_kind2 = 0;         // second kind byte of a pseudo tranche (4 for a COMBO)
  char *t_type = nullptr;     // owned
  char *t_full_name = nullptr; // owned
  cmo_itemname t_name;
  double t_ref_bal = 0.0;     // reference balance of factor-form schedules
  int8_t t_pbbr_kind = 0;     // ORIGBAL_REDUCED_TO: 0 none, 1 one shared schedule, 2 differing
  pbbrp t_pbbr_list = nullptr; // the shared schedule at tranche level, built on request (owned)
  cmo_expense *t_expp = nullptr; // the expense an expense pseudo tranche stands for
  // The items the other pseudo tranches stand for (not owned), the update file's balance, the
  // second coupon slot of an IRR pseudo tranche and the factor of current over original balance.
  cmo_credit *t_credp = nullptr;
  cmo_irr *t_irrp = nullptr;
  hedge *t_hedgep = nullptr;
  hleg *t_hedge_legp = nullptr;
  double t_bal_cdu = 0.0;
  double t_coupon2 = 0.0;
  tax_tranche *tr_taxinfo = nullptr; // the tranche's tax information (owned); none without
  double t_factor = 0.0;
  currency_rec *t_currency = nullptr; // CURRENCY: the environment's record, not owned
  uint8_t t_has_pmt_date = 0;    // an update file gave the expense's PAYMENT_DATE (t_pmt_date)
  // Set by the tranche identifier records (deal/items/tranche_id_records.h); the pointers own.
  double t_rep_coupon = 0.0;        // reported coupon of TRANCHE FACTOR
  double t_rep_balance = 0.0;       // reported balance of TRANCHE FACTOR ($ or AMT)
  char **t_alt_cusips = nullptr;    // ALT_CUSIP, ISIN, CINS and CSI identifiers, each once
  int32_t t_nalt_cusips = 0;
  char **t_isins = nullptr;
  int32_t t_nisins = 0;
  char **t_cinss = nullptr;
  int32_t t_ncinss = 0;
  char **t_csis = nullptr;
  int32_t t_ncsis = 0;
  char t_used_cusip[10] = {};       // USED
  // Identifiers a caller set (OCMOADDLINFO_SET_TR_INFO), kept until the alternate-identifier
  // request applies them: six slots by attribute number (1 CUSIP, 2 ISIN, 3 Bloomberg
  // identifier, 4 ticker; 0 and 5 stay empty; CMO_N_PENDING_TR_IDS), allocated on first use.
  // Slots and texts are owned.
  char **t_pending_ids = nullptr;
  // A mark and a value that requests 122 (entry 2) and 217 (attribute 4) hand to the caller
  // unchanged; no deal record sets them, so both stay 0.
  uint8_t t_info_mark = 0;
  double t_info_value = 0.0;
  char *t_comment = nullptr;        // COMMENT
  // Ratings by agency index: the deal file's, the update file's and those AT_PAYDATE; the update
  // file's dates. Every vector present has t_nrating_slots entries.
  char **t_cdi_ratings = nullptr;
  char **t_cdu_ratings = nullptr;
  char **t_paydate_ratings = nullptr;
  int32_t *t_cdu_rating_dates = nullptr;
  int32_t t_nrating_slots = 0;
  cmo_rating_watch *t_rating_watches = nullptr;
  cmo_cs_record *t_cs_records[6] = {}; // three ordinary, three for crossed blocks
  uint8_t t_cs_block_flags = 0;     // OR of the credit-bearing blocks' blk_cs_flags
  int16_t t_cs_src_trancheno = 0;   // the tranche whose credit-support settings it takes; 0 none
  uint8_t *t_credit_enhanced = nullptr; // by credit number: 4 named directly (owned)
  char *t_csi_dealname = nullptr;   // CORRESPONDING_SERIES_ISSUANCE_TRANCHE deal
  // CREDIT_SUPPORT_FROM_CHILD_DEAL: the child-deal reference (the deal's record, not owned), the
  // child's tranche name (owned) and NO_CHECK.
  cmo_dealref *t_cs_childref = nullptr;
  char *t_cs_childref_trname = nullptr;
  uint8_t t_cs_child_no_check = 0;
  cmo_itemname t_csi_trname;        // and tranche
  cmo_hist_reported *t_hist_vreported = nullptr; // reported history by period
  int32_t t_nhist_vreported = 0;
  cmo_cdu_shadow *t_cdu_shadows[2] = {}; // shadow copies of its update-file values (owned)
  // Per history entry (clock.hist_cdu_dates, then the latest update): the balance, notional
  // balance and price/yield balance saved at that update, and whether the update carried a
  // distribution for the tranche.
  double *t_hist_bals = nullptr;     // 3 per entry (owned)
  uint8_t *t_hist_dist = nullptr;    // 1 per entry (owned)
  int32_t t_nhist_entries = 0;
  // Per history entry as above, the tranche's period record saved with it: CMO_DSKIO_NFLDS
  // fields an entry (field 85 the tax present value at that update); empty until saved.
  std::vector<double> t_hist_recs;

  // Indexes its cash flows depend on (deal/items/tranche_index_deps.h).
  int32_t *t_idx_deps = nullptr; // each index once, in the order met (owned)
  int32_t t_nidx_deps = 0;
  char t_idx_subname[30] = {};   // the sub-series of its one dependency; empty with several
  cmo_tolerance *t_writedown_0loss_tol = nullptr; // TOLERANCE TRANCHE_WRITEDOWN_0LOSS (owned)
  // MISCVARS PY_BASIS: the update file's price/yield basis and the previous one (the basis in
  // force is t_py_basis).
  double t_py_basis_cdu = 0.0;
  double t_py_basis_prev = 0.0;
  // Credit enhancements and hedges (deal/items/credits.h, hedges.h).
  uint8_t t_funds_credit = 0;       // its one notional block funds a credit enhancement
  struct hedge *t_hedge = nullptr;  // OPTIMAL_INTPMT leg that follows the tranche: its hedge
  struct hleg *t_hedge_leg = nullptr; // and the leg; on a hedge's tranche, the leg it is built for
  double t_reported_paid_amt = 0.0; // REPORTED_PAID_AMT of a leg's tranche
  // Refinancing labels (DEFINE EXCHANGE ... REFI): per refinancing date, the side the tranche
  // stood on (0 left, 1 right, 2 both); and the share of it refinanced into itself (0 unset).
  std::vector<int32_t> t_refi_dates;
  std::vector<int16_t> t_refi_sides;
  double t_refi_share = 0.0;

  // Settlement clock, set by the tranche settlement set-up.
  int16_t t_settle_per = 0;       // first period of its cash flows
  int16_t t_days_to_next_pay = 0; // days from settlement to its next payment
  int32_t t_accrual_days = 0;     // days in its accrual period
  int16_t t_days_accrued = 0;     // days accrued at settlement
  int32_t t_n_cf_pers = 0;        // cash-flow periods
  int32_t t_last_cf_per = 0;      // its last cash-flow period
  int32_t t_maturity_pers = 0;    // periods to its legal maturity (t_n_cf_pers without one)
  // Settlement information, computed when the update files are read (clock/settlement_info.h).
  double t_settle_factor = 0.0;   // balance at settlement over the balance at issue
  double t_settle_coupon = 0.0;   // coupon at settlement
  uint8_t t_has_cpcap = 0;        // the tranche has a coupon cap
  // Set by the tranche checks after parse (parser/validation/orig_balances.h).
  uint8_t t_rule_paid_int = 0;    // some block has a rule-paid interest level
  uint8_t t_rule_arg = 0;         // some block is named by a payment-rule argument
  uint8_t t_optredeem_mark = 0;   // the highest optional-redemption mark of its blocks' groups
  int8_t t_pd_with_bal = 0;       // paid-down-with-balance state, 0 to 3
  int8_t t_pd_with_bal2 = 0;      // the same state with paid down by structure counted as not
  int32_t t_pdwhen_per = 0;       // period its PAID_DOWN_WHEN became true; kept per scenario
  uint16_t t_entitled_per = 0;    // period it became entitled; kept per scenario
  // The posting's terms, which the deal's set-up and links fill and the runs leave.
  uint8_t t_first_int_rewrite = 0; // the first period rewrites the interest of the period before
  // A SAMEAS tranche's copy of its source's period record (108 fields), which replaces the
  // computed record when written; empty while the tranche has none.
  std::vector<double> t_sameas_rec;
  int8_t t_level = 0; // level the tranche raises its pool's group to when it backs a parent
  // The tranche whose writedowns this tranche takes (0 none), the child deal that holds it (NULL
  // this deal), and nonzero to scale them by the two tranches' start balances.
  int32_t t_ref_trno = 0;
  cmo *t_ref_child = nullptr;
  int32_t t_ref_scale = 0;
  uint8_t backs_parent = 0; // the tranche backs a pool of a parent deal (counted once)
};
using trp = tranche *;

// The deal fields of the block and tranche declarations (the deal record's `blocks` member).
struct cmo_block_fields {
  int32_t cmo_cdu_blocks_read = 0; // 0 in the deal file; 1 as an update file starts, +1 a block
  uint8_t cmo_all_factors_one = 1; // until a block with a balance has a factor other than 1.0
  int32_t cmo_factor_blockno = 0;  // the last block that cleared cmo_all_factors_one
  int32_t cmo_first_block_paydate = 0; // earliest next pay date over the blocks; 0 unset
  int32_t cmo_first_idx_need_date = 0; // that date moved back by IDX_DEAL_OFFSET months
  int32_t cmo_max_pay_lag_months = 0;  // largest blk_pay_lag_months
  int32_t cmo_default_delay = 0;       // DELAY record: default of each tranche's delay
  int32_t cmo_max_float_delay = 0;     // largest delay of a floating block
  uint8_t cmo_has_nextstage = 0;
  uint8_t cmo_has_cpncap = 0;
  uint8_t has_anchor_blocks = 0;
  uint8_t cmo_needs_index_history = 0;
  uint8_t cmo_has_delayed_blocks = 0;
  uint8_t cmo_has_intpay_when = 0;
  uint8_t cmo_var_freq_blocks = 0;
  uint8_t cmo_roll_from_assets = 0;
  uint8_t cmo_roll_from_assets2 = 0;
  uint8_t cmo_pricing_mode = 0;
  uint8_t cmo_eval_cpn_with_cf = 0;
  char cmo_no_neg_mode = 0;         // 'S', 'I' or 'A'
  capflr_entry *cmo_capflr_none = nullptr; // shared empty schedule of keyword floaters (owned)
  // The balance, notional and flag keywords.
  uint8_t cmo_has_deal_notional = 0;       // a block is NOTIONAL WITH DEAL (or plain NOTIONAL)
  uint8_t cmo_surplus_at_deal_paydown = 0; // SURPLUS AT_DEAL_PAYDOWN
  uint8_t cmo_has_cdu_startbal = 0;        // a block has CDU_STARTBAL
  int8_t cmo_resurrect_by_rpl = 0;         // 1 DEFINE RPL_METHOD; 2 MAY_RESURRECT_BY_RPL
  // The links after the last record.
  uint8_t cmo_py_formula_used = 0;       // some price/yield formula exists
  uint8_t cmo_py_notional_used = 0;      // some tranche has the basis NOTIONAL_BAL
  uint8_t cmo_no_paying_tranche = 0;     // no declared tranche is paid principal (see links)
  uint8_t cmo_only_outside_tranches = 0; // every paying tranche is wholly OUTSIDE_OF_DEAL
  int32_t cmo_months_per_period = 0;
  // The tranche declarations.
  uint8_t cmo_tranche_seen = 0;      // a TRANCHE record has been parsed
  uint8_t cmo_residual_declared = 0; // a TRANCHE record declared the residual "R"
  uint8_t cmo_xrs_flags = 0;         // bit 0 XRS_ tranche; bit 1 a block marked its group XRS
  uint8_t cmo_has_pass_thru = 0;
  uint8_t cmo_has_exchange = 0;
  uint8_t cmo_notional_eval = 0;     // bit 0 while notional bases of new blocks are computed
  int32_t cmo_no_writedown = 0;      // bit 0: a tranche has NO_WRITEDOWN
  uint8_t cmo_t_no_wd_changed = 0;   // pending: tranche no-write-down marks changed
  uint8_t cmo_blk_no_wd_changed = 0; // pending: block no-write-down marks changed
  int32_t cmo_n_senior_blocks = 0;   // whole-loan SEN blocks
  int32_t cmo_n_subord_blocks = 0;   // whole-loan MEZ and JUN blocks
  int32_t cmo_surplus_blkno = 0;     // the SURPLUS block; 0 none
  int32_t cmo_surplus_trno = 0;      // its tranche
  exprp cmo_default_paid_down_when = nullptr; // the deal's default PAID_DOWN_WHEN (owned)
  uint8_t cmo_writeup_incl_paiddown = 0; // 1 set by the RPL method, 2 by a WRITEUP rule with
                                         // INCLUDING_PAIDDOWN
  // The tranche identifier records.
  uint8_t cmo_has_ratings = 0;        // the deal file gave RATING or NO_RATING
  int32_t *cmo_used_agencies = nullptr; // agency indexes of current ratings, each once (owned)
  int32_t cmo_n_used_agencies = 0;
  uint8_t cmo_has_cs_from_child = 0;  // CREDIT_SUPPORT_FROM_CHILD_DEAL
  int32_t cmo_cdu_modified_date = 0;  // modification date of the update file's control record
  // Tranche numbers in display order (owned; capacity grows by 30 entries).
  int32_t *cmo_vtranches_display_order = nullptr;
  int32_t ntranches_display_order = 0;
  int32_t cmo_display_order_capacity = 0;
  // The parse context of a coupon formula, published to the expression front end (the block is
  // the fourth word, items.cmo_pars_blkp).
  const char *cmo_idx_subseries = nullptr; // index sub-series in force ("RDELAY", "0DELAY")
  const char *cmo_pars_trname = nullptr;   // tranche name in force
  stagep cmo_pars_stagep = nullptr;
};
