// Forbearance of a loan: a forborne balance that the loan-level model switches on at set-up
// (w_cb_on, w_cb_amt). Part 1 stays in the interest-bearing balance, part 2 is taken out of it.
// Each period the model may change the forborne amount after scheduled principal (code 20);
// the forbearance defaults with the loan, its defaulted parts waiting for the loan's
// liquidation periods in the block's pending cells; and it leaves the loan with the loan's
// prepayments, its balloon, its maturity, its liquidations and a negative change. The model
// gives the fraction of each such event that is recovered (code 26), and the recovery is paid
// as principal.
#pragma once

#include <cstdint>

struct mb;
struct mb_work;

// The forbearance of one period as the steps of the period see it. It is a plain record that
// the period's amounts zero with themselves (the plain level-pay period, which never forbears,
// leaves it alone).
struct forb_period {
  double start[3];     // the three amounts at the period start
  double start_def2;   // and the defaulted part 2
  double change;       // the period's positive change
  double neg[2];       // a negative change: what left the total and part 1
  double liq[2];       // liquidated at the period: part 1 and part 2 of the defaulted amounts
  double liq_recov;    // the recovery pending for them, after the loan's own gain or excess
  double liq_recov1;   // its part-1 share
  bool curtail_capped; // the period-end curtailment was cut to the balance
};

// The cells of period q that hold the defaulted forbearance waiting for its liquidation at q
// and its recovery, by part (index 0 part 1, 1 part 2); null where the block lacks the vector.
struct forb_pending {
  double *amount[2];
  double *recov[2];
};
forb_pending cmbs_forb_pending(mb *block);

// What forbearance of the loan the calculator cannot project yet, or null: the calculator
// refuses the period with it.
const char *cmbs_forbearance_unbuilt(const mb *block, const mb_work *w);

// The period's start: keeps the amounts the period's defaults act on.
void cmbs_forbearance_start(const mb_work *w, forb_period &fp);
// The change of the forborne amount that the model reported at code 20, on the balance after
// scheduled principal E (which a positive change in mode 2 takes out of it).
void cmbs_forbearance_change(mb_work *w, forb_period &fp, double &E);
// The forbearance's share of the period's default at the monthly rate d: the defaulted amounts
// join w_cb_def; in `def` the part-1 and part-2 amounts that the liquidation schedule books.
void cmbs_forbearance_default(mb_work *w, const forb_period &fp, double d, double (&def)[2]);
// The recovery fraction of a forborne default by the loan's severity.
double cmbs_forb_recov_frac(const mb_work *w);

// The amounts of a period that the forbearance's end reads and changes.
struct period_forbearance {
  int32_t p;          // the period
  double s;           // prepayment rate of the period
  double balloon_out; // the share of the balance that the balloon paid off (1 - extended share)
  bool matured;       // the loan reached its maturity in the period
  double total;       // total principal; gains the forbearance recovered
  double R;           // recovered principal; gains the forbearance recovered
  double L;           // liquidated principal; gains what part 2 loses
};

// The period's forbearance events, their recovery, the pipeline's expected forbearance
// recovery and the forbearance vectors of period p.
void cmbs_forbearance_period(mb *block, mb_work *w, const forb_period &fp, period_forbearance &t);
