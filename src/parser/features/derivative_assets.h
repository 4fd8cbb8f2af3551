// Derivative assets of collateral lines (D lines): a credit default swap ("CDS"), a total return
// swap ("TRS") or a "CPS" line carries a balance and terms of its own and follows a reference
// asset, an earlier line of the same deal, in proportion:
//   D <id> [keywords] CDS|TRS ( <balance> <coupon> <remterm>[:<wala>] [HEDGE] [terms] ) [keywords]
//   D <id> [keywords] CPS ( <coupon> <remterm>[:<wala>] [HEDGE] ) [keywords]
// with the credit-default terms COVERS INTSHORT [FIXED_CAP | VARIABLE_CAP <expr>], ACCUM_AMT n,
// ACCUM_PMT_AMT n, COVERS LOSS BY_RULES|AT_LIQUIDATION|WRITEDOWN|IMPLIED_WRITEDOWN ...,
// FUNDED [AT <expr>], and the reference keywords REF_PNUM (or REF_ASSET) <id> and REF_PCT n.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_NOT_DERIVATIVE_TYPE[]; // "\"%s\" is not a valid Derivative Asset type"
extern const char CMO_MSG_CAP_NO_LONGER[];       // "\"CAP\" is no longer supported. ..."
extern const char CMO_MSG_VARIABLE_CAP_PREMIUM[]; // "CDS with INTSHORT VARIABLE_CAP must have ..."
extern const char CMO_MSG_SWAP_ONLY[];           // "\"%s\" can only be used with SWAP asset"
extern const char CMO_MSG_REF_TWICE[];           // "REF_PNUM already defined"
extern const char CMO_MSG_REF_IN_REINV[];        // "SWAP asset with REF_PNUM is not allowed ..."
extern const char CMO_MSG_REF_NOT_PLACED[];      // "Asset \"%s\" must be placed before ..."
extern const char CMO_MSG_REF_IS_SWAP[];         // "Can't use another SWAP asset as REF asset"
extern const char CMO_MSG_REF_PCT[];             // "REF_PCT must be > 0"
extern const char CMO_MSG_CDS_BALANCE[];         // "Inconsistent CDS/TRS balance (%.2f) vs ..."
extern const char CMO_MSG_FUNDED_PO[];           // "funded CDS/TRS may not have PO pct less than 100"
extern const char CMO_MSG_CDS_IO[];              // "CDS/TRS may not have IO pct less than 100"
extern const char CMO_MSG_SWAP_NO_REF[];         // "SWAP asset must have REF_PNUM info"
extern const char CMO_MSG_SWAP_AMORT[];          // "SWAP asset with REF_PNUM can't have AMORT ..."
extern const char CMO_MSG_REF_NOT_NONPERF[];     // "Asset %s is NON_PERFORMING but its ..."

// Derivative pool types (ocmoagency_name_mbs codes).
constexpr int32_t CMO_AGENCY_CDS = 91;
constexpr int32_t CMO_AGENCY_CPS = 92;
constexpr int32_t CMO_AGENCY_TRS = 93;

// The derivative body of a D line, the pool type at the cursor.
void cm_pars_swap_asset(cmop deal, pool *pip);
// The credit-default terms inside a CDS or TRS body, until a word that is none of them.
void cm_pars_cdsinfo(cmop deal, pool *pip, cmpiserv *serv);
// REF_PNUM, REF_ASSET (the keyword code, of pi_addl_list) and REF_PCT.
void cm_pars_swap_addl_keyword(cmop deal, pool *pip, int32_t code);
// Completes and checks the derivative line against its reference asset; at_line_parse 1 from
// the line parser, 0 once the child deals are in place.
void cm_validate_parsed_swap_asset(cmop deal, pool *pip, int at_line_parse);
