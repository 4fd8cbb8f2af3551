// The override-asset parse callback (see parser/children/override_asset_parse.h).
#include "parser/children/override_asset_parse.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/user_callback.h"
#include "deal/items/blocks.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/record_vectors.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/engine_services.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/pool_cash_services.h"
#include "parser/collateral/reinv_days.h"
#include "parser/tranches/pseudo_tranches.h"

const char CMO_MSG_OVRDPS_UNKNOWN_CODE[] =
    "CALL_OVERRIDE_ASSET_PARSE_FCN: internal error - unknown mode ";
const char CMO_MSG_OVRDPS_BAD_NOTIONAL[] =
    " altu_override_asset_parse_fcn: Incorrect value %.2f for OCMOOVRDPS_ASSET_NOTIONAL_FLAG";
const char CMO_MSG_OVRDPS_BAD_PAY_DAY[] =
    " altu_override_asset_parse_fcn: Incorrect value %.f for OCMOOVRDPS_ASSET_PAY_DAY";
const char CMO_MSG_OVRDPS_BAD_FREQ[] =
    " altu_override_asset_parse_fcn: Incorrect value %.f for OCMOOVRDPS_ASSET_FREQ";
const char CMO_MSG_OVRDPS_ZERO_MAX_CF_LENGTH[] =
    " altu_override_asset_parse_fcn: Incorrect value 0 for OCMOOVRDPS_ASSET_MAX_CF_LENGTH";
const char CMO_MSG_OVRDPS_RETURN[] =
    "For altu_override_asset_parse_fcn() only return value 0 is allowed ";

namespace {

constexpr double kMinBasisFace = 0.01;
// Bit 2 of the servicing record's second word: the backing pays principal-shortfall paybacks
// as interest (the mark a child tranche that does so gives its pool).
constexpr uint32_t kServ2PrincshortPaybackAsInt = 0x4;
// Bit 9 of the servicing record's first word: the asset takes no writedowns (the mark a child
// tranche with NO_WRITEDOWN gives its pool).
constexpr uint32_t kServNoWritedown = 0x200;
constexpr int32_t kMonthsPerYear = 12;

const OCMOMISC_ALTERUSE *top_settings(const cmo *deal) {
  const cmo *top = cm_thread_get_matriarch_cmop(const_cast<cmop>(deal));
  return top ? top->altu : nullptr;
}

cm_override_asset_parse_fcn parse_fcn(const cmo *deal) {
  const OCMOMISC_ALTERUSE *u = top_settings(deal);
  return u ? reinterpret_cast<cm_override_asset_parse_fcn>(u->altu_override_asset_parse_fcn)
           : nullptr;
}

// The pool's asset information, made (with its own internal block) when missing; NULL only
// when the allocation fails and the context returns.
pi_asset_info *own_asset_info(cmop deal, pool *pip) {
  pi_internal *b = cm_pi_private_internal(deal, pip);
  if (!b) return nullptr;
  if (!b->pint_asset_info) {
    b->pint_asset_info = cmo_alloc_record<pi_asset_info>(deal);
    if (b->pint_asset_info) b->pint_asset_info->ai_ref_value = CMO_AI_REF_VALUE_UNSET;
  }
  return b->pint_asset_info;
}

const pi_asset_info *asset_info(const pool *pip) {
  return cm_pi_internal_is_private(pip) ? pip->pi_internalp->pint_asset_info : nullptr;
}

// For the length of the callback the pool's child link holds the skip mark; what it held comes
// back on every way out.
class skip_mark_scope {
 public:
  explicit skip_mark_scope(pool *pip)
      : pip_(pip), cmop_(pip->pi_cmop), override_(pip->pi_cmop_override) {
    pip->pi_cmop = nullptr;
    pip->pi_cmop_override = 1;
  }
  ~skip_mark_scope() {
    pip_->pi_cmop = cmop_;
    pip_->pi_cmop_override = override_;
  }
  skip_mark_scope(const skip_mark_scope &) = delete;
  skip_mark_scope &operator=(const skip_mark_scope &) = delete;

