// The deal clock's records: the clock segments (`deal_clock_info`, the primary one inside the
// deal record, later ones linked behind it), the collateral clock record, and the clock and
// update-date fields that the deal record carries in its `clock` member.
//
// How the clock counts. A period is `clock_months` months long (1 for every deal that does not
// say otherwise): period 1 is the period of the anchor date `curper_anchor_date`, and period p
// pays in the month that lies (p - 1) x clock_months months after the anchor's. A segment's FREQ
// counts periods between pay-rule (distribution) periods, so a monthly clock with FREQ 3 runs the
// payment rules quarterly. The current period `curper` and its date `curdate` are fields of the
// deal record itself.
//
// Update (CDU) dates are the first of the update file's month (yyyymm01); an update file's name
// carries the month as yymm (see update_files.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deal/items/blocks.h"
#include "util/business_days.h"

// Clock-information kinds of the deal record.
enum : uint8_t {
  CMO_CLOCK_INFO_UNSET = 0,
  CMO_CLOCK_INFO_PRIMARY = 1, // DEAL_CLOCK_INFO
  CMO_CLOCK_INFO_NAMED = 2,   // a named DEAL_CLOCK_INFO
  CMO_CLOCK_INFO_DEFAULT = 3, // made by the clock set-up
};

// The index-file reader and index-value services (clock/index_setup.h).
struct cmo_index_services;
// An index period that is derived from the need date.
constexpr int32_t CMO_IDX_CURPER_DERIVE = -999;

// A stored period offset that is not set.
constexpr int32_t CMO_UNSET_CURPER_OFFSET = -1200;

// The date that stands for "every period" in the pay-every-period and paid-down dates.
constexpr int32_t CMO_ALL_PERIODS_DATE = 99999999;

// One clock segment: the clock rules in force from its start period on.
struct deal_clock_info {
  std::unique_ptr<deal_clock_info> dci_next; // the next segment, in start-period order
  std::string dci_name;             // the name of a named segment; empty in the primary
  int32_t dci_start_per = 0;        // first period of the segment; 0 in the primary: period 1
  int32_t dci_first_payrule_per = 0; // first pay-rule period; 0: the deal's first pay period
  int32_t dci_freq = 1;             // FREQ: periods between pay-rule periods (at least 1)
  // Explicit pay-rule periods; when given they replace the first-period-and-FREQ schedule.
  std::vector<int32_t> dci_payrule_pers;
  uint8_t dci_paydd = 0;            // pay day of month of the segment; 0: the deal's pay day
  int32_t dci_cdu_deal_offset = 0;  // CDU_DEAL_OFFSET: months from the CDU month to the pay month
  int32_t dci_idx_deal_offset = 1;  // IDX_DEAL_OFFSET: index months before the pay month, + 1
  int32_t dci_collat_determination_day = 0; // COLLAT_DETERMINATION_DAY; 0 none
  uint8_t dci_collat_determination_day_given = 0;
  int32_t dci_determ_months = 0;    // months the determination date lies before the pay month
  businessday dci_determ_busday;    // adjustment rule of determination dates (NONE by default)
  // DEAL_FIRSTPAY_DATE business day of the primary segment: deal pay dates are adjusted by it
  // when its method (`convention`) is above NONE.
  businessday dci_firstpay_busday;
};

// The collateral clock: the collateral's first pay date and the deal period of its update date.
struct coll_clock_info {
  int32_t cci_first_paydate = 0; // 0: the collateral pays in the deal's pay months
  int32_t cci_first_per = 0;     // set by the collateral clock set-up
};

// The balance totals of the deal by basis (clock/tranche_balances.h), in basis order: issue,
// base update, latest update, current, originals of the blocks issued by now.
constexpr int32_t CMO_N_BAL_BASES = 5;
struct cmo_bal_totals {
  double total[CMO_N_BAL_BASES] = {};         // the deal balance of the basis
  double unsupported[CMO_N_BAL_BASES] = {};   // its part outside credit support (flag 8 pairs)
  double deal_orig_bal = 0.0;                 // the deal balance at issue
};

