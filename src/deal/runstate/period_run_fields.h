// The period loop's run state of a deal copy: the period being paid, the deal balance of every
// period kept for a child deal's parents, the interest phase that symbol evaluation reads, the
// per-period information callback's date and phase, the saved trigger values the period step
// brackets its trial passes with, the tranches' principal and interest period markers, and the
// period services the step calls (the interest to blocks, the end-of-period posting, the
// period's debug report and the rule sections).
//
// The tranche markers are kept here by tranche number, beside the run's other state, rather
// than on the tranche records: they are run results that the run initialisation clears and the
// run's end converts.
#pragma once

#include <cstdio>

#include <cstdint>
#include <memory>
#include <vector>

#include "deal/record/deal.h"
#include "deal/runstate/collar_fields.h"
#include "deal/runstate/expense_fields.h"
#include "deal/runstate/optredeem_fields.h"
#include "deal/runstate/posting_fields.h"
#include "deal/runstate/reinvest_fields.h"
#include "deal/runstate/writedown_fields.h"

struct cm_period_services; // payment/period/period_services.h
struct cmo_trading_state;  // payment/trading/trading_state.h

// Ownership of the collateral-trading state of a run (made by the first trade of a run; its
// release is defined with the state).
struct cmo_trading_release {
  void operator()(cmo_trading_state *state) const;
};

// One saved entry of a trigger (cm_reset_triggers_curper mode 1).
struct cm_trig_save_entry {
  double testval = 0.0;
  double targetval = 0.0;
  double trigval = 0.0;
  int32_t trig_effective = 0;
};

// A saved-value record: taken from the deal's free list and given back per use; its entries
// grow but never shrink.
struct trig_save_curval_list {
  trig_save_curval_list *next = nullptr; // link in the deal's free list
  std::vector<cm_trig_save_entry> entries; // by trigger number
  int32_t capacity = 0;
};

// The paid-down period of a tranche that is not paid down.
constexpr int32_t CMO_NOT_PAID_DOWN_PER = 1200;

// A tranche's period markers (0: never): the absolute periods maintained by the end-of-period
// posting, the run-relative forms the run's end computes, the period of its first payment and
// the period in which it was paid down. The run-relative first principal period is kept apart
// from the absolute one, so that converting the markers again (the statistics block does after
// the run's end has) gives the same forms instead of lowering the first period once more.
struct cm_tranche_period_marks {
  int32_t first_prin_per = 0;
  int32_t last_prin_per = 0;
  int32_t last_int_per = 0;
  int32_t first_prin_relper = 0;
  int32_t last_prin_relper = 0;
  int32_t last_int_relper = 0;
  uint16_t first_payper = 0;
  int32_t paiddown_per = CMO_NOT_PAID_DOWN_PER;
  int32_t pdwhen_per = 0;      // first period in which its PAID_DOWN_WHEN condition held
  int32_t collat_paiddown = 0; // sticky: the collateral behind the tranche is paid down
  double scale_fraction = 1.0; // its TR_SCALE_PCT fraction, set by the run initialisation
};

// The trigger evaluation's run state: the trigger whose formula is being evaluated (TRIGGER's
// trigger -1), the switch that forbids recomputing trigger values, and each trigger's values by
// run period counter for DELAY_MONTH (by trigger number; made on first use).
struct cmo_trigger_run {
  int32_t cur_trigno = 0;
  uint8_t trig_no_recalc = 0;
  std::vector<std::vector<double>> delay_history;
};

// A report file a run writes; closed with the record that holds it.
struct cm_report_file {
  FILE *fp = nullptr;
  cm_report_file() = default;
  cm_report_file(const cm_report_file &) = delete;
  cm_report_file &operator=(const cm_report_file &) = delete;
  ~cm_report_file() {
    if (fp) std::fclose(fp);
  }
};

// The bits of offfreq_blocks.
enum : int32_t {
  CMO_OFFFREQ_SHORTFALLS_EARN = 1, // the off-frequency blocks' shortfalls earn interest
};

struct cmo_period_run {
  int32_t lastpay_curper = 0;       // period being paid; startper - 1 after a completed run
  uint8_t int_paid_phase = 0;       // 1 once the period's interest step has begun
  uint8_t onlycollat = 0;           // collateral cash flows only: no payment rules
  int32_t info_1period_date = 0;    // the information callback's date and phase while it runs
  int32_t info_1period_phase = 0;
  // Set while the caller's replacement callback of a BUY_COLLAT purchase
  // (ocmo_replace_buy_collat_fcn) runs: requests that change the deal's entities are refused
  // inside it, and a TBA reinvestment pool may be set only inside it.
  uint8_t replace_buy_collat_running = 0;
  uint8_t info_suppressed = 0;      // the period's callbacks are suppressed
  double cash_after_collection = 0.0;
  // The deal balance at the start of each period, by period (curper), kept for the parents of a
  // child deal: a parent reads the child's balance at its own period after the child has run
  // through all of its periods. Empty: not kept (the deal backs no parent).
  std::vector<double> deal_bal_v;
  int32_t loanstat_curper = 0;      // period of the groups' last loan-status update
  // Period steps that deal features switch on; no set-up of this engine sets them yet.
  uint8_t stage_prepass = 0;        // the trial stage pass at period start
  uint8_t stage_repass = 0;         // the second stage pass after the redemptions before the rules
  int32_t offfreq_blocks = 0;       // blocks pay interest in non-payment months (CMO_OFFFREQ_*)
  uint8_t wl_bal_check = 0;         // the rules armed the whole-loan balance check
  // 2 or 3: the EXPORT define-variables keep a value per period; the binding of a parent's
  // DEFINE IMPORT variables marks the child (2 for a direct parent, 3 for a deeper one).
  uint8_t symvar_import_mode = 0;
  int32_t optr_saved_terminate = 0; // terminate date saved by a redemption, plus one; 0 none
  // The last balance reduction measured for interest on reduced balances: the one-shot balance
  // that the next one-shot block earnings take (and clear).
  double balred_last_x = 0.0;
  // Saved-value records: every record made (owned) and the head of the free list.
  std::vector<std::unique_ptr<trig_save_curval_list>> trig_save_made;
  trig_save_curval_list *trig_save_free = nullptr;
  std::vector<cm_tranche_period_marks> tranche_marks; // by tranche number, 0 the residual
  // The services the period step calls; NULL: the engine's own (payment/period/period_services.h).
  const cm_period_services *services = nullptr;
  cmo_posting_fields posting;       // the end-of-period posting's switches and sums
  cmo_writedown_run writedowns;     // block write-offs, class principal, group excess interest
  cmo_expense_run expenses;         // expenses paid from the collection account
  cmo_reinvest_run reinvest;        // the collection account's reinvestment income
  cmo_trigger_run triggers;         // the trigger evaluation's state
  cmo_optredeem_run optr;           // the optional redemptions' state
  cm_report_file dsr;               // the debt-service report ("<deal>.dsr"), when open
  cm_report_file prn;               // the CALCULATE PRINT file ("<deal>.prn"), when open
  cmo_collar_fields collar;         // an effective-collar search across its trial runs
  // Collateral bought, sold and re-collateralised by the rules (payment/trading/trading_state.h).
  std::unique_ptr<cmo_trading_state, cmo_trading_release> trading;
};

// The deal's period-run record, made on first use.
cmo_period_run &cm_period_run(cmop deal);

// The markers of the tranche, the vector grown to the deal's tranche count when short.
cm_tranche_period_marks &cm_tranche_marks(cmop deal, const tranche *t);
