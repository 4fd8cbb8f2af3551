// The kinds of DEFINE records: the kind words in byte order (the table is searched by binary
// search of the whole word after DEFINE) with their codes, and the handler type of the kinds
// whose text another parser reads.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Kind codes: the position of the kind word in define_kind_list.
enum : int32_t {
  CMO_DK_ABS_SUMMARY_INFO,
  CMO_DK_ADDL_BVINFO,
  CMO_DK_ALIAS,
  CMO_DK_ASSET_RATING_INFO,
  CMO_DK_BUSINESS_CENTER,
  CMO_DK_CDOTEST,
  CMO_DK_CLASS,
  CMO_DK_COLLATVAR_OVER_PHASE,
  CMO_DK_COMMON_ASSET_VALUES,
  CMO_DK_CREDIT_ENHANCEMENT,
  CMO_DK_DEALREF,
  CMO_DK_DEAL_DATA_FROM_CHILD,
  CMO_DK_DEAL_DETERMINED_ASSUMPTIONS,
  CMO_DK_DEFAULT_BALLOON_SCHED,
  CMO_DK_EXCHANGE,
  CMO_DK_EXPENSE,
  CMO_DK_FCP_METHOD,
  CMO_DK_FEATURE_REQUIRED,
  CMO_DK_FIRST_COLLAT_ACCRUAL,
  CMO_DK_HEDGE,
  CMO_DK_IDXFILE,
  CMO_DK_INDEX,
  CMO_DK_INDEX_DETERMINATION_DAY,
  CMO_DK_LPL_METHOD,
  CMO_DK_MACRO,
  CMO_DK_OBSOLETE_GROUP_NAMES,
  CMO_DK_OBSOLETE_PAYRULE_SECTIONS,
  CMO_DK_OC_STRUCTURE,
  CMO_DK_OPTIONAL_REDEMPTION,
  CMO_DK_PAYRULE_SECTION_LAST_PAYRULES,
  CMO_DK_PAYRULE_SECTION_NON_PAYMONTH,
  CMO_DK_PHASE,
  CMO_DK_POOL_TO_COLL_SHIFT,
  CMO_DK_PREPAY,
  CMO_DK_PROSPECTUS_GROUPS,
  CMO_DK_PSEUDO_TRANCHE,
  CMO_DK_PV_CLASS_CALC_WHEN,
  CMO_DK_RATE_CURVE,
  CMO_DK_RPL_METHOD,
  CMO_DK_SCHEDULE,
  CMO_DK_SETTINGS,
  CMO_DK_SYMVAR, // also every word after DEFINE that is no kind
  CMO_DK_TABLE,
  CMO_DK_TRANCHE,
  CMO_DK_TRIGGER,
  CMO_DK_TR_INDEXDEPS_ALL,
  CMO_DK_VARNAMES,
  CMO_DK_WTR_LEDGER,
  CMO_DK_XRSFRAC,
  CMO_DK_COUNT
};

// The kind words in code order, sorted by byte value ("DEALREF" before "DEAL_DATA_FROM_CHILD"),
// NULL-terminated.
extern const char *const define_kind_list[];

// The handler of a kind whose text another parser reads: called with the cursor just after the
// kind word (for SYMVAR reached by a word that is no kind: at that word).
using cm_define_handler = void (*)(cmop deal);
