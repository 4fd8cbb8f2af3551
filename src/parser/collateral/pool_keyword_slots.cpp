// The handler slot of every pool keyword code (see parser/collateral/pool_keyword_line.h). The
// keyword families not built yet keep an empty slot, which the dispatcher reports as not
// supported yet with the keyword's name.
#include "deal/items/pool_keyword_table.h"
#include "parser/collateral/arm_keywords.h"
#include "parser/collateral/pool_basic_terms.h"
#include "parser/collateral/pool_keyword_line.h"

namespace {

// The slots by code, filled from the table of built handlers below.
struct slot_table {
  cm_pool_kw_handler slots[CMO_PK_NKEYWORDS] = {};
  constexpr slot_table() {
    struct entry {
      int32_t code;
      cm_pool_kw_handler handler;
    };
    const entry built[] = {
        {CMO_PK_ID, cm_kw_id},
        {CMO_PK_AGENCY, cm_kw_agency},
        {CMO_PK_TYPE, cm_kw_type},
        {CMO_PK_WAC, cm_kw_wac},
        {CMO_PK_COUPON, cm_kw_wac},
        {CMO_PK_ORIGBAL, cm_kw_origbal},
        {CMO_PK_FACTOR, cm_kw_factor},
        {CMO_PK_SERVFEE, cm_kw_servfee},
        {CMO_PK_REMTERM, cm_kw_remterm},
        {CMO_PK_MATURITY, cm_kw_remterm},
        {CMO_PK_WALA, cm_kw_wala},
        {CMO_PK_ISSUE, cm_kw_wala},
        {CMO_PK_AGE, cm_kw_wala},
        {CMO_PK_ORIGTERM, cm_kw_origterm},
        {CMO_PK_MIN_ORIGTERM, cm_kw_min_origterm},
        {CMO_PK_CFMAX, cm_kw_cfmax},
        // ARM step and term keywords
        {CMO_PK_ARM, cm_kw_arm},
        {CMO_PK_NEXTARM, cm_kw_arm_stage},
        {CMO_PK_NEXTSTAGE, cm_kw_arm_stage},
        {CMO_PK_CONV, cm_kw_arm_flag},
        {CMO_PK_TEASER, cm_kw_arm_flag},
        {CMO_PK_NEXTRATE, cm_kw_arm_rate},
        {CMO_PK_NEXT_NETRATE, cm_kw_arm_rate},
        {CMO_PK_ORIGRATE, cm_kw_arm_rate},
        {CMO_PK_ORIG_GROSSRATE, cm_kw_arm_rate},
        {CMO_PK_PMTCAP, cm_kw_arm_number},
        {CMO_PK_PMTFLOOR, cm_kw_arm_number},
        {CMO_PK_INIT_PERCAP, cm_kw_arm_number},
        {CMO_PK_MINPMT_PCT, cm_kw_arm_number},
        {CMO_PK_ROUNDRATE, cm_kw_arm_integer},
        {CMO_PK_RECAST, cm_kw_arm_integer},
        {CMO_PK_INIT_RECAST, cm_kw_arm_integer},
        {CMO_PK_INIT_RESETPER, cm_kw_arm_integer},
        {CMO_PK_INDEX_NAME, cm_kw_arm_term},
        {CMO_PK_GROSS_MARGIN, cm_kw_arm_term},
        {CMO_PK_NEXT_INTRESET, cm_kw_arm_term},
        {CMO_PK_INTRESET_FREQ, cm_kw_arm_term},
        {CMO_PK_NEXT_PMTRESET, cm_kw_arm_term},
        {CMO_PK_PMTRESET_FREQ, cm_kw_arm_term},
        {CMO_PK_LIFE_CAP, cm_kw_arm_term},
        {CMO_PK_LIFE_FLOOR, cm_kw_arm_term},
        {CMO_PK_INTRESET_CAP, cm_kw_arm_term},
        {CMO_PK_INTRESET_FLOOR, cm_kw_arm_term},
        {CMO_PK_FLRRESET, cm_kw_arm_term},
        {CMO_PK_MAX_NEGAM, cm_kw_arm_term},
        {CMO_PK_LOOKBACK, cm_kw_arm_term},
        {CMO_PK_SUBPOOL, cm_kw_subpool},
        {CMO_PK_INDEXVAL, cm_kw_indexval},
        {CMO_PK_ROUNDING, cm_kw_rounding},
        {CMO_PK_NEGAM_LIMIT_ACTION, cm_kw_negam_limit_action},
        {CMO_PK_NEXT_AMORT, cm_kw_next_amort},
        {CMO_PK_ARM_PREMOD_WAC, cm_kw_arm_premod},
        {CMO_PK_ARM_PREMOD_SERVFEE, cm_kw_arm_premod},
    };
    for (const entry &e : built) slots[e.code] = e.handler;
  }
};
constexpr slot_table kSlots;

} // namespace

const cm_pool_kw_handler *const cmo_pool_keyword_slots = kSlots.slots;
