// The period loop of a cash-flow run and the run's completion.
//
// After the collateral cash flows of every pool have been run and added into the collateral
// groups, cm_payloop initialises the run and pays the deal one period at a time, from the run's
// first period `startper` to its last `endper`, through the period step (period_steps.h). The
// loop's callers end the run with cm_payfini and, for the public runs, cm_complete_cfrun. The
// small services the period step uses at its start and end live here too: the per-period reset
// of triggers with its saved-value records, and the save of the previous period.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/period_run_fields.h"

// Stage code of the progress callback during the payments.
constexpr int32_t CMO_PROGRESS_STAGE_PAYMENTS = 2;
// The progress callback is asked only when the run's prepayment-penalty switch is at least this.
constexpr int32_t CMO_PROGRESS_MIN_PREPAYPENALTY = 4;

// Initialises the run (`known` goes to the run initialisation), refuses a deal that declares a
// period service not built yet (cm_period_services_built), and pays periods startper .. endper,
// or fewer when the period step or the progress callback stops the run.
void cm_payloop(cmop deal, int32_t known);

// End of a run: every tranche's period markers in their run-relative forms.
void cm_payfini(cmop deal);

// The run-relative markers of one tranche, counted from the period before its first payment.
// The absolute markers stay as they are, so a second call gives the same forms.
void cmo_payfini_one_tranche(cm_tranche_period_marks &marks);

// Clears the run state after a completed run.
void cm_complete_cfrun(cmop deal);

// Mode 0 marks every trigger not evaluated for the period; mode 1 saves every trigger's values
// into the record; mode 2 marks every trigger not evaluated and puts the values back. With a
// NULL record modes 1 and 2 save and put back nothing.
void cm_reset_triggers_curper(cmop deal, int32_t mode, trig_save_curval_list *saved);

// Every block's interest of the period is computed again when next asked for: the period of the
// last earnings computation goes back to 0. (Coupons are not kept by period.)
void cm_reset_blocks_curper(cmop deal);

// A saved-value record: the head of the deal's free list, or a new one.
trig_save_curval_list *cm_alloc_trig_save_curval_listp(cmop deal);

// Gives the record back to the free list and clears the caller's pointer; NULL is ignored.
void cm_free_trig_save_curval_listp(cmop deal, trig_save_curval_list **saved);

// The clock month of the current period, as the caller's per-period callback and the period's
// trace lines count it: curper less the smaller of the settlement period and the period before
// the run's first.
int32_t cm_clock_month(cmop deal);

// The end-of-period save: every block's begin balance of the next period is its balance now,
// and a block with a delayed interest balance (INTBAL_DELAY 1) takes the begin balance it had as
// its interest balance, so that it accrues on the balance at the end of the period before the
// previous one; then the class trees' current balances are refreshed.
void cm_save_prev_per(cmop deal);
