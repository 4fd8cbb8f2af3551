// The rate, servicing-fee and ARM-term fields of OCMOADDLINFO_SET_PI_INFO.
#include "api/addlinfo/rate_setters.h"

#include "api/addlinfo/addl_info_results.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "parser/collateral/pool_cash_services.h"

namespace {

constexpr double kNoLifeCap = 99999.0;
constexpr double kNoLifeFloor = 0.0;
// An index of this number is accepted by cm_set_pi_arm_index without a table lookup and without
// being marked as used.
constexpr int32_t kDummyIndex = -999;

// One ARM term: the step field, the formula slot (NULL: none) and whether the deal keeps it net
// of the servicing fee.
struct arm_term {
  // Pointers to members let cm_set_pi_arm_term write whichever field was asked for through one
  // shared loop.
  double pi_arm::*field;
  exprp cmpiserv::*slot;
  bool net;
};

// Any code not listed falls to the negative-amortization term, so callers must pass only the ARM
// term codes, as the setter's field table does.
arm_term term_of(int32_t field) {
  switch (field) {
  case SET_PI_GROSSMARGIN: return {&pi_arm::piarm_margin, &cmpiserv::cmpiserv_expr_margin, true};
  case SET_PI_ARM_RESETCAP:
    return {&pi_arm::piarm_reset_cap, &cmpiserv::cmpiserv_expr_capresetper, false};
  case SET_PI_ARM_RESETFLOOR:
    return {&pi_arm::piarm_reset_floor, &cmpiserv::cmpiserv_expr_flrresetper, false};
  case SET_PI_ARM_LIFECAP: return {&pi_arm::piarm_life_cap, &cmpiserv::cmpiserv_expr_caplife, true};
  case SET_PI_ARM_LIFEFLOOR:
    return {&pi_arm::piarm_life_floor, &cmpiserv::cmpiserv_expr_flrlife, true};
  case SET_PI_ARM_INIT_PERCAP: return {&pi_arm::piarm_init_percap, nullptr, false};
  default: return {&pi_arm::piarm_max_negam, nullptr, false}; // SET_PI_ARM_MAXNEGAM
  }
}

// The index number is one the deal's index table holds in use.
bool index_referenced(cmop deal, int32_t n) {
  // A number outside the current table triggers the extended fill first; the same range test then
  // runs again because the fill may still not reach it. The upper bound is inclusive.
  if (n < 0 || n > deal->cmo_nindex_info) cm_fill_deal_extended_index_info(deal);
  if (n < 0 || n > deal->cmo_nindex_info || !deal->vindex_info) return false;
  const cmo_vindex_info *rec = deal->vindex_info[n];
  return rec && rec->cmi_name && rec->cmi_name[0];
}

} // namespace

int cm_set_pi_grossrate(const cm_pi_setter &c) {
  pool *pip = c.pip;
  if (pip->pi_armp && pip->pi_armp->arm_stepup && c.info->inpval_str)
    return cm_addlinfo_fail_text(
        c.deal, c.info,
        "OCMOADDLINFO_SET_PI_INFO SET_PI_GROSSRATE: STEPUP loans can't have gross rate formulas");
  // The pre-modification copy keeps the rate (and formula) the loan had before its first change.
  pool *premod = cm_get_unmodified_pip(c.deal, pip, 1);
  // An unset net rate means the copy has not been filled, so later rate changes leave the first
  // snapshot alone. This must run before the loan's rate is overwritten below.
  if (premod && premod->pi_wac == CMO_PI_UNSET_DBL) {
    premod->pi_wac = pip->pi_wac;
    premod->pi_servfee = pip->pi_servfee;
    cmpiserv *s = pip->pi_cmpiservp;
    if (s && s->cmpiserv_expr_grossrate) {
      if (cmpiserv *copy = cm_get_piserv(c.deal, premod)) {
        copy->cmpiserv_expr_grossrate = s->cmpiserv_expr_grossrate;
        // The expression moves to the copy. Were the pointer left here, cm_setter_replace_formula
        // would free an expression the copy still holds.
        s->cmpiserv_expr_grossrate = nullptr;
      }
    }
  }
  // The input is gross: 6.5 with a fee of 0.25 is stored as 6.25.
  pip->pi_wac = c.info->inpval_dbl - pip->pi_servfee;
  cm_setter_replace_formula(c, &cmpiserv::cmpiserv_expr_grossrate);
  return 0;
}

