// The pool-symbol exclusion list.
#include "symbols/collateral/pool_symbol_lists.h"

#include <cstring>

// One null-terminated array serves several checks at once, because a check that bars fewer names
// simply starts reading further along it. The order is therefore part of the contract: a name
// placed before CURPMT is seen only by readers of the whole list, one placed after PREPAYPENALTY
// also by readers of either tail.
const char *const cmo_poolsym_expr_full_err_list[] = {
    "NETRATE", "GROSSRATE", "SERVRATE", "ORIG_GROSSRATE", "NETMARGIN", "GROSSMARGIN",
    "INDEX_MULT", "RESET_CAP", "RESET_FLOOR", "LIFE_CAP", "LIFE_FLOOR", "SCHAM_GROSSINT",
    "UNSCHAM_GROSSINT", "ARM_PREMOD_GROSSRATE", "ARM_PREMOD_NETRATE",
    // The tail that the CURPMT checks use begins here.
    "CURPMT", "SCHAM_CURPMT", "SCHAM_CURBAL", "PREP_AMT", "SCHAM_PREP_AMT", "PRINC_PREPAY", "PSA",
    "CPR", "SMM", "PRINC_SCHED", "SCHEDP", "SCHAM_SCHEDP", "ADDL_BALRED",
    // The short tail begins here.
    "PREPAYPENALTY", "PREPAYPENALTY_POINTS", "PREPAYPENALTY_YM", "YM", "SERVAMT", "DRAW",
    "PRINC_BV", "BV_FACTOR", "BV", "OPTINT", "INT", "PRINC", "LIQUIDATE", "RECOVER", "CF",
    "GROSS_CF", "PERFBAL", "DEFBAL", "PERFBAL_NOPIK", "DEFBAL_NOPIK", "NEW_DEF_AMT", "BLNEXTFEE",
    "CURBAL", "SURV_FACTOR", "PIKBAL", "PIKPMT", "INTSHORT_ACCUM", "INTSHORT_CURRENT",
    "INTSHORT_PAYBACK", "ADDL_PMT", "MDR", "SDR", "CDR", "SEVERITY", "PMT_DELINQ_BAL",
    "PMT_DELINQ_INT_REC", "PMT_DELINQ_PRINC_REC", "PMT_DELINQ_INT", "PMT_DELINQ_PRINC",
    "BANKRUPT_NET_LOSS", "FORB_AMT", "FORB_RECOV", "FORB_ACCUM", "PREV_FORB_ACCUM",
    "PENDING_RECOVER_FROM_DEFBAL", "INCOME", "EXPENSE", nullptr};

// The match is exact and case-sensitive. The result points into the array itself, so it needs no
// freeing and ends at the same terminator.
const char *const *cmo_poolsym_err_tail(const char *first) {
  for (const char *const *p = cmo_poolsym_expr_full_err_list; *p; ++p)
    if (std::strcmp(*p, first) == 0) return p;
  return nullptr;
}
