// The handler slot of every pool keyword code (see parser/collateral/pool_keyword_line.h). The
// keyword families not built yet keep an empty slot, which the dispatcher reports as not
// supported yet with the keyword's name.
#include "deal/items/pool_keyword_table.h"
#include "parser/collateral/loan_field_keywords.h"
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
        // loan features: prefunding, arrearage, deferred interest, forbearance
        {CMO_PK_PREFUND, cm_kw_prefund},
        {CMO_PK_ARREARAGE, cm_kw_arrearage},
        {CMO_PK_DEFERINT, cm_kw_deferint},
        {CMO_PK_FORBEARANCE_AMOUNT, cm_kw_forbearance_amount},
    };
    for (const entry &e : built) slots[e.code] = e.handler;
  }
};
constexpr slot_table kSlots;

} // namespace

const cm_pool_kw_handler *const cmo_pool_keyword_slots = kSlots.slots;
