// The handler slot of every pool keyword code (see parser/collateral/pool_keyword_line.h). The
// keyword families not built yet keep an empty slot, which the dispatcher reports as not
// supported yet with the keyword's name.
#include "deal/items/pool_keyword_table.h"
#include "parser/collateral/identity_keywords.h"
#include "parser/collateral/pool_basic_terms.h"
#include "parser/collateral/shape_keywords.h"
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
        // identity and sharing
        {CMO_PK_FULL, cm_kw_mega},
        {CMO_PK_MEGA, cm_kw_mega},
        {CMO_PK_GIANT, cm_kw_mega},
        {CMO_PK_IO, cm_kw_io_po},
        {CMO_PK_PO, cm_kw_io_po},
        {CMO_PK_PCT, cm_kw_pct},
        {CMO_PK_FALSE, cm_kw_ignored},
        {CMO_PK_TRUE, cm_kw_ignored},
        {CMO_PK_XEND, cm_kw_ignored},
        {CMO_PK_CLASS, cm_kw_group},
        {CMO_PK_GROUP, cm_kw_group},
        {CMO_PK_NO_CHECK, cm_kw_no_check},
        {CMO_PK_CATEGORY, cm_kw_category},
        {CMO_PK_USERSTR, cm_kw_userstr},
        {CMO_PK_STATE, cm_kw_state},
        {CMO_PK_MSA, cm_kw_msa},
        {CMO_PK_LTV, cm_kw_ltv},
        {CMO_PK_CPR, cm_kw_prepay_history},
        {CMO_PK_PSA, cm_kw_prepay_history},
        {CMO_PK_MHP, cm_kw_prepay_history},
        {CMO_PK_REINV_DAYS, cm_kw_pool_amount},
        {CMO_PK_INIT_BV, cm_kw_pool_amount},
        {CMO_PK_BVCAP, cm_kw_pool_amount},
        {CMO_PK_PREPAY_GROUP, cm_kw_pool_amount},
        {CMO_PK_ACTFACTOR, cm_kw_actfactor},
        // balloon and payment shape
        {CMO_PK_BALLOON, cm_kw_balloon},
        {CMO_PK_GPM, cm_kw_gpm_tpm},
        {CMO_PK_TPM, cm_kw_gpm_tpm},
        {CMO_PK_CURPMT, cm_kw_curpmt},
        {CMO_PK_LOANSTAT, cm_kw_shape_not_supported},
        {CMO_PK_AMORT, cm_kw_amort},
        {CMO_PK_STEPUP, cm_kw_shape_not_supported},
    };
    for (const entry &e : built) slots[e.code] = e.handler;
  }
};
constexpr slot_table kSlots;

} // namespace

const cm_pool_kw_handler *const cmo_pool_keyword_slots = kSlots.slots;
