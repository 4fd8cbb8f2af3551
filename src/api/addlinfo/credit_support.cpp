// The credit support requests (see api/addlinfo/credit_support.h).
#include "api/addlinfo/credit_support.h"

#include <string>
#include <vector>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/tranche_input.h"
#include "clock/tranche_balances.h"
#include "deal/items/credit_support.h"
#include "deal/items/group_balances.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/items/support_groups.h"
#include "deal/items/tranche_notional_types.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/driver/deal_header.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/item_names.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/pari_passu.h"
#include "payment/credit/related_tranches.h"
#include "payment/credit/support_formula.h"
#include "payment/credit/tranche_credit_support.h"
#include "payment/credit/tranche_credsupp_query.h"
#include "payment/period/period_steps.h"
#include "payment/writedowns/unrealized_writedowns.h"

namespace {

// As-of bits of inpval_int and the group-directed bit.
enum : int32_t {
  kAsofIssue = 1,
  kAsofLatest = 4,
  kAsofPeriod = 16,
  kGroupDirected = 64,
  kIgnoreFullyInsured = 128,
};
// Formula options of OCMOADDLINFO_TR_CREDIT_SUPPORT_FORMULA beside the as-of bit.
enum : int32_t { kFormulaNumeric = 2, kFormulaExpand = 4 };
// The slots of cm_get_tranche_credsupp.
enum : int32_t { kSlotLatest = 0, kSlotIssue = 1, kSlotPeriod = 2 };

constexpr int32_t kNa = 8888888;
constexpr int32_t kGroupDirectedMarker = -3;
constexpr uint32_t kSupportFromElsewhere = 8; // cs_flags: not the tranche's own balance
constexpr double kMinAmount = 0.0005;
constexpr int32_t kAssetCdo = 20;          // the CDO entry of cmo_assetkey_list
constexpr uint16_t kBlockExcluded = 1;     // blk_flags bit 0: outside credit support
constexpr size_t kFormulaBuffer = 31768;

const char kLimitedFmt[] = "Credit support is not meaningful for CDO%s";
const char kPeriodOutsideCallback[] =
    "OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO with OCMO_ASOF_PERIOD  could be called only within "
    "ocmo_info_1period_fcn at OCMOINFO_1PER_WHEN_END";
const char kAsofBitsFmt[] = "Invalid OCMO_ASOF bitflag within inpval_int %d";
const char kInpvalFmt[] = "Invalid inpval_int value passed - %d";
const char kFormulaPeriod[] =
    "Invalid inpval_int value OCMO_ASOF_PERIOD for OCMOADDLINFO_TR_CREDIT_SUPPORT_FORMULA";
const char kNoBalance[] = "Tranche \"%s\" has no balance to support";
const char kNoFormula[] = "Credit support formula not available for tranche \"%s\".";
const char kZeroBasis[] = "Tranche \"%s\" has 0 credit support basis amount.";
const char kUnrealizedAsofFmt[] =
    "Invalid inpval_int value passed - %d. OCMO_ASOF_ISSUE|OCMO_ASOF_PERIOD|OCMO_ASOF_LATEST_CDU "
    "should be set";
const char kUnrealizedGroupDirected[] =
    "Group-directed unrealized writedown is not meaningful for tranche \"%s\"";
const char kIgnoreInsuredNotLatest[] =
    "inpval_int flag OCMOADDLINFO_INPVAL_CREDIT_SUPPORT_IGNORE_FULLY_INSURED supported only for "
    "OCMO_ASOF_LATEST_CDU";
const char kListFmt[] = "List of %s tranches not available";
const char kNoStructural[] = "Structural balances not available";
const char kNotLimited[] = "Can only be called for deals that have CREDIT_SUPPORT_REPORTING_LIMITED";

constexpr int32_t kAllButInt = CM_INPVAL_PTR | CM_INPVAL_STR | CM_INPVAL_DATE | CM_INPVAL_DBL |
                               CM_INPVAL_PIP;
constexpr int32_t kAllInputs = kAllButInt | CM_INPVAL_INT;

using request = cm_addlinfo_request;

bool limited(const cmo *deal) { return deal->credit_model.cmo_credit_support_reporting_limited; }

const char *tranche_name(const tranche &t) { return cm_longname(&t.t_name); }

// A message of the reason table or of this family with the tranche's name in its one "%s"; the
// name is put in as text, never read as a format.
std::string with_name(const char *message, const tranche &t) {
  std::string text = message;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, tranche_name(t));
  return text;
}

