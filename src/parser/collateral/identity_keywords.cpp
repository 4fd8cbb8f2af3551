// Identity and sharing keywords of pool lines (see parser/collateral/identity_keywords.h). Each
// handler reads its arguments at the cursor and stores them in the pool record or its
// loan-attribute record.
#include "parser/collateral/identity_keywords.h"

#include <cstdint>

#include "deal/errors/graded_errors.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_side_records.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/collateral/reinv_days.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/records/loan_location.h"
#include "parser/records/prepayment_history.h"
#include "parser/sections/group_refs.h"
#include "parser/features/payment_stages.h"

const char CMO_MSG_NON_GROUND_AFTER_PARSE[] =
    "Loan %.100s with non-GROUND group (%.100s) could not be added to the collateral after "
    "parsing";
const char CMO_MSG_TERMLOAN_AFTER_REMTERM[] =
    "For deal %.200s loan %s CATEGORY TERMLOAN must be placed before REMTERM date";
const char CMO_MSG_MSA_LABEL[] = "Invalid loan MSA";
const char CMO_MSG_USERSTR_LABEL[] = "Loan's USERSTR";

namespace {

constexpr int32_t kExplodePools = 2; // ocmomisc_explode_pools: mega items are stored
constexpr int32_t kMsaMax = 4;
constexpr int32_t kIgnoreDescriptiveBit = 1;
constexpr int32_t kWholeWord = 2;

// The three items of "FULL ( servfee remterm :age )".
void pars_mega_items(cmop deal, pool *pip) {
  const double servfee = pars_dbl(deal);
  const int32_t remterm = pars_longint(deal);
  pars_skip_blanks(deal);
  const int32_t age = cm_pars_wala(deal, pip);
  pars_exact_char(deal, ')');
  if (deal->explode_pools != kExplodePools) return;
  pip->pi_servfee = servfee;
  pip->pi_remterm = remterm;
  pip->pi_wala = pip->pi_pars_wala = age;
}

// The pay day that a TERMLOAN's remaining-term date must fall on: the loan attribute's, or 1.
int32_t termloan_pay_day(const pool *pip) {
  const loanattr *la = pip->pi_loanattrp;
  return la && la->la_payday > 0 ? la->la_payday : 1;
}

// The TERMLOAN part of CATEGORY: the remaining-term date check and ACCRUE_ON_NONPAY_BALRED.
void pars_termloan(cmop deal, pool *pip) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  if (pip->pi_category != CMO_POOL_CAT_TERMLOAN && serv &&
      (serv->cmpiserv_flags & CMO_SERV_MATURITY_DATE) &&
      serv->serv_maturity_date % 100 != termloan_pay_day(pip))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_TERMLOAN_AFTER_REMTERM,
                      deal->deal_name.c_str(), pip->pi_pnum);
  if (!pars_maybe_word(deal, "ACCRUE_ON_NONPAY_BALRED")) return;
  cm_malloc_piservp(deal, pip);
  cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return;
  s->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  s->serv_accrual_conv = 1;
  s->serv_accrue_nonpay_balred = 1;
}

// REINV_DAYS is kept in one signed byte: a value that does not fit is refused, not wrapped.
void pars_reinv_days(cmop deal, pool *pip) { cm_set_pi_reinv_days(deal, pip, pars_longint(deal)); }

} // namespace

void cm_kw_mega(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *pip = l.pip;
  pip->pi_mega = 1;
  deal->coll.has_mega_pools = 1;
  if (pars_maybe_char(deal, '(')) pars_mega_items(deal, pip);
  pip->pi_mega_prefix = l.prefix_letter;
  l.prefix_letter = 0;
}

void cm_kw_io_po(cmop, cm_pool_kw_line &l, int32_t code) {
  if (code == CMO_PK_IO)
    l.pip->pi_pct = 0.0;
  else
    l.pip->pi_int_pct = 0.0;
}

void cm_kw_pct(cmop deal, cm_pool_kw_line &l, int32_t) {
  l.pip->pi_pct = pars_dbl(deal);
  l.pip->pi_int_pct = pars_dbl(deal);
}

void cm_kw_ignored(cmop, cm_pool_kw_line &, int32_t) {}

// CLASS and GROUP: once the group tree is final, only an existing ground group may take a pool.
void cm_kw_group(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *pip = l.pip;
  const int32_t groupno = cm_pars_group(deal);
  if (groupno < 0) return;
  pip->pi_groupno = groupno;
  group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return;
  if (deal->groups_final && !cm_group_is_ground(g)) {
    const std::string name = cm_entity_name(deal, CMO_ENTITY_GROUP, groupno);
    if (cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NON_GROUND_AFTER_PARSE, pip->pi_pnum,
                   name.c_str()) == 0)
      return;
  }
  g->gp_skip |= CMO_GP_GROUND_LINES;
}