// The clock fields of the deal record (`deal->clock`).
struct cmo_clock {
  // Periods of the run.
  int32_t startper = 0;   // first period of the run (the period after the base update)
  int32_t endper = 0;     // last period of the run
  int32_t settle_per = 0; // period of the first deal pay date after settlement; 0 none
  int32_t collatper = 0;  // collateral period: curper - startper + 1
  int32_t run_per = 0;    // run period counter
  int32_t indexper = 0;   // first period whose index values the run projects
  int32_t origin_sel = 0; // negative: the debugger's period origin is startper - 1
  int32_t origin_per = 0; // the debugger's period origin otherwise

  // The clock.
  deal_clock_info dci;                 // primary segment; later ones hang behind it
  uint8_t clock_info_kind = CMO_CLOCK_INFO_UNSET;
  int32_t curper_anchor_date = 0;      // deal pay date of period 1; 0 while not known
  int32_t first_paydate = 0;           // the deal's first pay date
  int32_t first_pay_per = 0;           // its period
  int32_t second_pay_per = 0;          // a second designated pay period; 0 none
  int32_t second_pay_flags = 0;        // bit value 4: the second period is a pay-rule period
  int32_t clock_first_paydate = 0;     // DEAL_FIRSTPAY_DATE; 0 when no explicit deal clock
  int32_t clock_months = 1;            // months per period (DEAL_PAY_FREQ)
  int32_t clock_payrule_freq = 0;      // months per pay-rule period of the first segment
  int32_t last_payrule_freq = 0;       // the same of the last segment
  int32_t max_clock_months = 0;        // the largest over the segments (max_payrule_freq)
  // The two pay-day flags: when either is set, a period's date takes the deal clock's pay day
  // of the period rather than keeping the day of the date it is moved from.
  uint8_t explicit_paydd = 0;          // the deal clock gives the pay day (DEAL_FIRSTPAY_DATE)
  uint8_t segment_paydd = 0;           // clock segments carry pay days of their own
  uint8_t abs_clock_set = 0;           // the absolute clock information is set up
  uint8_t has_nonmonthly_blocks = 0;
  uint8_t max_block_freq = 0;          // largest block pay frequency (months)

  // Collateral clock.
  coll_clock_info cci;
  uint8_t coll_payday = 0;        // collateral pay day of month (1-31); 0 until set up
  int32_t coll_month_offset = 0;  // months from a collateral pay month to its CDU month
  int32_t coll_per1_paydate = 0;  // deal pay date of the start period (collateral period 1)
  int32_t coll_base_paydate = 0;  // collateral pay date of collateral period 0
  std::vector<int32_t> coll_paydates; // by collateral period; an entry below 1 is not known
  std::vector<int32_t> determ_dates;  // by collateral period; 0 not known
  int32_t allowed_extension = 0;  // start period - 1 - the collateral clock's first period
  int32_t cdu_months_after_base = 0; // signed months from base_cdu_date to latest_cdu_date

  // Update dates (yyyymm01; 0 none).
  int32_t latest_cdu_date = 0;
  int32_t base_cdu_date = 0;     // the update the run starts from
  int32_t issue_cdu_date = 0;    // ISSUE_CDU_DATE
  int32_t cur_cdu_date = 0;      // the update date the deal's state is at
  int32_t cdu_date = 0;          // the update file being parsed
  int32_t paiddown_cdu_date = 0;
  int32_t redeem_cdu_date = 0;   // CDU date of the next pay date after an update-file
                                 // optional-redemption date
  int32_t cdu_limit_date = 0;    // the month the latest-update search starts from; 0: settlement
  int32_t earliest_cdu_bound = 0; // the earliest update month the deal may use; 0 none
  int32_t cdu_open_mode = 0;     // update-file opening mode
  uint8_t has_cdu_files = 0;     // the latest-update search found a file
  std::string cdu_filename;      // path of the update file opened last
  uint8_t cdu_uses_asof_date = 0; // CDU_USES_ASOF_DATE: the search takes a month only when its
                                  // update file's AS OF date is not after the search start
  uint8_t settle_from_request = 0; // the settlement date in use is the one requested at open
  const struct cm_history_services *hist_services = nullptr; // (clock/update_history.h) NULL:
                                  // the top deal's; none there: not supported yet
  uint8_t stale_cdu = 0;         // a child's latest update is older than a parent asked for
  uint8_t child_cdu_from_parent = 0; // the child's latest update date was set for a parent