int fail_named(const request &c, const char *message, const tranche &t) {
  return cm_addlinfo_fail_text(c.deal, c.info, with_name(message, t).c_str());
}

// The as-of of a support request: its slot, whether it is the issue's, and the flags handed to
// the record look-up; false when the request failed.
struct support_asof {
  int32_t slot = kSlotLatest;
  bool issue = false;
  int32_t flags = 0;
};

bool in_period_end_callback(cmop deal) {
  const cmo_period_run &pr = cm_period_run(deal);
  return pr.info_1period_date != 0 && pr.info_1period_phase == OCMOINFO_1PER_WHEN_END;
}

int32_t one_asof_bit(int32_t v) {
  const int32_t asof = v & (kAsofIssue | kAsofLatest | kAsofPeriod);
  return asof == kAsofIssue || asof == kAsofLatest || asof == kAsofPeriod ? asof : 0;
}

bool read_asof(const request &c, support_asof &a) {
  const int32_t v = c.info->inpval_int;
  switch (c.type) {
  case OCMOADDLINFO_TR_ORIG_CREDIT_SUPPORT: a = {kSlotIssue, true, 0}; return true;
  case OCMOADDLINFO_TR_CURR_CREDIT_SUPPORT: a = {kSlotLatest, false, 0}; return true;
  case OCMOADDLINFO_TR_CREDIT_SUPPORT_FORMULA:
    if (v & kAsofPeriod) return cm_addlinfo_fail_text(c.deal, c.info, kFormulaPeriod), false;
    a = {(v & kAsofIssue) ? kSlotIssue : kSlotLatest, (v & kAsofIssue) != 0, 0};
    return true;
  default: break;
  }
  if ((v & kAsofPeriod) && !in_period_end_callback(c.deal))
    return cm_addlinfo_fail_text(c.deal, c.info, kPeriodOutsideCallback), false;
  const int32_t asof = one_asof_bit(v);
  if (!asof) return cm_addlinfo_fail(c.deal, c.info, kAsofBitsFmt, v), false;
  if (v & ~(kAsofIssue | kAsofLatest | kAsofPeriod | kGroupDirected))
    return cm_addlinfo_fail(c.deal, c.info, kInpvalFmt, v), false;
  a.slot = asof == kAsofIssue ? kSlotIssue : asof == kAsofLatest ? kSlotLatest : kSlotPeriod;
  a.issue = asof == kAsofIssue;
  a.flags = v;
  if (a.slot == kSlotPeriod) cm_maybe_refresh_set_tranche_credit_support(c.deal, 0);
  return true;
}

// A tranche of principal and notional blocks whose notional part and some supported block
// still carry a balance is supported through its notional blocks. The tranche record keeps no
// notional balance of its own: its notional balance is the sum of its notional blocks'
// balances, each block counted whole (a notional link may carry no principal share).
bool notional_balance_left(cmop deal, const tranche &t, bool issue) {
  if (t.t_notional_type != CMO_TR_NOTIONAL_PART) return false;
  double notional = 0.0;
  bool supported_left = false;
  for (const trblk *l = t.t_blocks; l; l = l->next) {
    const blkp b = cm_trblk_block(deal, l);
    if (!b) continue;
    const double bal = issue ? b->blk_origbal : b->blk_curbal;
    if (b->blk_notional) notional += bal;
    if (!(b->blk_flags & kBlockExcluded) && bal != 0.0) supported_left = true;
  }
  return notional != 0.0 && supported_left;
}

bool support_from_elsewhere(const cmo_credsupp &r) {
  return r.cs_flags != static_cast<uint32_t>(kNa) && (r.cs_flags & kSupportFromElsewhere);
}

// A tranche paid down (or never funded) has no balance to support, unless its support comes
// from elsewhere or, asked by as-of, from its notional blocks. The current balance leaves out
// the notional blocks of a tranche of principal and notional blocks: counting them would let
// such a tranche pass on its notional balance alone and never reach the notional test.
bool balance_to_support(const request &c, trp t, const cmo_credsupp &r, const support_asof &a) {
  const double bal = a.issue ? t->t_origbal : cm_tr_curbal(c.deal, t, 1, 1);
  if (bal >= kMinAmount) return true;
  if (c.type == OCMOADDLINFO_TR_CURR_CREDIT_SUPPORT) return false;
  if (support_from_elsewhere(r)) return true;
  return c.type != OCMOADDLINFO_TR_ORIG_CREDIT_SUPPORT && notional_balance_left(c.deal, *t, a.issue);
}

