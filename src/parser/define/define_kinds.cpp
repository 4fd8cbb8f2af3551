// The table of DEFINE kind words (see parser/define/define_kinds.h).
#include "parser/define/define_kinds.h"

const char *const define_kind_list[] = {
    "ABS_SUMMARY_INFO",              // CMO_DK_ABS_SUMMARY_INFO
    "ADDL_BVINFO",                   // CMO_DK_ADDL_BVINFO
    "ALIAS",                         // CMO_DK_ALIAS
    "ASSET_RATING_INFO",             // CMO_DK_ASSET_RATING_INFO
    "BUSINESS_CENTER",               // CMO_DK_BUSINESS_CENTER
    "CDOTEST",                       // CMO_DK_CDOTEST
    "CLASS",                         // CMO_DK_CLASS
    "COLLATVAR_OVER_PHASE",          // CMO_DK_COLLATVAR_OVER_PHASE
    "COMMON_ASSET_VALUES",           // CMO_DK_COMMON_ASSET_VALUES
    "CREDIT_ENHANCEMENT",            // CMO_DK_CREDIT_ENHANCEMENT
    "DEALREF",                       // CMO_DK_DEALREF
    "DEAL_DATA_FROM_CHILD",          // CMO_DK_DEAL_DATA_FROM_CHILD
    "DEAL_DETERMINED_ASSUMPTIONS",   // CMO_DK_DEAL_DETERMINED_ASSUMPTIONS
    "DEFAULT_BALLOON_SCHED",         // CMO_DK_DEFAULT_BALLOON_SCHED
    "EXCHANGE",                      // CMO_DK_EXCHANGE
    "EXPENSE",                       // CMO_DK_EXPENSE
    "FCP_METHOD",                    // CMO_DK_FCP_METHOD
    "FEATURE_REQUIRED",              // CMO_DK_FEATURE_REQUIRED
    "FIRST_COLLAT_ACCRUAL",          // CMO_DK_FIRST_COLLAT_ACCRUAL
    "HEDGE",                         // CMO_DK_HEDGE
    "IDXFILE",                       // CMO_DK_IDXFILE
    "INDEX",                         // CMO_DK_INDEX
    "INDEX_DETERMINATION_DAY",       // CMO_DK_INDEX_DETERMINATION_DAY
    "LPL_METHOD",                    // CMO_DK_LPL_METHOD
    "MACRO",                         // CMO_DK_MACRO
    "OBSOLETE_GROUP_NAMES",          // CMO_DK_OBSOLETE_GROUP_NAMES
    "OBSOLETE_PAYRULE_SECTIONS",     // CMO_DK_OBSOLETE_PAYRULE_SECTIONS
    "OC_STRUCTURE",                  // CMO_DK_OC_STRUCTURE
    "OPTIONAL_REDEMPTION",           // CMO_DK_OPTIONAL_REDEMPTION
    "PAYRULE_SECTION_LAST_PAYRULES", // CMO_DK_PAYRULE_SECTION_LAST_PAYRULES
    "PAYRULE_SECTION_NON_PAYMONTH",  // CMO_DK_PAYRULE_SECTION_NON_PAYMONTH
    "PHASE",                         // CMO_DK_PHASE
    "POOL_TO_COLL_SHIFT",            // CMO_DK_POOL_TO_COLL_SHIFT
    "PREPAY",                        // CMO_DK_PREPAY
    "PROSPECTUS_GROUPS",             // CMO_DK_PROSPECTUS_GROUPS
    "PSEUDO_TRANCHE",                // CMO_DK_PSEUDO_TRANCHE
    "PV_CLASS_CALC_WHEN",            // CMO_DK_PV_CLASS_CALC_WHEN
    "RATE_CURVE",                    // CMO_DK_RATE_CURVE
    "RPL_METHOD",                    // CMO_DK_RPL_METHOD
    "SCHEDULE",                      // CMO_DK_SCHEDULE
    "SETTINGS",                      // CMO_DK_SETTINGS
    "SYMVAR",                        // CMO_DK_SYMVAR
    "TABLE",                         // CMO_DK_TABLE
    "TRANCHE",                       // CMO_DK_TRANCHE
    "TRIGGER",                       // CMO_DK_TRIGGER
    "TR_INDEXDEPS_ALL",              // CMO_DK_TR_INDEXDEPS_ALL
    "VARNAMES",                      // CMO_DK_VARNAMES
    "WTR_LEDGER",                    // CMO_DK_WTR_LEDGER
    "XRSFRAC",                       // CMO_DK_XRSFRAC
    nullptr,
};
