// The collateral item keyword lists.
#include "deal/items/coll_item_lists.h"

// Holds two null-terminated word tables; the header declares them without a length, so the closing
// nullptr is the only end a scan from another file can see. A word inserted mid-table would shift
// the code of each later one.
const char *const coll_p_list[] = {
    "SCHEDULED",          // 0
    "PREPAID",            // 1
    "PRINC_TOT",          // 2
    "LIQUIDATED",         // 3
    "RECOVERED",          // 4
    "NET_LOSS",           // 5
    "COLL_BAL",           // 6
    "COLL_ENDBAL",        // 7
    "EXCESS_SUB_AMT",     // 8
    "CUSTOM",             // 9
    "DRAWS",              // 10
    "PRIORITY_RECOVERED", // 11
    "REC_PREVLOSS",       // 12
    "FC_PROFIT",          // 13
    "LOSS_PREVLIQ",       // 14
    "EXCESS_P_CARVEOUT",  // 15
    nullptr,
};
// Codes are separate from the principal table's: 5 is PREPAYPENALTY here but NET_LOSS there, so a
// code is meaningless without its list.
const char *const coll_i_list[] = {
    "TOTAL",                // 0
    "COUPON",               // 1
    "SHORTFALLS",           // 2
    "PREPAYPENALTY_POINTS", // 3
    "PREPAYPENALTY_YM",     // 4
    "PREPAYPENALTY",        // 5
    "TOTSHORT",             // 6
    "NEGAM",                // 7
    "DEFERINT",             // 8
    "DEFINTBAL",            // 9
    "ACCRUED_UNPAID_INT",   // 10
    "LOSSINT",              // 11
    "BLNEXTFEE",            // 12
    "EXCESS_I_CARVEOUT",    // 13
    "MASTTRUST_FEE",        // 14
    "FLOAT",                // 15
    nullptr,
};