// The support percentage of the record: fully insured 100; else support over basis; without a
// basis 0 when the record shows a shortfall, else 100. A negative group-directed percentage is
// 0 when the group-directed record shows no shortfall.
double support_percentage(const request &c, trp t, const cmo_credsupp &r, int32_t slot) {
  if (limited(c.deal)) return 0.0;
  if (r.cs_fully_insured == 1 && !c.ocmop->ocmo_ignore_credsupp_fully_insured) return 100.0;
  double pct = 0.0;
  if (r.cs_basis >= kMinAmount) pct = r.cs_orig / r.cs_basis * 100.0;
  else pct = r.cs_oc <= -kMinAmount ? 0.0 : 100.0;
  if (r.cs_groupno == kGroupDirectedMarker && pct < 0.0) {
    const cmo_credsupp *g = cm_get_tranche_credsupp(c.deal, t, slot, nullptr, nullptr, kGroupDirected);
    if (g && g->cs_oc >= 0.0) pct = 0.0;
  }
  return pct;
}

// The formula that explains the support into retval_ptr (none when empty) and whether it
// involves a class allocated pro rata by group into retval_long; false when there is none.
bool support_formula(const request &c, trp t, bool issue, int32_t options) {
  std::vector<char> buf(kFormulaBuffer, '\0');
  int32_t pro_rata_by_group = 0;
  const int32_t n = cm_get_credit_support_formula(
      c.deal, t, nullptr, buf.data(), buf.data() + buf.size() - 1, (options & kFormulaExpand) != 0,
      (options & kFormulaNumeric) != 0, issue, &pro_rata_by_group);
  c.info->retval_long = pro_rata_by_group ? 1 : 0;
  if (n <= 0 || !buf[0]) return false;
  cm_addlinfo_text(c.deal, c.info, buf.data());
  return true;
}

// Whether some credit enhancement of the deal has an amount above 0 in the deal's per-credit
// amounts.
bool some_credit_has_amount(const cmo *deal) {
  const double *amounts = deal->items.credit.cmo_vcred_balances;
  if (!amounts) return false;
  for (int32_t k = 0; k < deal->items.n_credits; ++k)
    if (amounts[k] > 0.0) return true;
  return false;
}

// A support of 0 over no basis holds only while a credit enhancement that the latest update
// marked still has an amount; with no enhancement holding any amount it fails whatever the
// marks. Which enhancements the update marked is not kept yet.
int zero_basis(const request &c, const tranche &t) {
  if (!some_credit_has_amount(c.deal)) return fail_named(c, kZeroBasis, t);
  return cm_addlinfo_not_supported(c.deal, c.info, "Credit support",
                                   "over no basis beside a credit enhancement with an amount");
}

const char *limited_kind(const cmo *deal) {
  return cm_deal_asset_type(deal) == kAssetCdo && deal->deal_category == CMO_CATEGORY_WL
             ? "s"
             : "-type deals";
}