int cm_set_pi_curpmt(const cm_pi_setter &c) {
  c.pip->pi_curpmt = c.info->inpval_dbl;
  cm_setter_replace_formula(c, &cmpiserv::cmpiserv_expr_curpmt);
  return 0;
}

int cm_set_pi_premod_grossrate(const cm_pi_setter &c) {
  pool *premod = cm_get_unmodified_pip(c.deal, c.pip, 1);
  if (!premod) return 0;
  // The copy needs a real fee before the subtraction, so an unset one is taken from the loan.
  if (premod->pi_servfee == CMO_PI_UNSET_DBL) premod->pi_servfee = c.pip->pi_servfee;
  premod->pi_wac = c.info->inpval_dbl - premod->pi_servfee;
  return 0;
}

int cm_set_pi_servfee(const cm_pi_setter &c) {
  pool *pip = c.pip;
  // The input excludes the additional servicing fee, which is added here. With input 0.5,
  // additional fee 0.1 and old fee 0.25, d is 0.35: a net rate of 6.25 becomes 5.90 and the gross
  // rate stays 6.5.
  const double target = c.info->inpval_dbl + cm_addl_serv_fee(c.deal, pip);
  const double d = target - pip->pi_servfee;
  pip->pi_wac -= d;
  pip->pi_servfee += d;
  cm_setter_replace_formula(c, &cmpiserv::cmpiserv_expr_servfee);
  // The net ARM terms follow the fee; "no cap" and "no floor" stay what they are.
  for (pi_arm *a = pip->pi_armp; a; a = a->piarm_next) {
    if (a->piarm_index_code == -1) continue;
    a->piarm_margin -= d;
    if (a->piarm_life_cap != kNoLifeCap) a->piarm_life_cap -= d;
    if (a->piarm_life_floor != kNoLifeFloor) a->piarm_life_floor -= d;
  }
  return 0;
}

int cm_set_pi_arm_term(const cm_pi_setter &c) {
  const arm_term t = term_of(c.field);
  const double fee = t.net ? c.pip->pi_servfee : 0.0;
  // A gross life cap of 12 with a fee of 0.25 is stored as 11.75. The result is false only when
  // the pool has no steps, and the formula is then left untouched.
  const bool armed =
      cm_setter_each_arm_step(c, false, [&](pi_arm &a, double v) { a.*t.field = v - fee; });
  if (!armed) return cm_setter_fail_arm_only(c);
  if (t.slot) cm_setter_replace_formula(c, t.slot);
  return 0;
}

int cm_set_pi_arm_ntillreset(const cm_pi_setter &c) {
  pi_arm *first = c.pip->pi_armp;
  if (!first) return cm_setter_fail_arm_only(c);
  (c.field == SET_PI_ARM_NTILLRESET ? first->piarm_ntill_intreset : first->piarm_ntill_pmtreset) =
      c.info->inpval_int;
  return 0;
}

int cm_set_pi_arm_index(const cm_pi_setter &c) {
  pi_arm *first = c.pip->pi_armp;
  if (!first) return cm_setter_fail_arm_only(c);
  // Kept because the loop below overwrites the code before it can be checked.
  const int32_t old = first->piarm_index_code;
  // With ints set, a vector is read as int32_t and a single inpval_dbl is truncated, so 12.9 gives
  // index 12.
  cm_setter_each_arm_step(
      c, true, [](pi_arm &a, double v) { a.piarm_index_code = static_cast<int32_t>(v); });
  const int32_t n = first->piarm_index_code;
  if (n == kDummyIndex) return 0;
  if (index_referenced(c.deal, n)) {
    cm_set_index_used2(c.deal, n, first->piarm_index_name, nullptr, CMI_USE_DEAL, nullptr);
    return 0;
  }
  // Only the first step is checked; later steps keep the numbers they were given.
  first->piarm_index_code = old;
  return cm_addlinfo_fail(c.deal, c.info, " SET_PI_ARM_INDEX: index %d is not referenced ", n);
}