  // Partial updates: the latest update file is PARTIAL, an update file exists for the next
  // pay-rule date after the latest one, the groups the partial file carries, and the acceptance
  // state (CMO_PARTIAL_CDU_*).
  uint8_t latest_cdu_partial = 0;
  uint8_t newer_cdu_exists = 0;
  std::vector<int32_t> partial_cdu_groups;
  uint8_t partial_cdu_state = 0;

  // Update history: the months read before the latest update, oldest first, the period of the
  // first of them, their count, the offset from a history entry to its period, and the months
  // from the first history month to the latest update.
  std::vector<int32_t> hist_cdu_dates;
  int32_t first_hist_per = 0;
  int32_t n_hist_pers = 0;
  int32_t hist_per_offset = 0;
  int32_t cdu_hist_months = 0;
  int32_t simulated_cdu_date = 0; // the update date a paid-down simulation stands for

  // Termination, redemption and reinvestment.
  int32_t deal_paiddown_date = 0; // DEAL_PAID_DOWN kept for a closing-case run; 0 none
  int32_t terminate_date = 0;
  int32_t terminate_per = 0;
  int32_t orig_terminate_per = 0; // the terminate period as first set
  uint8_t terminate_bal_flag = 0; // set for BEGINBAL, cleared for ENDBAL
  // The caller's terminate-info switch: 1 adds a whole-loan pool's accrued interest to its
  // redemption at the termination date.
  int32_t ocmodti_redeem_with_accruedint = 0;
  uint8_t terminate_from_callback = 0; // set from the caller's optional-redemption callback
  uint8_t no_terminate_extension = 0;  // the deal switches the last-period extension off
  int32_t optredeem_per = 0;      // pending optional-redemption period; 0 none
  int32_t optredeem_flags = 0;    // bit value 2: blocks pay interest in that period
  int32_t pay_every_per_date = 0; // every period from this date on pays; 99999999 all
  int32_t reinv_end_date = 0;

  // A child deal's stored period offset to its top deal (its period of a pay date is the top
  // deal's period + the offset); CMO_UNSET_CURPER_OFFSET when not stored.
  int32_t top_curper_offset = CMO_UNSET_CURPER_OFFSET;
  uint8_t cdu_dates_determined = 0; // the update-dates switch: the CDU dates are determined

  // Index set-up (clock/index_setup.h). Dates yyyymmdd, months yyyymm01.
  const cmo_index_services *idx_services = nullptr; // the index-file reader and index values
  int32_t idx_need_date = 0;       // the date an index value is needed for
  int32_t idx_need_date2 = 0;      // the second need date (lags carrying 10000)
  int32_t idx_curper = CMO_IDX_CURPER_DERIVE; // the period of the need date, when known
  int32_t latest_idx_date = 0;     // the latest month whose index values are known
  int32_t latest_idx_curper = 0;   // the deal period of latest_idx_date
  int32_t idx_hist_months_ahead = 0; // months the history reaches beyond latest_idx_date
  int32_t idx_filled_to_date = 0;  // the month up to which every index's history is filled
  int32_t idx_hist_start_date = 0; // the first month of the history source
  uint8_t idx_internal_src = 0;    // 0 the IDX file; nonzero INTERNAL_IDX_INFO records
  uint8_t newdeal_idx_mode = 0;    // 0 seasoned; 1 new deal; 2 new-deal treatment by block
  uint8_t idx_hist_state = 0;      // 0 no history needed; 1 needed; 2 loaded
  // An index history has been loaded: by the deal's own IDX read or INTERNAL_IDX_INFO hand-over,
  // or taken from a child deal whose index use the deal inherited.
  uint8_t idx_hist_loaded = 0;
  // Own INTERNAL_IDX_INFO histories were set aside for a child's: the index set-up merges them
  // back into the months the IDX read left empty.
  uint8_t saved_idx_hist = 0;
  std::vector<double> cmih_vals;   // current index values by index number (cmo_fill_cmih_vals)
  cmo_bal_totals bal_totals;       // balance totals (cmo_calc_bals)
};