// Codes 51-54 and 198.
int support_info(const request &c) {
  OCMO_ADDL_INFO *info = c.info;
  cmop deal = c.deal;
  if (c.type == OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO_EX) {
    if (cm_addlinfo_inputs_zero(deal, info, kAllButInt)) return 1;
    info->retval_int = limited(deal) ? 1 : cm_has_credit_model(deal) ? 0 : 2;
    if (c.no == -1) {
      info->retval_ptr2 =
          limited(deal) ? cm_get_tranche_credsupp(deal, nullptr, kSlotLatest, nullptr, nullptr, 0)
                        : nullptr;
      return 0;
    }
  }
  const trp t = cm_addlinfo_tranche(deal, info, c.no);
  if (!t) return 1;
  if (limited(deal) && c.type != OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO_EX)
    return cm_addlinfo_fail(deal, info, kLimitedFmt, limited_kind(deal));
  support_asof a;
  if (!read_asof(c, a)) return 1;
  const char *reason = nullptr;
  int32_t status = 0;
  cmo_credsupp *rec = cm_get_tranche_credsupp(deal, t, a.slot, &reason, &status, a.flags);
  const bool formula_only = c.type == OCMOADDLINFO_TR_CREDIT_SUPPORT_FORMULA;
  if (!rec) {
    if (!cm_has_credit_model(deal) && !formula_only) info->retval_dbl = 100.0;
    if (status == 0) return cm_addlinfo_fail_text(deal, info, reason ? reason : "");
    return fail_named(c, reason ? reason : "", *t);
  }
  if (!formula_only && !balance_to_support(c, t, *rec, a)) return fail_named(c, kNoBalance, *t);
  const double pct = support_percentage(c, t, *rec, a.slot);
  if (!formula_only) {
    if (rec->cs_basis < kMinAmount && pct == 0.0) return zero_basis(c, *t);
    info->retval_ptr2 = rec;
  }
  info->retval_dbl = pct;
  if (a.slot == kSlotPeriod) return 0;
  const int32_t options = c.type == OCMOADDLINFO_TR_CREDIT_SUPPORT_FORMULA ? info->inpval_int : 0;
  if (!support_formula(c, t, a.issue, options) && formula_only)
    return fail_named(c, kNoFormula, *t);
  return 0;
}

int fully_insured(const request &c) {
  const trp t = cm_addlinfo_tranche(c.deal, c.info, c.no);
  if (!t) return 1;
  c.info->retval_int = get_tranche_fully_insured(c.deal, t, c.info->inpval_int != kAsofLatest);
  return 0;
}

int support_basis_groups(const request &c) {
  if (!cm_has_credit_model(c.deal)) return cm_addlinfo_fail_text(c.deal, c.info, credsupp_errmsgs[1]);
  const std::vector<int32_t> groups = cmo_get_support_basis_groups(c.deal, 0);
  const int32_t n = static_cast<int32_t>(groups.size());
  int32_t *v = cm_addlinfo_vint(c.deal, c.info, n + 1);
  if (!v) return 1;
  for (int32_t k = 0; k < n; ++k) v[k] = groups[static_cast<size_t>(k)];
  c.info->retval_int = n;
  return 0;
}

int unrealized_writedown(const request &c) {
  const int32_t v = c.info->inpval_int;
  const trp t = cm_addlinfo_tranche(c.deal, c.info, c.no);
  if (!t) return 1;
  const int32_t asof = (v & kAsofIssue) ? kAsofIssue : (v & kAsofLatest) ? kAsofLatest
                     : (v & kAsofPeriod) ? kAsofPeriod : 0;
  if (!asof) return cm_addlinfo_fail(c.deal, c.info, kUnrealizedAsofFmt, v);
  if (v & kGroupDirected) {
    const cmo_credsupp *issue = cm_tranche_credsupp_rec(t, kAsofIssue, 0);
    if (!issue || issue->cs_groupno != kGroupDirectedMarker)
      return fail_named(c, kUnrealizedGroupDirected, *t);
  }
  if ((v & kIgnoreFullyInsured) && asof != kAsofLatest)
    return cm_addlinfo_fail_text(c.deal, c.info, kIgnoreInsuredNotLatest);
  c.info->retval_dbl = cm_get_unrealized_writedownaccum(c.deal, t, asof, (v & kGroupDirected) != 0,
                                                        (v & kIgnoreFullyInsured) != 0);
  return 0;
}

// The list a tranche-list request asks for, and how its failure names it.
struct list_kind {
  int32_t kind;
  const char *name;
};

list_kind list_of(int32_t type) {
  switch (type) {
  case OCMOADDLINFO_TR_SUPPORTED_TRANCHES:
  case OCMOADDLINFO_TR_SUPPORTED_TRANCHES_EX: return {CMO_RELATED_SUPPORTED, "supported"};
  case OCMOADDLINFO_TR_SUPPORTING_TRANCHES:
  case OCMOADDLINFO_TR_SUPPORTING_TRANCHES_EX: return {CMO_RELATED_SUPPORTING, "supporting"};
  case OCMOADDLINFO_TR_PARI_PASSU_TRANCHES: return {CMO_RELATED_PARI_PASSU, "pari-passu"};
  case OCMOADDLINFO_TR_SENIOR_TRANCHES: return {CMO_RELATED_SENIOR, "senior"};
  default: return {CMO_RELATED_STRUCTURAL, nullptr};
  }
}