void cm_kw_no_check(cmop, cm_pool_kw_line &l, int32_t) {
  l.c.cftype_flags |= CMO_CFTYPE_FLAG_NO_CHECK;
  if (l.c.line_kind == 'C' || l.pip->pi_mega == 1) l.pip->pi_gtpm_val2 = CMO_PI_NO_CHECK_MARK;
}

// CATEGORY: a POOL category may be replaced silently, any other only through the SERIOUS check.
void cm_kw_category(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *pip = l.pip;
  const int32_t code = pars_ith_name_from_list2(deal, pool_category_namelist, 0, 1, kWholeWord, -1);
  if (code < 0) return;
  if (code == CMO_POOL_CAT_TERMLOAN) pars_termloan(deal, pip);
  if (pip->pi_category != CMO_POOL_CAT_POOL && pip->pi_category != code)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_CONFLICTING_CATEGORY);
  pip->pi_category = static_cast<int8_t>(code);
}

void cm_kw_userstr(cmop deal, cm_pool_kw_line &l, int32_t) {
  loanattr *la = cm_pars_make_loanattrp(deal, l.pip);
  if (!la) return;
  pars_skip_blanks(deal);
  cm_pars_quoted_string(deal, &la->la_userstr, 1, 0, CMO_MSG_USERSTR_LABEL, l.pip->pi_pnum);
}

void cm_kw_state(cmop deal, cm_pool_kw_line &l, int32_t) { pars_state(deal, l.pip); }

// MSA is checked for its length and not kept.
void cm_kw_msa(cmop deal, cm_pool_kw_line &, int32_t) {
  char msa[kMsaMax + 1] = {};
  pars_skip_blanks(deal);
  pars_name_expand(deal, msa, ' ', 0, kMsaMax, CMO_MSG_MSA_LABEL);
}

// LTV: an update line keeps a known LTV; a second number is the second LTV, whose absence on an
// update line of a REAL_COLLAT deal clears it.
void cm_kw_ltv(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *pip = l.pip;
  const double ltv = pars_dbl(deal);
  if (l.c.is_new || !(pip->pi_ltv > 0.0f)) pip->pi_ltv = static_cast<float>(ltv);
  pars_skip_blanks(deal);
  const char next = *deal->rec_cursor;
  if (next >= '0' && next <= '9') {
    pip->pi_ltv2 = static_cast<float>(pars_dbl(deal));
    return;
  }
  if (deal->hdr.real_collat && deal->rec_file_kind == CMO_PARSE_UPDATE_FILE && !l.c.is_new &&
      pip->pi_ltv2 > 0.0f)
    pip->pi_ltv2 = 0.0f;
}

// CPR reads numbers; PSA and MHP read integers.
void cm_kw_prepay_history(cmop deal, cm_pool_kw_line &l, int32_t code) {
  if (code == CMO_PK_CPR)
    pars_prephist(deal, l.pip->pi_cpr_hist, 1);
  else
    pars_prephist(deal, l.pip->pi_psa_hist, 0);
}

// REINV_DAYS, INIT_BV, BVCAP and the dropped PREPAY_GROUP.
void cm_kw_pool_amount(cmop deal, cm_pool_kw_line &l, int32_t code) {
  pool *pip = l.pip;
  switch (code) {
  case CMO_PK_REINV_DAYS: pars_reinv_days(deal, pip); break;
  case CMO_PK_INIT_BV: pip->pi_init_bv = pars_dbl(deal); break;
  case CMO_PK_BVCAP: pip->pi_bvcap = pars_dbl(deal); break;
  default: pars_longint(deal); break;
  }
}

// ACTFACTOR: a GNMA pool keeps it in the pool record (unless its parent deal drops it), any
// other in the loan attributes (unless descriptive information is ignored).
void cm_kw_actfactor(cmop deal, cm_pool_kw_line &l, int32_t) {
  pool *pip = l.pip;
  const double factor = pars_dbl(deal);
  if (pip->pi_agency == CMO_AGENCY_GNMA || pip->pi_agency == CMO_AGENCY_GNM2) {
    if (!deal->coll.drop_agency_actfactor) pip->pi_actfactor = factor;
    return;
  }
  if (deal->alteropt && (deal->alteropt->alto_ignore_descriptive_info & kIgnoreDescriptiveBit))
    return;
  if (loanattr *la = cm_pars_make_loanattrp(deal, pip)) la->la_actfactor = factor;
}
