// The pay actions' state of a deal's period, kept in the rule interpreter's run state
// (`deal->items.rules.run.pay`): the blocks marked for clean-up and the classes holding payments
// to pass down, the period's bond value with what was advanced beyond it, and the switches the
// pay actions read.
#pragma once

#include <cstdint>
#include <vector>

struct cmo_class;

struct cmo_pay_state {
  int32_t cmo_cleanup_count = 0;    // blocks marked for clean-up
  uint8_t cmo_senmezsub_check = 0;  // the sen/mez/sub allocation check is due
  int32_t cmo_trace_lineno = 0;     // deal-file line of the pay record being traced; 0 none
  int8_t cleanup_mode = 0;          // 0: clean-ups are made
  uint8_t cleanup_off = 0;          // clean-up is switched off for the run
  int32_t n_blocks_paying = 0;      // blocks whose paying-down state is not 0
  // The period's bond value: the collateral bond value now, the one its decline is measured
  // from, the last one computed, and what was advanced beyond the PDA to clean blocks up.
  double cmo_bondval = 0.0;
  double cmo_prev_bondval = 0.0;
  double cmo_last_bondval = 0.0;
  double cmo_bv_advance = 0.0;
  double cmo_latest_bondval = 0.0;  // bond value at the latest update (a run's last bond value)
  double cmo_bv_adjust_total = 0.0; // bond value raised by final clean-ups in the run
  double cmo_deal_bal = 0.0;        // the deal balance (total of the bonds)
};
