// The permitted-keyword lists of collateral lines (see parser/collateral/pool_keyword_lists.h).
#include "parser/collateral/pool_keyword_lists.h"

#include "deal/items/pool_keyword_table.h"

// Holds sets of keyword codes, one per line context, which cm_pool_keyword_in_list searches from
// front to back. The order of codes has no effect, but the closing -1 must stay last, since the
// search stops at the first negative value. Matching is by code and not by handler: WAC is listed
// here and COUPON is not, although both share one handler in the slot table.
const int32_t cmo_premod_keywords_list[] = {CMO_PK_WAC, CMO_PK_ORIGTERM, -1};

// NEXTSTAGE is itself listed, so one stage may follow another.
const int32_t allowed_collat_keywords_after_nextstage_list[] = {
    CMO_PK_NEXTSTAGE, CMO_PK_FREQ,         CMO_PK_DAYCOUNT, CMO_PK_GROUP, CMO_PK_CLASS,
    CMO_PK_NO_CHECK,  CMO_PK_CFMAX,        CMO_PK_FOR_REF_ONLY, CMO_PK_REF_ID, CMO_PK_SHORT,
    CMO_PK_XLINK,     CMO_PK_TBA,          CMO_PK_XEND,     CMO_PK_NEXT_PAYDATE, -1};

// Shares no code with the list after NEXTSTAGE above, so a search in one says nothing about the
// other.
const int32_t allowed_collat_keywords_for_arm_list[] = {
    CMO_PK_CONV,          CMO_PK_TEASER,        CMO_PK_NEXTRATE,      CMO_PK_ORIGRATE,
    CMO_PK_NEXT_NETRATE,  CMO_PK_ORIG_GROSSRATE, CMO_PK_PMTCAP,       CMO_PK_PMTFLOOR,
    CMO_PK_ROUNDRATE,     CMO_PK_ROUNDING,      CMO_PK_RECAST,        CMO_PK_INIT_RECAST,
    CMO_PK_NEGAM_LIMIT_ACTION, CMO_PK_MINPMT_PCT, CMO_PK_SUBPOOL,     CMO_PK_INDEXVAL,
    CMO_PK_INIT_PERCAP,   CMO_PK_INIT_RESETPER, CMO_PK_INDEX_NAME,    CMO_PK_GROSS_MARGIN,
    CMO_PK_NEXT_INTRESET, CMO_PK_INTRESET_FREQ, CMO_PK_NEXT_PMTRESET, CMO_PK_PMTRESET_FREQ,
    CMO_PK_LIFE_CAP,      CMO_PK_INTRESET_CAP,  CMO_PK_INTRESET_FLOOR, CMO_PK_FLRRESET,
    CMO_PK_LIFE_FLOOR,    CMO_PK_MAX_NEGAM,     CMO_PK_LOOKBACK,      CMO_PK_NEXT_AMORT, -1};

// Has GROUP without CLASS, so the two spellings are not interchangeable here as they are in the
// re-securitised list below.
const int32_t cmo_whole_business_keywords_list[] = {CMO_PK_GROUP,   CMO_PK_STATE, CMO_PK_PAY_DAY,
                                                    CMO_PK_LOANVAL, CMO_PK_XEND,
                                                    CMO_PK_ASSET_INFO, -1};

const int32_t allowed_collat_keywords_preset_list[] = {CMO_PK_XPREFUND, CMO_PK_PAY_DAY, -1};

const int32_t allowed_reremic_collat_keywords_list[] = {
    CMO_PK_IO,    CMO_PK_PO,           CMO_PK_PCT,        CMO_PK_GROUP,    CMO_PK_CLASS,
    CMO_PK_NO_CHECK, CMO_PK_COMMERCIAL_OP, CMO_PK_ASSET_INFO, CMO_PK_CFMAX, CMO_PK_CURRENCY,
    CMO_PK_FOR_REF_ONLY, CMO_PK_LOANVAL, CMO_PK_REF_ID,    CMO_PK_SHORT,    -1};

const int32_t allowed_swap_collat_keywords_list[] = {
    CMO_PK_REF_PNUM,   CMO_PK_REF_ASSET,   CMO_PK_REF_PCT,      CMO_PK_GROUP,
    CMO_PK_SHORT,      CMO_PK_DAYCOUNT,    CMO_PK_FREQ,         CMO_PK_PAY_DAY,
    CMO_PK_COMMERCIAL_OP, CMO_PK_ASSET_INFO, CMO_PK_BUSINESS_CENTER, CMO_PK_TBA,
    CMO_PK_AMORT,      CMO_PK_XPREFUND,    CMO_PK_XEND,         CMO_PK_NEXT_PAYDATE,
    CMO_PK_NO_CHECK,   CMO_PK_FIRST_ACCRUAL_DAYS, CMO_PK_FIRSTN_ACCRUAL_DAYS, CMO_PK_PCT,
    CMO_PK_IO,         CMO_PK_PO,          CMO_PK_LOANVAL,      CMO_PK_NON_PERFORMING,
    CMO_PK_INIT_SURV_FACTOR, -1};

// Contains both codes of the preset list and adds PREFUND and CATEGORY.
const int32_t allowed_collat_keywords_before_remterm_list[] = {
    CMO_PK_PAY_DAY, CMO_PK_XPREFUND, CMO_PK_PREFUND, CMO_PK_CATEGORY, -1};

bool cm_pool_keyword_in_list(const int32_t *list, int32_t code) {
  // A NULL list permits nothing, and a code of -1 is never found because the end mark stops the
  // loop before it is compared.
  for (const int32_t *p = list; p && *p >= 0; ++p)
    if (*p == code) return true;
  return false;
}
