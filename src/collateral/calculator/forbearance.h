// Forbearance of a loan: a forborne balance that the loan-level model switches on at set-up
// (w_cb_on, w_cb_amt). Part 1 stays in the interest-bearing balance, part 2 is taken out of it.
// Each period the forbearance leaves the loan with the loan's prepayments, its balloon and its
// maturity; the model gives the fraction of each such event that is recovered (code 26), and
// the recovery is paid as principal.
#pragma once

#include <cstdint>

struct mb;
struct mb_work;

// The amounts of a period that the forbearance reads and changes.
struct period_forbearance {
  int32_t p;          // the period
  double s;           // prepayment rate of the period
  double balloon_out; // the share of the balance that the balloon paid off (1 - extended share)
  bool matured;       // the loan reached its maturity in the period
  double total;       // total principal; gains the forbearance recovered
  double R;           // recovered principal; gains the forbearance recovered
  double L;           // liquidated principal; gains what part 2 loses
};

// What forbearance of the loan the calculator cannot project yet, or null: the calculator
// refuses the period with it. The loan's kind is checked at the period start, a change of the
// forbearance once the model has reported it after scheduled principal.
const char *cmbs_forbearance_unbuilt(const mb *block, const mb_work *w);
const char *cmbs_forbearance_change_unbuilt(const mb_work *w);
// The period's forbearance events, their recovery and the forbearance vectors of period p.
void cmbs_forbearance_period(mb *block, mb_work *w, period_forbearance &t);