bool list_entry_checks(const request &c) {
  const int32_t v = c.info->inpval_int;
  switch (c.type) {
  case OCMOADDLINFO_TR_SUPPORTED_TRANCHES:
  case OCMOADDLINFO_TR_SUPPORTING_TRANCHES: return true;
  case OCMOADDLINFO_TR_STRUCTURAL_BALANCES:
    if (cm_addlinfo_inputs_zero(c.deal, c.info, kAllInputs)) return false;
    if (!limited(c.deal)) return cm_addlinfo_fail_text(c.deal, c.info, kNotLimited), false;
    return true;
  default:
    if (cm_addlinfo_inputs_zero(c.deal, c.info, kAllButInt)) return false;
    if (v != 0 && v != kGroupDirected) return cm_addlinfo_fail(c.deal, c.info, kInpvalFmt, v), false;
    return true;
  }
}

// Codes 174, 175, 195, 196, 205, 206 and 215.
int tranche_list(const request &c) {
  if (!list_entry_checks(c)) return 1;
  if (!cm_has_credit_model(c.deal)) return cm_addlinfo_fail_text(c.deal, c.info, credsupp_errmsgs[1]);
  const trp t = cm_addlinfo_tranche(c.deal, c.info, c.no);
  if (!t) return 1;
  double *amounts = cm_addlinfo_vdbl(c.deal, c.info, 8);
  if (!amounts) return 1;
  for (int32_t k = 0; k < 8; ++k) amounts[k] = 0.0;
  const list_kind kind = list_of(c.type);
  const bool structural = kind.kind == CMO_RELATED_STRUCTURAL;
  OCMO *owner = structural ? nullptr : c.ocmop;
  c.info->retval_ptr2 = owner;
  // The supported tranches' amounts are worked out but not handed out.
  double scratch[8] = {};
  double *v = kind.kind == CMO_RELATED_SUPPORTED ? scratch : amounts;
  int32_t count = 0;
  int32_t *list = nullptr;
  const int32_t failed = cm_get_related_tranches(c.deal, t, &count, &list, structural ? nullptr : &owner,
                                                 0, v, kind.kind, c.info->inpval_int);
  c.info->retval_ptr2 = owner;
  if (failed) {
    cmo_release(c.deal, list);
    return structural ? cm_addlinfo_fail_text(c.deal, c.info, kNoStructural)
                      : cm_addlinfo_fail(c.deal, c.info, kListFmt, kind.name);
  }
  c.info->retval_int = count;
  if (list && count > 0) {
    int32_t *out = cm_addlinfo_vint(c.deal, c.info, count);
    if (out)
      for (int32_t k = 0; k < count; ++k) out[k] = list[k];
  }
  cmo_release(c.deal, list);
  return 0;
}

// The group whose support basis the tranche's support is measured against: a collateral
// pseudo tranche's own group when it is a support basis group, else its class's support basis
// group; -1 when there is none.
int32_t support_basis_group(cmop deal, trp t, classp *c) {
  *c = nullptr;
  if (t->t_kind == CMO_TK_COLLATERAL) {
    const blkp b = t->t_blocks ? cm_trblk_block(deal, t->t_blocks) : nullptr;
    if (!b) return -1;
    const std::vector<int32_t> groups = cmo_get_support_basis_groups(deal, 0);
    for (int32_t g : groups)
      if (g == b->blk_groupno) return g;
    return -1;
  }
  *c = cm_get_class_of_tranche(deal, t, 0);
  return *c ? (*c)->class_support_basis_group : -1;
}

// Code 207: the support basis balance of the latest update; under limited reporting the
// collateral's market value by the method asked, with its four amounts.
int support_basis_balance(const request &c) {
  const int32_t v = c.info->inpval_int;
  if (cm_addlinfo_inputs_zero(c.deal, c.info, kAllButInt)) return 1;
  constexpr int32_t kMethods = CMO_MV_METHOD1 | CMO_MV_METHOD2 | CMO_MV_METHOD4;
  if (!(v & kAsofLatest) || !(v & kMethods) || (v & ~(kAsofLatest | kMethods)))
    return cm_addlinfo_fail(c.deal, c.info, kInpvalFmt, v);
  const trp t = cm_addlinfo_tranche(c.deal, c.info, c.no);
  if (!t) return 1;
  classp k = nullptr;
  const int32_t group = support_basis_group(c.deal, t, &k);
  if (group < 0) return 0;
  double four[4] = {};
  c.info->retval_dbl = limited(c.deal)
                           ? cm_coll_bal_market_value(c.deal, group, v, four)
                           : cm_get_credit_basis(c.deal, group, k, CMO_CS_MODE_LATEST, nullptr);
  double *out = cm_addlinfo_vdbl(c.deal, c.info, 4);
  if (!out) return 1;
  for (int32_t i = 0; i < 4; ++i) out[i] = four[i];
  return 0;
}

