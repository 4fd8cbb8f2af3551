// Servicing feature keywords (see parser/collateral/servicing_features.h). Every keyword here
// except XLINK takes the pool's servicing record the way all writers do (made when missing, the
// mark that clustering reads cleared).
#include "parser/collateral/servicing_features.h"

#include <cstring>
#include <memory>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/item_name.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_keyword_table.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/daycount_rates.h"
#include "parser/features/loan_formula_refs.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/servfee_rates.h"
#include "symbols/functions/deal_callbacks.h"

const char CMO_MSG_REF_ID_TWICE[] = "CM_REF_ID duplicated";

const char *const asset_nonperforming_type_list[] = {"", "", "DEFAULTED", "DEFERRING", nullptr};
const char *const cash_subaccount_list[] = {"INTEREST", "PRINCIPAL", nullptr};

namespace {

constexpr int32_t kFirstNonperfType = 2; // the entries before it are placeholders
constexpr int32_t kRefIdMax = 20;
constexpr int kDescriptiveAttrsBit = 1; // of alto_ignore_descriptive_info
constexpr uint8_t kUnitsGiven = 1;
constexpr const char *kSpecialServfeeItem = "asset";

// The servicing record with its loan-level features mark.
cmpiserv *feature_record(cmop deal, pool *pip) {
  cmpiserv *s = cm_get_piserv(deal, pip);
  if (s) s->cmpiserv_flags |= CMO_SERV_INFO;
  return s;
}

// Reads a loan formula into the record's slot (the earlier one freed); the formula, or NULL when
// there is no record to hold it.
exprp read_formula(cmop deal, cmpiserv *s, exprp cmpiserv::*slot) {
  exprp expr = cm_pars_loan_formula(deal);
  if (!s) {
    free_expr_unlink(expr);
    return nullptr;
  }
  free_expr_slot(s->*slot);
  s->*slot = expr;
  return expr;
}

} // namespace

// INTRATESWAP, ADDL_BALRED, ADDL_PMT. The two additional formulas note their use of INDEX and are
// checked for the references a loan formula may not make.
void cm_kw_loan_formula(cmop deal, cm_pool_kw_line &l, int32_t code) {
  cmpiserv *s = feature_record(deal, l.pip);
  exprp cmpiserv::*slot = code == CMO_PK_INTRATESWAP   ? &cmpiserv::cmpiserv_expr_intrateswap
                          : code == CMO_PK_ADDL_BALRED ? &cmpiserv::cmpiserv_expr_addl_balred
                                                       : &cmpiserv::cmpiserv_expr_addl_pmt;
  exprp expr = read_formula(deal, s, slot);
  if (!expr) return;
  s->cmpiserv_flags |= CMO_SERV_HAS_FORMULA;
  const bool uses_index = cm_symbl_check_in_expr(deal, CMO_CHECK_USES_INDEX, expr) != 0;
  if (code == CMO_PK_INTRATESWAP) return;
  if (uses_index) s->cmpiserv_flags |= CMO_SERV_FORMULA_USES_INDEX;
  cm_check_loan_formula_refs(deal, expr, pi_addl_list[code], l.pip,
                             code == CMO_PK_ADDL_BALRED ? CMO_BARRED_FROM_CURPMT
                                                        : CMO_BARRED_FROM_PREPAYPENALTY);
  deal->coll.has_addl_formulas = 1;
}

void cm_kw_lockout(cmop deal, cm_pool_kw_line &l, int32_t code) {
  const bool deflt = code == CMO_PK_DEFAULT_LOCKOUT_WHEN;
  exprp expr = read_formula(deal, feature_record(deal, l.pip),
                            deflt ? &cmpiserv::cmpiserv_expr_default_lockout
                                  : &cmpiserv::cmpiserv_expr_draw_lockout);
  if (!expr) return;
  if (deflt) deal->coll.has_default_lockout = 1;
  cm_check_loan_formula_refs(deal, expr, pi_addl_list[code], l.pip, CMO_BARRED_FROM_PREPAYPENALTY);
}

// REDEEM_WITH_ACCRUEDINT, EXTENDED_PENALTY_PERIOD, PENALTIES_ON_BALLOON_AMT, CLUSTER_INDEPENDENT.
void cm_kw_serv_flag(cmop deal, cm_pool_kw_line &l, int32_t code) {
  cmpiserv *s = cm_get_piserv(deal, l.pip);
  if (!s) return;
  switch (code) {
  case CMO_PK_REDEEM_WITH_ACCRUEDINT: s->cmpiserv_flags |= CMO_SERV_REDEEM_ACCRUEDINT; break;
  case CMO_PK_EXTENDED_PENALTY_PERIOD: s->cmpiserv_flags |= CMO_SERV_EXT_PENALTY_PERIOD; break;
  case CMO_PK_PENALTIES_ON_BALLOON_AMT: s->cmpiserv_flags |= CMO_SERV_PENALTIES_ON_BALLOON; break;
  default:
    s->cmpiserv_flags |= CMO_SERV_NO_CLUSTER;
    s->cmpiserv_flags2 |= CMO_SERV2_CLUSTER_INDEPENDENT;
  }
}

