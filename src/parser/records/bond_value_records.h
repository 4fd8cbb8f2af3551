// The bond-value records of a deal file: the bond-value information of a group (BVINFO, and
// the additional definitions that DEFINE ADDL_BVINFO names hand to `cm_pars_bval`) and the
// bond-value reinvestment rates (BV_REINV_RATES).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_BVINFO_GROSS_SERVFEE[]; // "BVINFO: netrate override GROSS must use zero servfee"
extern const char CMO_MSG_BVINFO_FLAGS[];        // "BVINFO: at most 4 TRUE/FALSE flags ..."
extern const char CMO_MSG_BVINFO_UNEXPECTED[];   // "BVINFO: unexpected \"%s\""
extern const char CMO_MSG_BV_REINV_RATES[];      // "BV_REINV_RATES needs 1 to 3 rates"

// Reads the bond-value keywords of the rest of the record into the group's record of the
// item's scenario: scenario 0 for no item (NULL or empty), else the item's place in the deal's
// `bvdef_list` + 1, the item appended to the list when new. The grammar, every part after the
// zero-prepayment flag optional:
//   [GROUP g] [CASH] TRUE|FALSE [DAILY | freq] [rate] [PLUS_FEE]
//   [LT|LE|GT|GE|EQ|NE threshold gross net servfee remterm]
//   [TRUE|FALSE] [TRUE|FALSE [BASIS x]] [TRUE|FALSE [EXPLICIT x]]
//   [PAY_DIFF] [PAY_TO] [POCKET x] [TRUE|FALSE] [AMORT_FACT freq rate]
// gross, servfee and remterm are ASIS or a number, net ASIS, GROSS or a number. Of the flags
// after the comparison, the first is the optional one when four are given; with fewer they are
// the coupon-to-coupon, no-sentinel and last flag in that order.
void cm_pars_bval(cmop deal, const char *item);

// Record handlers of the dispatcher (cursor past the record's keyword; return 0).
// "BVINFO ...": the group's own bond-value information (cm_pars_bval without an item).
int cm_pars_bvinfo(cmop deal, int32_t rectype);
// "BV_REINV_RATES r1 [r2 [r3]] [DAYS n [agency]]": the three bond-value reinvestment rates
// (fractions per year; one fills all three, two fill the first and the last two) and the
// reinvestment days, for the pools of that agency only when one is named.
int cm_pars_bv_reinv_rates(cmop deal, int32_t rectype);
