// The block keyword parser: the keywords written after a block's declaration (clock and
// pay-date keywords, coupon keywords, balance, notional and flag keywords), read in one of three
// caller modes with an optional list of allowed keywords, and the completion of the block when
// its keywords end.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The block keywords; the index is the keyword's code. A longer keyword stands before a shorter
// one that begins it, so that the prefix match finds the longer one.
extern const char *const blk_keyword_list[];
// The shortfall kinds in kind order (CMO_SHORTFALL_*), shared by the block shortfall keywords
// and the class SHORTFALL_PAYBACK and SHORTFALL_EARN_INT settings.
extern const char *const shortfall_name_list[];

enum : int32_t {
  BLK_KW_FLOAT = 0,
  BLK_KW_FREQ = 1,
  BLK_KW_DELAY = 2,
  BLK_KW_DATED = 3,
  BLK_KW_NEXT = 4,
  BLK_KW_USE = 5,
  BLK_KW_COLLECTION = 6,
  BLK_KW_FUNGIBLE = 7,
  BLK_KW_NONFUNGIBLE = 8,
  BLK_KW_NOTIONAL = 9,
  BLK_KW_SURPLUS_EXPECTED = 10,
  BLK_KW_INTFREQ = 11,
  BLK_KW_GROUP = 12,
  BLK_KW_NO_NEG_SPREAD = 13,
  BLK_KW_NO_NEG_COLL_I = 14,
  BLK_KW_INTBAL_DELAY = 15,
  BLK_KW_NO_NEG_ACCOUNT = 16,
  BLK_KW_NO_INTSHORT_ACCUM_COMPOUND = 17,
  BLK_KW_NO_INTSHORT_ACCUM = 18,
  BLK_KW_XRS = 19,
  BLK_KW_DAYCOUNT = 20,
  BLK_KW_BUSINESS_DAY = 21,
  BLK_KW_BUSINESS_CENTER = 22,
  BLK_KW_NO_CLEANUP = 23,
  BLK_KW_SURPLUS = 24,
  BLK_KW_COUPONCAP = 25,
  BLK_KW_INTPAY_WHEN = 26,
  BLK_KW_SETTLE = 27,
  BLK_KW_EVAL_COUPON_WITH_CF = 28,
  BLK_KW_CREATION = 29,
  BLK_KW_NO_SUPPORT_COUPON = 30,
  BLK_KW_INTSHORT_CAP = 31,
  BLK_KW_SHORTFALL_COMPOUND_RATE = 32,
  BLK_KW_WAC_IO = 33,
  BLK_KW_EXCLUDE_FROM_CREDSUPP = 34,
  BLK_KW_NO_SUPPORT_BALANCE = 35,
  BLK_KW_NEXTSTAGE = 36,
  BLK_KW_NO_BUILD_TRANCHE = 37,
  BLK_KW_OUTSIDE_OF_DEAL = 38,
  BLK_KW_COUPON_INDEX = 39,
  BLK_KW_COUPON_MULTIPLIER = 40,
  BLK_KW_COUPON_MARGIN = 41,
  BLK_KW_COUPON_FORMULA = 42,
  BLK_KW_COUPON_CEILING = 43,
  BLK_KW_COUPON_FLOOR = 44,
  BLK_KW_ACCRUE_ON_NONPAY_BALRED = 45,
  BLK_KW_CONTINUED = 46,
  BLK_KW_COUPON_INDEX_CEILING = 47,
  BLK_KW_COUPON_FIX = 48,
  BLK_KW_CDU_STARTBAL = 49,
  BLK_KW_FACTOR = 50,
  BLK_KW_INCLUDE_IN_CREDSUPP = 51,
  BLK_KW_SHORTFALL_COMPOUND = 52,
  BLK_KW_SUPPLEMENTAL = 53,
  BLK_KW_PAY_INT_ON_NONPAY_BALRED = 54,
  BLK_KW_ORIGBAL_REDUCED_TO = 55,
  BLK_KW_ORIGBAL_CHANGED_TO = 56,
  BLK_KW_INTRINSIC_BALANCE_RATIO = 57,
  BLK_KW_COUPON_INDEX_FLOOR = 58,
  BLK_KW_MAY_RESURRECT_BY_RPL = 59,
  BLK_KW_PAY_AT_PAYRULE_DATES = 60,
  BLK_KW_COUNT = 61,
};

// Caller modes: keywords to the end of the record, exactly one keyword, or keywords until a
// word that is not a block keyword (left at the cursor).
enum : int32_t { BLK_KEYS_TO_END = 0, BLK_KEYS_ONE = 1, BLK_KEYS_UNTIL_OTHER = 2 };

// Message texts.
extern const char CMO_MSG_BLK_NOT_A_KEYWORD[];         // deal, block, word
extern const char CMO_MSG_BLK_CONTINUED_LAST[];        // deal, block
extern const char CMO_MSG_BLK_KEYWORD_NOT_SUPPORTED[]; // keyword
extern const char CMO_MSG_BLK_NEXT_AFTER_PBBR[];
// The balance, notional and flag keywords' messages.
extern const char CMO_MSG_BLK_MULTIPLE_SURPLUS[];
extern const char CMO_MSG_BLK_INTBAL_DELAY_MAX[];
extern const char CMO_MSG_BLK_BALANCE_LIMIT[];
extern const char CMO_MSG_BLK_SUPPLEMENTAL[];
extern const char CMO_MSG_BLK_NOTIONAL_GROUP_MAX[]; // the largest group, 91
extern const char CMO_MSG_BLK_NONPAY_BALRED[];
extern const char CMO_MSG_BLK_INTBAL_COUPON_BAL[];  // deal, block
// The ORIGBAL_REDUCED_TO schedule messages.
extern const char CMO_MSG_PBBR_TWICE[];            // deal, block
extern const char CMO_MSG_PBBR_BAD_KEY[];
extern const char CMO_MSG_PBBR_NEXT_FIRST[];       // keyword
extern const char CMO_MSG_PBBR_ZERO_ORIGBAL[];     // keyword
extern const char CMO_MSG_PBBR_PAYDD[];            // keyword, pay day
extern const char CMO_MSG_PBBR_AFTER_FIRST[];      // keyword, first pay date
extern const char CMO_MSG_PBBR_NOT_BEFORE_FIRST[]; // keyword, first pay date
extern const char CMO_MSG_PBBR_INCREASE[];         // keyword
extern const char CMO_MSG_PBBR_DECREASE[];
extern const char CMO_MSG_PBBR_TR_PAYDATES[];  // deal, tranche, block position
extern const char CMO_MSG_PBBR_TR_RATES[];     // deal, tranche, block position
extern const char CMO_MSG_PBBR_TR_STRUCTURE[]; // deal, tranche, block position

// After a tranche record: whether the tranche's blocks share one ORIGBAL_REDUCED_TO schedule.
// Sets t_pbbr_kind (0 no schedule on the first block, 1 shared, 2 differing); differing
// schedules are fatal unless the tranche is a component pseudo tranche (kind 2), of kind 15, or
// a PSEUDO tranche of type "COMBO".
void cm_validate_tr_pb_pbbr_list(cmop deal, trp tranche);

// Reads the block keywords at the cursor into the block (already set up by its declarer) and
// completes the block. `allowed` is NULL or a list of keyword codes ended by -1; `tranche` the
// owning tranche or NULL. The deal's index sub-series, index-reference list, error nesting and
// jump target are as before on every way out.
void cmo_pars_blk_keys(cmop deal, blkp block, const int32_t *allowed, trp tranche, int32_t mode);