 private:
  pool *pip_;
  cmo *cmop_;
  uint8_t override_;
};

// The tree's parse-control record, made on the top deal on first use; the top handle points at
// it, its two vectors at the record's own storage.
OCMOOVRDPS_CTRL &parse_ctrl(cmop deal) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  std::unique_ptr<cm_ovrdps_store> &store = cm_collat_run(top).ovrd.parse_ctrl;
  if (!store) store = std::make_unique<cm_ovrdps_store>();
  store->ctrl.req_asset_attribs = store->attribs.data();
  store->ctrl.req_asset_vals = store->vals.data();
  if (top->ocmop) top->ocmop->ovrdps_ctrlp = &store->ctrl;
  return store->ctrl;
}

int32_t cf_allowed(cmop deal, const pool *pip) {
  const auto fcn = cm_engine_services_table().override_asset_cf_allowed;
  if (!fcn) {
    cm_not_supported(deal, "Asset cash-flow override check of pool", pip->pi_pnum);
    return 0;
  }
  return fcn(deal, pip);
}

void prepare_cf_ctrl(cmop deal, pool *pip) {
  const auto fcn = cm_engine_services_table().prepare_override_asset_cf;
  if (!fcn) {
    cm_not_supported(deal, "Asset cash-flow override control of pool", pip->pi_pnum);
    return;
  }
  fcn(deal, pip);
}

int32_t asset_kind(const cmo *deal, const pool *pip) {
  if (cm_pool_has_saved_names(deal, pip)) return 2;
  return pip->pi_category == CMO_POOL_CAT_REMIC ? 1 : 3;
}

void request(OCMOOVRDPS_CTRL &c, int32_t code) {
  c.req_asset_attribs[c.n_req_attribs] = code;
  c.req_asset_vals[c.n_req_attribs] = OCMOOVRDPS_NOT_PROVIDED;
  ++c.n_req_attribs;
}

// A tranche named COLLAT of the deal's own, not a collateral tranche made for a group.
bool own_collat_tranche(cmop deal) {
  const trp t = cm_find_tranche_named(deal, "COLLAT");
  return t && !cm_made_collat_block(deal, t);
}

// The attributes the deal needs of a taken-over asset, in request order: its term, notional
// flag and coupon always; its pay day when the deal reinvests cash by pay days or its formulas
// name the pool's PAYDATE; its payments per year when they name FREQ; its final date when they
// name REMTERM, BALLOON, MATURTERM or ORIGTERM; its no-writedown mark when they name
// NO_WRITEDOWN; the balances and the shortfall mark when the deal declares asset types; the
// current balance with its basis when asset types are declared, the formulas name the pool's
// balances, or the pools shift onto the collateral periods of an own COLLAT tranche.
void request_attributes(cmop deal, OCMOOVRDPS_CTRL &c) {
  const cmo_items &uses = deal->items;
  for (int32_t code : {OCMOOVRDPS_ASSET_MAX_CF_LENGTH, OCMOOVRDPS_ASSET_NOTIONAL_FLAG,
                       OCMOOVRDPS_ASSET_COUPON})
    request(c, code);
  if (deal->hdr.cmo_cf_reinv_mode > 1 || uses.uses_loan_paydate) request(c, OCMOOVRDPS_ASSET_PAY_DAY);
  if (uses.uses_loan_freq) request(c, OCMOOVRDPS_ASSET_FREQ);
  if (uses.uses_loan_terms) request(c, OCMOOVRDPS_ASSET_FINAL_DATE);
  if (uses.uses_loan_no_writedown) request(c, OCMOOVRDPS_ASSET_NO_WRITEDOWN);
  const bool declared = deal->hdr.asset_types_declared != 0;
  if (declared)
    for (int32_t code : {OCMOOVRDPS_ASSET_BALANCE_A, OCMOOVRDPS_ASSET_BALANCE_B,
                         OCMOOVRDPS_ASSET_PRINCSHORT_PAYBACK_AS_INT})
      request(c, code);
  if (declared || uses.uses_loan_balances ||
      (deal->run.pool_to_coll_shift && own_collat_tranche(deal))) {
    request(c, OCMOOVRDPS_ASSET_CURBAL);
    request(c, OCMOOVRDPS_ASSET_BASIS_FACE);
  }
}

