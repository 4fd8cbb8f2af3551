// The issuer collateral lines of the PHM and NMB shelves: one fixed-width line per loan and
// deal that holds it, in two layouts (A up to June 1996), parsed into the issuer collateral
// record that the connection keeps in `mpl_wl_raw`; the choice of the line that belongs to the
// requesting deal, and one loan's factor for the whole-loan history.
#pragma once

#include <cstdint>

#include "pooldata/masterlist/master_pool_list.h"

// One parsed collateral line; texts are NUL-terminated copies of their columns, numbers read
// as the text-to-number rules read them (blank columns are 0).
struct phm_coll_rec {
  char loan_key[9];
  char prefix[3];
  char occupancy[2];
  char purpose[3], loantype[3];
  double cur_rate;
  char code2[3];
  double origbal, curbal;
  int32_t first_pay_date, maturity_date; // MMYY
  double curpmt;
  double serv_rate;
  int32_t origterm;
  char status[3];
  double orig_ltv;
  char state[3];
  int32_t paid_through; // MMYYDD
  int32_t arm_flag;
  char code3[4];
  int32_t balloon_flag;
  double property_value;
  double amount2;
  int32_t count1; // a 0 read is stored as 1
  double amount3;
  int32_t digit1, digit2;
  double orig_rate;
  char code4[3];
  double margin;
  int32_t first_rate_change, first_pmt_change; // MMYY
  int32_t reset_per, pay_reset_per;
  double periodic_cap, pmt_cap, life_cap, life_floor;
  double amount4, amount5;
  double max_negam;
  int32_t negam_flag;
  double next_rate;
  int32_t convertible;
  char zip[6];
  char insurance[3];
  int32_t number1;
  double amount6;
  char doc[3];
  int32_t deal_year;
  char deal_series[4];
  double liq_loss, actbal;
  double prepay_a, prepay_b;
  int32_t payoff_date; // MMYYDD
  char text1[9], text2[7]; // layout B only
  double amounts7_12[6];   // layout B only
  char feature[2];         // layout B only
};

// Parses `line` into `rec` by the layout of the connection's as-of month (layout B without a
// connection). Returns 0.
int32_t phm_read_coll_record(phm_coll_rec *rec, const mpl *m, const char *line);

// The chooser of the requesting deal's line (`mpl_deal_name`): every line for no deal or a FUR
// deal, a line with a balance for "#99", the n-th line for "#n", else the line whose deal year
// and series compose the deal's name. 1 takes the line.
int32_t phm_loan_choice(mpl *m, mplfile *slot, const char *line, int32_t ordinal);

// Reads the issuer loan of the pool from the open data file into the connection: balances and
// factor, rates, terms, loan attributes, the ARM entry, the whole-loan status, prepayment, loss
// and shortfall fractions. 0, or the code of pool_get_phm_raw (the connection keeps what it had).
int32_t pool_get_phmcoll(mpl *m, mplfile *slot);

// The pool's collateral line of the requesting deal parsed into a fresh `mpl_wl_raw`: 0, or 2
// when the file has no line of the pool.
int32_t pool_get_phm_raw(mpl *m, mplfile *slot);

// The loan's factor of the open month file: current over original balance (0 without an
// original balance), at least 1e-20; 0 with the code of pool_get_phm_raw when it fails.
int32_t pool_get_phm_hist(mpl *m, mplfile *slot, double *factor);
