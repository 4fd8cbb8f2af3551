// The ONX whole-loan records of the whole-loan agencies (RFC, FNMF, FNWL, FNMR, FNMADUS): one
// fixed-width text record per loan, keyed by the loan identifier, in two layouts chosen by the
// as-of month (the current one after February 1995), decoded into the raw whole-loan record
// that the connection keeps in `mpl_wl_raw`; and one loan's factor for the whole-loan history.
#pragma once

#include <cstdint>

#include "pooldata/masterlist/master_pool_list.h"

// The raw whole-loan record: one member per record field, in record order. Texts lose their
// trailing blanks and control characters; "carried" fields are decoded and kept, nothing uses
// them. The earlier layout has no loan attribute codes, the current one no one-digit integers.
struct wl_raw {
  char loan_id[11];
  char property[5], occupancy[5], loantype[5], purpose[5], source[5], feature[5], doc[5],
      recourse[5], lendertype[5], buydown[5], insurance[5], insurcode[5], capitalized[5];
  int8_t digits[6];
  char state[3];
  char zip[7];
  double orig_ltv;
  double origbal;
  int32_t carried_int1;
  int32_t first_pay_date; // MMYY
  double carried_amt1, carried_amt2;
  int32_t origterm;
  int32_t balloon_term;
  int32_t carried_int2;
  double orig_rate;
  uint8_t arm_flag;
  int32_t arm_index;
  double margin;
  int32_t reset_per;
  int32_t pay_reset_per;
  double reset_cap, reset_floor, pay_reset_cap;
  double carried_rate1;
  double life_cap, life_floor;
  double carried_rate2;
  uint8_t negam_flag;
  double max_negam;
  uint8_t convertible;
  int32_t teaser_end; // MMYY
  double curbal, actbal;
  double carried_amt3, carried_amt4;
  double cur_rate;
  double curpmt;
  double carried_amt5;
  int32_t next_reset, next_pay_reset; // MMYY
  double next_rate;
  int32_t paid_through; // MMDDYY
  int8_t status_code;
  int32_t status_date;  // YYYYMMDD
  double loss;
  double carried_amt6;
  char carried_text1[9], carried_text2[9];
  double carried_amt7;
  double serv_rate, mastfee_rate;
  double prepay1, prepay2;
  double intshort1, intshort2;
  double mastfee_amt;
  double carried_rate3;
};

// Decodes one whole-loan record into a fresh raw record in `mpl_wl_raw` (the previous one is
// freed), by the layout of the as-of month.
void pool_read_onxwl_raw(mpl *m, const char *record);

// The factor of the loan named by `mpl_poolnum` in the open file: current over original
// balance (0 without an original balance), at least 1e-20. 0, or 2 with factor 0.0 when the
// file has no record of the loan.
int32_t pool_get_onxwl_hist(mpl *m, mplfile *slot, double *factor);