// The provided values of the balance rule, scaled to the pool's face when a basis face was given.
struct provided_balances {
  const double *curbal = nullptr;
  const double *basis = nullptr;
  const double *balance_a = nullptr;
  const double *balance_b = nullptr;
};

// The caller's value truncated to a whole number; one that is not a number or lies outside the
// 32-bit range counts as 0 (converting it would be undefined).
int32_t whole(double v) {
  const bool fits = v > -2147483649.0 && v < 2147483648.0; // false for NaN
  return fits ? static_cast<int32_t>(v) : 0;
}

void apply_pay_day(cmop deal, pool *pip, double v) {
  if (!(v >= 1.0 && v <= 31.0)) {
    cm_errdief(deal, 0, CMO_MSG_OVRDPS_BAD_PAY_DAY, v);
    return;
  }
  const int32_t day = whole(v);
  if (loanattr *la = cm_pars_make_loanattrp(deal, pip)) la->la_payday = day;
  cm_set_pi_reinv_days(deal, pip, cm_pool_ndays_reinv_from_day(deal, pip, day, 1));
}

void apply_term(cmop deal, pool *pip, double v) {
  pip->pi_remterm = whole(v);
  deal->store.max_life_per = std::max(deal->store.max_life_per, pip->pi_remterm);
}

void apply_notional(cmop deal, pool *pip, pi_asset_info *ai, double v) {
  if (v != 0.0 && v != 1.0 && v != 2.0) {
    cm_errdief(deal, 0, CMO_MSG_OVRDPS_BAD_NOTIONAL, v);
    return;
  }
  ai->ai_notional_flag = static_cast<uint8_t>(v);
  if (v == 2.0) pip->pi_pct = 0.0;
}

void apply_princshort_mark(cmop deal, pool *pip, double v) {
  if (v <= 0.0) return;
  if (cmpiserv *s = cm_get_piserv(deal, pip)) s->cmpiserv_flags2 |= kServ2PrincshortPaybackAsInt;
}

// Payments per year, 1 to 24: a pool paid other than monthly gets a servicing record set by the
// engine with that count; the record, when the pool has one, pays every 12 / count months
// (whole months).
void apply_freq(cmop deal, pool *pip, double v) {
  if (!(v >= 1.0 && v <= 24.0)) {
    cm_errdief(deal, 0, CMO_MSG_OVRDPS_BAD_FREQ, v);
    return;
  }
  const int32_t per_year = whole(v);
  if (per_year != kMonthsPerYear)
    if (cmpiserv *s = cm_get_piserv(deal, pip)) s->cmpiserv_pmts_per_year = per_year;
  if (cmpiserv *s = pip->pi_cmpiservp) s->cmpiserv_freqmos = static_cast<uint8_t>(kMonthsPerYear / per_year);
}

// Whole calendar months from one date (yyyymmdd) to a later one; the days do not count.
int32_t months_between(int32_t from, int32_t to) {
  return (to / 10000 - from / 10000) * 12 + (to / 100 % 100 - from / 100 % 100);
}

// The asset's final payment date: its life runs from the determination date of the deal's
// collateral pay date to it, never below 0 months.
void apply_final_date(cmop deal, pool *pip, double v) {
  if (!(v > 0.0)) return;
  const int32_t determ = cm_coll_paydate_to_determdate(deal, deal->clock.coll_base_paydate);
  pip->pi_lifeterm = std::max(0, months_between(determ, whole(v)));
}

// A positive mark: the asset takes no writedowns.
void apply_no_writedown(cmop deal, pool *pip, double v) {
  if (v <= 0.0) return;
  if (cmpiserv *s = cm_get_piserv(deal, pip)) s->cmpiserv_flags |= kServNoWritedown;
}

