// Collateral queries of principal, interest and cash items: what a collateral group had in the
// current collateral period by kind of principal and interest, its cash and cash flow, its
// reverse-mortgage and student-loan items, the override vectors that replace computed items,
// and the setters that write an item back by difference. Every read goes through one cell
// reader with the system's lag and summing conventions.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct mb;

// Principal item codes (coll_p_list; -2, -1 and 16 are internal codes without a keyword).
enum : int32_t {
  CMO_COLL_P_PREPAID_RAW = -2,  // PREPAID subtracting the raw scheduled vector
  CMO_COLL_P_SCHED_RAW = -1,    // scheduled principal with the balloon part
  CMO_COLL_P_SCHEDULED = 0,
  CMO_COLL_P_PREPAID = 1,
  CMO_COLL_P_PRINC_TOT = 2,
  CMO_COLL_P_LIQUIDATED = 3,
  CMO_COLL_P_RECOVERED = 4,
  CMO_COLL_P_NET_LOSS = 5,
  CMO_COLL_P_COLL_BAL = 6,
  CMO_COLL_P_COLL_ENDBAL = 7,
  CMO_COLL_P_EXCESS_SUB_AMT = 8,
  CMO_COLL_P_CUSTOM = 9,
  CMO_COLL_P_DRAWS = 10,
  CMO_COLL_P_PRIORITY_RECOVERED = 11,
  CMO_COLL_P_REC_PREVLOSS = 12,
  CMO_COLL_P_FC_PROFIT = 13,
  CMO_COLL_P_LOSS_PREVLIQ = 14,
  CMO_COLL_P_EXCESS_P_CARVEOUT = 15,
  CMO_COLL_P_NET_LOSS_ADD = 16, // override only; added into NET_LOSS
};
// Interest item codes (coll_i_list; 129 is the internal code of COLL_UNMODIFIED).
enum : int32_t {
  CMO_COLL_I_TOTAL = 0,
  CMO_COLL_I_COUPON = 1,
  CMO_COLL_I_SHORTFALLS = 2,
  CMO_COLL_I_PREPAYPENALTY_POINTS = 3,
  CMO_COLL_I_PREPAYPENALTY_YM = 4,
  CMO_COLL_I_PREPAYPENALTY = 5,
  CMO_COLL_I_TOTSHORT = 6,
  CMO_COLL_I_NEGAM = 7,
  CMO_COLL_I_DEFERINT = 8,
  CMO_COLL_I_DEFINTBAL = 9,
  CMO_COLL_I_ACCRUED_UNPAID_INT = 10,
  CMO_COLL_I_LOSSINT = 11,
  CMO_COLL_I_BLNEXTFEE = 12,
  CMO_COLL_I_EXCESS_I_CARVEOUT = 13,
  CMO_COLL_I_MASTTRUST_FEE = 14,
  CMO_COLL_I_FLOAT = 15,
  CMO_COLL_I_UNMODIFIED = 129,
};

extern const char CMO_MSG_BAD_COLL_P_MISC[];  // "Bad COLL_P_MISC type"
extern const char CMO_MSG_COLL_P_NO_VECT[];   // "COLL_P_MISC vect not malloc'ed for grp#"
extern const char CMO_MSG_BAD_COLL_I_MISC[];  // "Bad COLL_I_MISC type"

// One cell of a per-period vector at collateral period `per`. lag 0: the cell itself. lag > 0:
// the sum over `per` and the earlier periods of its distribution period (stopping before a
// payment-rule period or a deal period below 1; periods before the run from the history cells
// when the deal keeps collateral history, at most down to -15); a summed unset cell (-1e20)
// makes the result -1e20. lag < 0: the cell -lag periods back, where a count of 500 or more
// looks 499 periods fewer ahead (500: the next period). A cell before the history cells, or
// one past the vector's period cells, reads 0.
double cm_coll_vectval(cmop deal, const double *v, int32_t per, int32_t lag);

// Principal item `code` of group `groupno` at the current collateral period from `block` (the
// group's memory block or one laid out the same way; NULL gives 0). Results of the flow codes
// below 5e-5 in size are 0. A bad code, a missing vector or a bad group number is fatal.
double cm_coll_p_misc_mb(cmop deal, int32_t code, int32_t groupno, int32_t lag, const mb *block);
double cm_coll_p_misc(cmop deal, int32_t code, int32_t groupno, int32_t lag);
double cm_coll_princ(cmop deal, int32_t groupno, int32_t lag);
// Interest item `code`; a missing vector gives 0; interest items are not rounded.
double cm_coll_i_misc_mb(cmop deal, int32_t code, int32_t groupno, int32_t lag, const mb *block);
double cm_coll_i_misc(cmop deal, int32_t code, int32_t groupno, int32_t lag);
double cm_coll_int(cmop deal, int32_t groupno, int32_t lag);
double cm_coll_negam(cmop deal, int32_t groupno);

// The override of a principal item (codes 12 to 16) or an interest item (13 to 15): the group's
// own override cell, else for a parent group the sum of its subgroups' overrides (principal:
// any subgroup that has one; interest: all of them must). 1 with *out set when found, else 0.
int cm_coll_p_misc_override(cmop deal, const group *g, int32_t code, int32_t lag, double *out);
int cm_coll_i_misc_override(cmop deal, const group *g, int32_t code, double *out);
// Makes the principal override vector of `code` (12 to 16), every cell -1e20, in the group.
double *cm_coll_p_misc_alloc(cmop deal, group *g, int32_t code);

// Set an item of the current collateral period by difference with its present value; 1 when
// set, 0 for codes they do not handle and a NULL block.
int cm_set_coll_p_misc_mb(cmop deal, int32_t code, int32_t groupno, double value, mb *block);
int cm_set_coll_i_misc_mb(cmop deal, int32_t code, int32_t groupno, double value, mb *block);

// The group's cash of the distribution period: its summed cash flow less its paid expenses,
// the servicing fee when it is paid in cash, and its accumulated reinvestment income (written to
// *out, which may be NULL), fixed on first use while the collection account holds income since
// the last payment month. Group 0 gives the deal's collateral cash total.
double cm_grp_cash(cmop deal, int32_t groupno, double *out);
// The group's cash flow with the carried-in cash of the first distribution period.
double cm_coll_cf(cmop deal, int32_t groupno, int32_t lag);
// Sets the current cell of the group's cash flow and moves the deal's cash total with it.
void cm_set_coll_cf(cmop deal, int32_t groupno, double value);

// Reverse-mortgage and student-loan items by their vector index; 0 without the vector.
double cm_coll_rmtg_misc(cmop deal, int32_t item, int32_t groupno, int32_t lag);
double cm_coll_stl_misc(cmop deal, int32_t item, int32_t groupno, int32_t lag);