// FOR_REF_ONLY and SHORT: the line's cash flow counts 0 times or -1 times; the later one wins.
void cm_kw_reference_kind(cmop deal, cm_pool_kw_line &l, int32_t code) {
  cmpiserv *s = cm_get_piserv(deal, l.pip);
  if (!s) return;
  if (code == CMO_PK_FOR_REF_ONLY) {
    s->cmpiserv_ref_kind = CMO_REF_ONLY;
    s->cmpiserv_flags |= CMO_SERV_NO_CLUSTER;
  } else {
    s->cmpiserv_ref_kind = CMO_REF_SHORT;
  }
  deal->coll.collat_adjust = 1;
}

// REF_PNUM, REF_ASSET, REF_PCT: the swap parser's, which is not built yet.
void cm_kw_xlink(cmop deal, cm_pool_kw_line &l, int32_t) {
  const int32_t xlink = pars_longint(deal);
  if (deal->alteropt && (deal->alteropt->alto_ignore_descriptive_info & kDescriptiveAttrsBit))
    return;
  if (loanattr *la = cm_pars_make_loanattrp(deal, l.pip)) la->la_xlink = xlink;
}

void cm_kw_ref_id(cmop deal, cm_pool_kw_line &l, int32_t) {
  cmpiserv *s = feature_record(deal, l.pip);
  if (!s) return;
  if (s->cmpiserv_ref_id) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_REF_ID_TWICE);
    return; // taken: the first id stays
  }
  cmo_itemname name;
  cm_pars_item_name(deal, &name, kRefIdMax, 1, "REF_ID");
  char *copy = orvexsys_cpymalloc(cm_longname(&name), cmo_ctx(deal));
  cmo_free_embed_longname(deal, &name);
  cmo_release(deal, s->cmpiserv_ref_id);
  s->cmpiserv_ref_id = copy;
}

void cm_kw_non_performing(cmop deal, cm_pool_kw_line &l, int32_t) {
  cmpiserv *s = feature_record(deal, l.pip);
  if (!s) return;
  s->cmpiserv_non_performing = CMO_NONPERF_PLAIN;
  const int32_t type = pars_ith_name_from_list2(
      deal, asset_nonperforming_type_list + kFirstNonperfType, 0, 0, 0, -1);
  if (type >= 0) s->cmpiserv_non_performing = type + kFirstNonperfType;
  if (pars_maybe_word(deal, "DEFERINT")) s->cmpiserv_nonperf_deferint = pars_dbl(deal);
}

// CASH_SUBACCOUNT_FRAC ( [INTEREST x] [PRINCIPAL y] ... ): a fraction not named keeps its value.
void cm_kw_cash_subaccount_frac(cmop deal, cm_pool_kw_line &l, int32_t) {
  cmpiserv *s = cm_get_piserv(deal, l.pip);
  if (!s) return;
  if (!s->cmpiserv_cash_subaccount_frac)
    s->cmpiserv_cash_subaccount_frac = cmo_alloc_vector<double>(deal, 2);
  double *frac = s->cmpiserv_cash_subaccount_frac;
  if (!frac || !pars_exact_char(deal, '(')) return;
  while (!pars_maybe_char(deal, ')')) {
    const int32_t which = pars_ith_name_from_list2(deal, cash_subaccount_list, 0, 1, 2, -1);
    if (which < 0) return;
    frac[which] = pars_dbl(deal);
  }
}

void cm_kw_special_servfee_rate(cmop deal, cm_pool_kw_line &l, int32_t) {
  cmpiserv *s = feature_record(deal, l.pip);
  if (!s) return;
  // The reader keeps its rate in a plain owner; the record's owner takes it back on every way
  // out, so that an error leaves the record as it was.
  struct lend {
    cmo_intrate_owner &owner;
    std::unique_ptr<intrate> slot;
    explicit lend(cmo_intrate_owner &o) : owner(o), slot(o.release()) {}
    ~lend() { owner.reset(slot.release()); }
    lend(const lend &) = delete;
    lend &operator=(const lend &) = delete;
  } lent(s->cmpiserv_special_servfee);
  cm_pars_special_servfee_intratep(deal, lent.slot, kSpecialServfeeItem);
}

void cm_kw_n_units(cmop deal, cm_pool_kw_line &l, int32_t) {
  cmpiserv *s = cm_get_piserv(deal, l.pip);
  const double units = pars_dbl(deal);
  if (!s) return;
  s->cmpiserv_n_units = units;
  deal->coll.units_word |= kUnitsGiven;
}