// One provided value into the pool; the balances wait for the balance rule. Only the codes
// that request_attributes asks for reach here.
void apply_value(cmop deal, pool *pip, pi_asset_info *ai, int32_t code, const double &v,
                 provided_balances &bal) {
  switch (code) {
  case OCMOOVRDPS_ASSET_MAX_CF_LENGTH: apply_term(deal, pip, v); return;
  case OCMOOVRDPS_ASSET_NOTIONAL_FLAG: apply_notional(deal, pip, ai, v); return;
  case OCMOOVRDPS_ASSET_PAY_DAY: apply_pay_day(deal, pip, v); return;
  case OCMOOVRDPS_ASSET_FREQ: apply_freq(deal, pip, v); return;
  case OCMOOVRDPS_ASSET_FINAL_DATE: apply_final_date(deal, pip, v); return;
  case OCMOOVRDPS_ASSET_NO_WRITEDOWN: apply_no_writedown(deal, pip, v); return;
  case OCMOOVRDPS_ASSET_CURBAL: bal.curbal = &v; return;
  case OCMOOVRDPS_ASSET_BASIS_FACE: bal.basis = &v; return;
  case OCMOOVRDPS_ASSET_PRINCSHORT_PAYBACK_AS_INT: apply_princshort_mark(deal, pip, v); return;
  case OCMOOVRDPS_ASSET_BALANCE_A: bal.balance_a = &v; return;
  case OCMOOVRDPS_ASSET_BALANCE_B: bal.balance_b = &v; return;
  case OCMOOVRDPS_ASSET_COUPON: pip->pi_wac = v; return;
  default: cm_errdief(deal, 0, "%s", CMO_MSG_OVRDPS_UNKNOWN_CODE); return;
  }
}

// The balances refer to the basis face when one above a hundredth was given: they are scaled
// to the pool's face, and the factor follows from the current balance.
void apply_balances(pool *pip, pi_asset_info *ai, const provided_balances &bal) {
  const double scale =
      bal.basis && *bal.basis > kMinBasisFace ? pip->pi_origbal / *bal.basis : 1.0;
  if (bal.curbal) {
    pip->pi_curbal = *bal.curbal * scale;
    if (pip->pi_origbal > 0.0) pip->pi_factor = pip->pi_curbal / pip->pi_origbal;
  }
  if (bal.balance_a) ai->ai_balance_a = *bal.balance_a * scale;
  if (bal.balance_b) ai->ai_balance_b = *bal.balance_b * scale;
}

// Applies every provided answer; returns whether all requested values were provided.
bool apply_answers(cmop deal, pool *pip, const OCMOOVRDPS_CTRL &c) {
  pi_asset_info *ai = own_asset_info(deal, pip);
  if (!ai) return false;
  provided_balances bal;
  int32_t provided = 0;
  for (int32_t k = 0; k < c.n_req_attribs; ++k) {
    const double &v = c.req_asset_vals[k];
    if (v == OCMOOVRDPS_NOT_PROVIDED) continue;
    ++provided;
    apply_value(deal, pip, ai, c.req_asset_attribs[k], v, bal);
  }
  apply_balances(pip, ai, bal);
  const bool complete = provided == c.n_req_attribs;
  ai->attribs_complete = complete ? 2 : 1;
  return complete;
}

// The pool is the callback's from now on: the child is not parsed for it.
void take_over(cmop deal, pool *pip) {
  cm_thread_get_matriarch_cmop(deal)->override_asset_applied = 1;
  pi_asset_info *ai = own_asset_info(deal, pip);
  if (ai) ai->not_parsed = 1;
  // Declared asset types make the pool keep its loss and PIK detail, which needs the deal's
  // collateral-run marks.
  if (deal->hdr.asset_types_declared)
    cm_not_supported(deal, "Declared asset types of override asset", pip->pi_pnum);
  if (deal->run.pool_to_coll_shift) deal->extend_coll_vects = 1;
}

// The callback's decision; with `take` set when the asset is to be taken over.
int32_t decide(cmop deal, const pool *pip, const OCMOOVRDPS_CTRL &c, int32_t mode, bool allowed,
               bool complete, bool &take) {
  take = false;
  switch (c.ovrdps_ctrl_flag) {
  case OCMOOVRDPS_TAKE_OVER:
    if (mode != CM_OVRDPS_MODE_PARSE) return 1;
    if (c.n_req_attribs > 0 && pip->pi_remterm == 0) {
      cm_errdief(deal, 0, "%s", CMO_MSG_OVRDPS_ZERO_MAX_CF_LENGTH);
      return 0;
    }
    take = allowed && complete;
    return take ? 1 : 0;
  case OCMOOVRDPS_TAKE_OVER_ALWAYS:
    take = mode == CM_OVRDPS_MODE_PARSE;
    return 1;
  default: return mode;
  }
}