bool collateral_kind(int32_t kind) { return kind == CMO_TK_COLLATERAL || kind == 14 || kind >= 100; }

// Code 153: whether the tranche takes no writedowns (retval_int) and, where that is known to
// hold for its credit support too, the same in retval_long: declared NO_WRITEDOWN, or a tranche
// with a balance and a credit-support record.
int no_writedown(const request &c) {
  const trp t = cm_addlinfo_tranche(c.deal, c.info, c.no);
  if (!t) return 1;
  // A collateral tranche answers whether its re-securitised pools are linked to their child
  // deals, which the deal does not record yet.
  if (collateral_kind(t->t_kind))
    return cm_addlinfo_not_supported(c.deal, c.info, "Request",
                                     "OCMOADDLINFO_TR_NO_WRITEDOWN of a collateral tranche");
  constexpr int8_t kDeclared = 2;
  c.info->retval_int = t->t_no_writedown != 0 ? 1 : 0;
  if (t->t_no_writedown == kDeclared) {
    c.info->retval_long = c.info->retval_int;
    return 0;
  }
  const OCMO &h = *c.ocmop;
  const auto published = [&](double *v) { return v ? v[c.no] : 0.0; };
  if (published(h.ocmo_tr_orig_face) < kMinAmount &&
      published(h.ocmo_tr_orig_notional) < kMinAmount && published(h.ocmo_tr_cur_bal) < kMinAmount)
    return 0;
  if (cm_tranche_credsupp_rec(t, kAsofIssue, 0) || cm_tranche_credsupp_rec(t, kAsofLatest, 0))
    c.info->retval_long = c.info->retval_int;
  return 0;
}

} // namespace

int32_t get_tranche_fully_insured(cmop deal, trp t, int32_t which) {
  if (!cm_has_credit_model(deal)) return 1;
  const cmo_credsupp *r = cm_tranche_credsupp_rec(t, which ? kAsofIssue : kAsofLatest, 0);
  if (!r || r->cs_fully_insured == kNa) return 0;
  return r->cs_fully_insured;
}

int cm_addlinfo_credit_support(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                               int32_t no) {
  const request c{ocmop, deal, info, type, no};
  switch (type) {
  case OCMOADDLINFO_TR_ORIG_CREDIT_SUPPORT:
  case OCMOADDLINFO_TR_CURR_CREDIT_SUPPORT:
  case OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO:
  case OCMOADDLINFO_TR_CREDIT_SUPPORT_FORMULA:
  case OCMOADDLINFO_TR_CREDIT_SUPPORT_INFO_EX: return support_info(c);
  case OCMOADDLINFO_TR_NO_WRITEDOWN: return no_writedown(c);
  case OCMOADDLINFO_TR_FULLY_INSURED: return fully_insured(c);
  case OCMOADDLINFO_SUPPORT_BASIS_GROUPS: return support_basis_groups(c);
  case OCMOADDLINFO_TR_UNREALIZED_WRITEDOWN: return unrealized_writedown(c);
  case OCMOADDLINFO_TR_SUPPORT_BASIS_BALANCE: return support_basis_balance(c);
  case OCMOADDLINFO_TR_SUPPORTED_TRANCHES:
  case OCMOADDLINFO_TR_SUPPORTING_TRANCHES:
  case OCMOADDLINFO_TR_PARI_PASSU_TRANCHES:
  case OCMOADDLINFO_TR_SENIOR_TRANCHES:
  case OCMOADDLINFO_TR_SUPPORTED_TRANCHES_EX:
  case OCMOADDLINFO_TR_SUPPORTING_TRANCHES_EX:
  case OCMOADDLINFO_TR_STRUCTURAL_BALANCES: return tranche_list(c);
  default:
    return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
  }
}