// Fills the parse-control record for the pool and calls the callback; false when the callback
// did not return 0 (the error is raised).
bool run_callback(cmop deal, pool *pip, int32_t mode, OCMOOVRDPS_CTRL &c, bool allowed) {
  const skip_mark_scope mark(pip);
  c.ovrdps_userp = top_settings(deal)->altu_override_asset_parse_userp;
  c.ovrdps_asset_kind = asset_kind(deal, pip);
  c.ovrdps_cf_not_allowed = allowed ? 0 : 1;
  c.ovrdps_ctrl_flag = mode == CM_OVRDPS_MODE_TOPDEAL_ONLY ? OCMOOVRDPS_TAKE_OVER_ALWAYS
                                                           : OCMOOVRDPS_USE_PARSE;
  c.n_req_attribs = 0;
  if (mode == CM_OVRDPS_MODE_PARSE && allowed) request_attributes(deal, c);
  prepare_cf_ctrl(deal, pip);
  if (OCMO *own = deal->ocmop) {
    own->ocmo_latest_cdu_date = deal->clock.latest_cdu_date;
    own->ocmo_latest_cdu_found = deal->coll.latest_cdu_found;
  }
  OCMO *handle = cm_thread_get_matriarch_cmop(deal)->ocmop;
  int answer = 0;
  cm_call_user_callback(deal, [&] { answer = parse_fcn(deal)(handle, pip); });
  if (answer == 0) return true;
  cm_errdief(deal, 0, "%s", CMO_MSG_OVRDPS_RETURN);
  return false;
}

} // namespace

const block *cm_made_collat_block(cmop deal, const tranche *t) {
  const block *b = t->t_blocks ? cmo_link_blockp(deal, t->t_blocks) : nullptr;
  return b && b->blk_pseudo ? b : nullptr;
}

bool cm_pool_has_saved_names(const cmo *deal, const pool *pip) {
  const pi_asset_info *ai = asset_info(pip);
  return deal->coll.replines && ai && ai->ai_saved_pnum;
}

bool cm_pool_taken_over_by_parse_fcn(const cmo *deal, const pool *pip) {
  const cmo *top = cm_thread_get_matriarch_cmop(const_cast<cmop>(deal));
  const pi_asset_info *ai = asset_info(pip);
  return top->override_asset_applied && ai && ai->not_parsed;
}

int32_t cm_call_override_asset_parse_fcn(cmop deal, pool *pip, int32_t mode) {
  if (!parse_fcn(deal)) return mode; // no callback: the engine's own parse
  OCMOOVRDPS_CTRL &c = parse_ctrl(deal);
  bool allowed = false;
  {
    // The override check sees the pool as the callback does: under the skip mark.
    const skip_mark_scope mark(pip);
    allowed = cf_allowed(deal, pip) != 0;
  }
  if (!run_callback(deal, pip, mode, c, allowed)) return 0;
  const bool complete = c.n_req_attribs == 0 || apply_answers(deal, pip, c);
  bool take = false;
  const int32_t result = decide(deal, pip, c, mode, allowed, complete, take);
  if (take) take_over(deal, pip);
  return result;
}

int32_t cm_is_child_skipped_by_override_asset_parse_fcn(cmop deal, const char *child) {
  if (!parse_fcn(deal)) return 0;
  bool found = false;
  for (const pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    const char *name = pip->pi_pnum_long ? pip->pi_pnum_long : pip->pi_pnum;
    if (std::strcmp(name, child) != 0) continue;
    found = true;
    // A line still waiting for its child needs the child parsed.
    const bool linked = pip->pi_cmop || pip->pi_cmop_override;
    if (pip->pi_category != CMO_POOL_CAT_PSEUDO && !linked) return 0;
    if (!cm_pool_taken_over_by_parse_fcn(deal, pip)) return 0;
  }
  return found ? 1 : 0;
}
