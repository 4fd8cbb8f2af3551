// The analysed tranche's results shown in the public handle before its statistics.
#include "api/support/tranche_info.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "clock/origbal_schedule.h"
#include "clock/tranche_balances.h"
#include "clock/tranche_dates.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/expenses.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/threads/thread_access.h"
#include "payment/credit/tranche_credsupp_query.h"
#include "payment/interest/store_formats.h"
#include "payment/interest/tranche_py_basis.h"
#include "payment/interest/tranche_record.h"

namespace {

// Where a kind's vector comes from: a store field of the scenario record, or one of the
// utility block's four basic vectors.
enum : int32_t {
  kBasicPrincipal = -1,
  kBasicInterest = -2,
  kBasicCashflow = -3,
  kBasicBalance = -4,
};

struct kind_field {
  const char *kind; // name in ocmotv_name_list
  int32_t field;    // store field, or a basic vector
};

constexpr kind_field kRegular[] = {
    {"PRINCIPAL", kBasicPrincipal}, {"INTEREST", kBasicInterest}, {"CASHFLOW", kBasicCashflow},
    {"BALANCE", kBasicBalance}, {"SCHEDPRINCIPAL", 4}, {"UNSCHEDPRINCIPAL", 12}, {"TAXPV", 85},
    {"CF_ATTRIB", 93}, {"ACCRDIRPRINCIPAL", 13}, {"ACCRUEDPRINCIPAL", 14}, {"NOTIONAL_BAL", 11},
    {"BEGNOTIONAL_BAL", 15}, {"OPTIMALPRINCIPAL", 16}, {"LOSSPRINCIPAL", 17}, {"WRITEDOWN", 6},
    {"WRITEDOWNACCUM", 18}, {"OPTIMALINTEREST", 5}, {"INTSHORTPAIDBACK", 7},
    {"PRINCSHORTPAIDBACK", 33}, {"INTSHORTLOST", 19}, {"INTSHORTTOACCUM", 8},
    {"INTSHORTACCUM", 9}, {"INTWRITEDOWN", 20}, {"PREPAYPENALTY", 10}, {"EXCESSDEFINT", 21},
    {"CLASS_PREPAYPCT", 22}, {"CLASS_ENTITLED", 23}, {"COUPONCAPSHORT", 24},
    {"ACCUMCPCAPSHORT", 29}, {"PAYBACKCPCAPSHORT", 25}, {"PIKCURBAL", 26}, {"PIKCURPMT", 27},
    {"PIKCURAMT", 28}, {"SUPPORT_PCT", 86}, {"UNREALIZED_WRITEDOWNACCUM", 87},
    {"IMPLIED_WRITEDOWN", 88}, {"DAYS_ACCRUED", 90}, {"COUPON", 89}, {"WDBALINT", 30},
    {"WDBALINTACCUM", 31}, {"WDBALINTPAYBACK", 32}, {"ACCUM_DEFERCLAIM_DUE", 34},
    {"ACCUM_DEFERCLAIM_INT_DUE", 35}, {"DEFERCLAIM_CURPAID", 37}, {"DEFERCLAIM_INT_CURPAID", 38},
    {"PY_BASIS_BAL", 91}, {"COUPONCAPRATE", 92}};

constexpr kind_field kCollateral[] = {
    {"PRINCIPAL", kBasicPrincipal}, {"INTEREST", kBasicInterest}, {"CASHFLOW", kBasicCashflow},
    {"BALANCE", kBasicBalance}, {"SCHEDPRINCIPAL", 4}, {"UNSCHEDPRINCIPAL", 12}, {"TAXPV", 85},
    {"CF_ATTRIB", 93}, {"COLLAT_ORIGBAL", 13}, {"COLLAT_PREVBAL", 14}, {"COLLAT_CURBAL", 11},
    {"COLLAT_LIQUIDATED", 16}, {"COLLAT_RECOVERED", 17}, {"COLLAT_SERV_GROSS", 6},
    {"COLLAT_MASTSERV_GROSS", 18}, {"COLLAT_COMPENSATED", 5}, {"COLLAT_TRUSTEE", 7},
    {"COLLAT_GROSSMARGIN", 19}, {"COLLAT_EXPENSE", 8}, {"COLLAT_LOSS_ACCUM", 9},
    {"COLLAT_PP_POINTS", 20}, {"COLLAT_PREPAYPENALTY", 10}, {"COLLAT_EXCESSDEFINT", 21},
    {"COLLAT_NEGAM", 15}, {"COLLAT_SHIFTPCT", 22}, {"COLLAT_REDUCE_TEST", 23},
    {"COLLAT_OPTIMALINTEREST", 24}, {"COLLAT_CFREINV", 29}, {"COLLAT_ASSETREINV", 25},
    {"COLLAT_EXCESS_INT", 26}, {"COLLAT_CASH_REDUCTION", 27}, {"COLLAT_ACCUMDEFERINT", 28},
    {"COLLAT_CAPITALIZEDINT", 30}, {"COLLAT_CONSFEE", 31}, {"COLLAT_ISPPMT", 33},
    {"COLLAT_SAPPMT", 34}, {"COLLAT_REPAYFEE", 35}, {"COLLAT_BBRR_SHORTFALL", 76},
    {"COLLAT_STL_NUM_UNITS", 77}, {"COLLAT_DELINQ_BALANCE", 36}, {"COLLAT_DELINQ_INTEREST", 37},
    {"COLLAT_DELINQ_PRINCIPAL", 38}, {"COLLAT_DELINQ_INTPAYBACK", 39},
    {"COLLAT_DELINQ_PRINCPAYBACK", 40}, {"COLLAT_DELINQ_PRINCCAPPED", 80},
    {"COLLAT_INT_REDUCTION", 58}, {"COLLAT_RML_MIP_AMT", 41}, {"COLLAT_RML_SERV_AMT", 42},
    {"COLLAT_RML_SCHED_PMT", 43}, {"COLLAT_RML_DRAW_AMT", 44}, {"COLLAT_RML_MAX_CLAIM_AMT", 45},
    {"COLLAT_RML_PRINCIPAL_LIMIT", 46}, {"COLLAT_RML_AVAILABLE_LOC", 47},
    {"COLLAT_RML_FHA_PUT", 48}, {"COLLAT_CDS_NOTIONAL_AMORT", 49},
    {"COLLAT_UNREALIZED_WRITEDOWNACCUM", 50}, {"COLLAT_IMPLIED_WRITEDOWN", 51},
    {"COLLAT_PERFORMING_BAL", 52}, {"COLLAT_NEW_DEFAULT_AMT", 53}, {"COLLAT_DRAW_AMT", 54},
    {"COLLAT_PIKCURBAL", 55}, {"COLLAT_PIKCURPMT", 56}, {"COLLAT_PIKCURAMT", 57},
    {"COLLAT_CFADJ_ADDL_LOSS", 59}, {"COLLAT_CFADJ_ADDL_MISCINT", 78},
    {"COLLAT_CFADJ_ADDL_PRINC", 79}, {"COLLAT_EXCESS_INTLOSS", 60}, {"COLLAT_AHB_INT", 72},
    {"COLLAT_AHB_INT_RELEASED", 73}, {"COLLAT_AHB_PRINC", 74}, {"COLLAT_AHB_PRINC_RELEASED", 75},
    {"COLLAT_PRINC_DUE_UNPAID", 81}, {"COLLAT_PRINC_DUE_CURPAID", 82}, {"COLLAT_DEFERINT", 83},
    {"COLLAT_BALLOONEXT_FEE", 84}};

constexpr kind_field kCredit[] = {
    {"BALANCE", kBasicBalance}, {"PRINCIPAL", kBasicPrincipal}, {"INTEREST", kBasicInterest},
    {"CASHFLOW", kBasicCashflow}, {"CF_ATTRIB", 93}, {"CREDIT_REINVEST", 7},
    {"CREDIT_DEPOSIT", 19}, {"CREDIT_WITHDRAW", 18}, {"CREDIT_WITHD_INTSHORT", 4},
    {"CREDIT_WITHD_LOSS", 12}, {"CREDIT_WITHD_EXCESS", 13}, {"CREDIT_WITHD_OTHER", 16},
    {"CREDIT_BALANCE", 14}, {"CREDIT_INIT_BALANCE", 11}, {"CREDIT_BALANCE_CAP", 17},
    {"CREDIT_TOTAL_PAYOUT_CAP", 6}, {"CREDIT_ACCUM_DEFERCLAIM", 8},
    {"CREDIT_ACCUM_DEFERCLAIM_INT", 9}, {"CREDIT_CUR_DEFERCLAIM_INT", 20},
    {"CREDIT_DEFERCLAIM_CURPAID", 37}, {"CREDIT_DEFERCLAIM_INT_CURPAID", 38}};

constexpr kind_field kExpense[] = {{"BALANCE", kBasicBalance},
                                   {"CF_ATTRIB", 93},
                                   {"EXPENSE_CURDUE", 6},
                                   {"EXPENSE_CURPAID", kBasicInterest},
                                   {"EXPENSE_UNPAID", 4}};

// A child deal shows these again with the regular mapping, whatever its path.
constexpr const char *kChildAgain[] = {"PRINCIPAL",     "INTEREST",         "CASHFLOW",
                                       "BALANCE",       "SCHEDPRINCIPAL",   "UNSCHEDPRINCIPAL",
                                       "TAXPV",         "CF_ATTRIB",        "PREPAYPENALTY"};

// Collateral kinds a deal without collateral losses has no use for.
constexpr const char *kLossKinds[] = {
    "COLLAT_LIQUIDATED", "COLLAT_RECOVERED", "COLLAT_COMPENSATED", "COLLAT_LOSS_ACCUM",
    "COLLAT_EXCESSDEFINT", "COLLAT_SHIFTPCT", "COLLAT_REDUCE_TEST", "COLLAT_EXCESS_INT",
    "COLLAT_DEFERINT", "COLLAT_ACCUMDEFERINT", "COLLAT_CAPITALIZEDINT", "COLLAT_CONSFEE",
    "COLLAT_DELINQ_BALANCE", "COLLAT_DELINQ_INTEREST", "COLLAT_DELINQ_PRINCIPAL",
    "COLLAT_DELINQ_INTPAYBACK", "COLLAT_DELINQ_PRINCPAYBACK", "COLLAT_CDS_NOTIONAL_AMORT",
    "COLLAT_UNREALIZED_WRITEDOWNACCUM", "COLLAT_IMPLIED_WRITEDOWN", "COLLAT_NEW_DEFAULT_AMT",
    "COLLAT_CFADJ_ADDL_LOSS", "COLLAT_EXCESS_INTLOSS", "ADVANCED_INT", "ADVANCED_PRINC",
    "ACCUM_ADVANCE_ONLIQ", "ACCUM_INTLOSS_ONLIQ", "ACCUM_INTRECOV_ONLIQ",
    "COLLAT_DELINQ_PRINCCAPPED", "COLLAT_PRINC_DUE_UNPAID", "COLLAT_PRINC_DUE_CURPAID",
    "COLLAT_STL_STATUS_VECTORS", "COLLAT_FORB_AMT", "COLLAT_FORB_RECOV", "COLLAT_FORB_ACCUM",
    "UNADVANCED_INTLOSS"};

constexpr const char *kCreditDeferClaimKinds[] = {
    "CREDIT_ACCUM_DEFERCLAIM", "CREDIT_ACCUM_DEFERCLAIM_INT", "CREDIT_CUR_DEFERCLAIM_INT",
    "CREDIT_DEFERCLAIM_CURPAID", "CREDIT_DEFERCLAIM_INT_CURPAID"};
constexpr const char *kDeferClaimKinds[] = {"ACCUM_DEFERCLAIM_DUE", "ACCUM_DEFERCLAIM_INT_DUE",
                                            "DEFERCLAIM_CURPAID", "DEFERCLAIM_INT_CURPAID"};
constexpr const char *kHoldbackKinds[] = {"COLLAT_AHB_INT", "COLLAT_AHB_INT_RELEASED",
                                          "COLLAT_AHB_PRINC", "COLLAT_AHB_PRINC_RELEASED"};

// Store fields of the fixed vectors after the four basic ones (the kinds SCHEDPRINCIPAL to
// PREPAYPENALTY in kind order, then CLASS_PREPAYPCT, CLASS_ENTITLED, ACCUMCPCAPSHORT,
// PAYBACKCPCAPSHORT and TAXPV); EXCESSDEFINT shows the zero vector.
using fixed_slot = const double *OCMO::*;
struct fixed_field {
  fixed_slot slot;
  int32_t field; // -1: the zero vector
};
constexpr fixed_field kFixed[] = {
    {&OCMO::ocmot_vschedprincipal, 4},     {&OCMO::ocmot_vunschedprincipal, 12},
    {&OCMO::ocmot_vaccrdirprincipal, 13},  {&OCMO::ocmot_vaccruedprincipal, 14},
    {&OCMO::ocmot_vnotional_bal, 11},      {&OCMO::ocmot_vbegnotional_bal, 15},
    {&OCMO::ocmot_voptimalprincipal, 16},  {&OCMO::ocmot_vlossprincipal, 17},
    {&OCMO::ocmot_vwritedown, 6},          {&OCMO::ocmot_vwritedownaccum, 18},
    {&OCMO::ocmot_voptimalinterest, 5},    {&OCMO::ocmot_vintshortpaidback, 7},
    {&OCMO::ocmot_vintshortlost, 19},      {&OCMO::ocmot_vintshorttoaccum, 8},
    {&OCMO::ocmot_vintshortaccum, 9},      {&OCMO::ocmot_vintwritedown, 20},
    {&OCMO::ocmot_vprepaypenalty, 10},     {&OCMO::ocmot_vexcessdefint, -1},
    {&OCMO::ocmot_vclass_prepaypct, 22},   {&OCMO::ocmot_vclass_entitled, 23},
    {&OCMO::ocmot_vaccumcpcapshort, 29},   {&OCMO::ocmot_vpaybackcpcapshort, 25},
    {&OCMO::ocmot_vtaxpv, 85}};

// Student-loan status vectors: store fields 94 to 105 in a 14-slot array.
constexpr int32_t kFirstStlField = 94;
constexpr int32_t kStlFields = 12;
constexpr int32_t kStlSlots = 14;

// The shared zero vector holds a value for every period a store keeps.
const double *zero() { return cZEROVECT; }

// The public vector code of a kind name; the names are looked up in a table made once.
int32_t code_of(const char *name) {
  static const std::unordered_map<std::string_view, int32_t> codes = [] {
    std::unordered_map<std::string_view, int32_t> m;
    for (int32_t k = 0; ocmotv_name_list[k]; ++k) m.emplace(ocmotv_name_list[k], k);
    return m;
  }();
  const auto it = codes.find(name);
  return it == codes.end() ? -1 : it->second;
}

// What one call works with.
struct exposure {
  OCMO *h;
  cmop deal;
  trp t;
  const mb *block;
  const double *const *fields; // the scenario record's 108 per-field vectors
};

const double *source(const exposure &e, int32_t field) {
  switch (field) {
  case kBasicPrincipal: return e.block->mb_vprincipal;
  case kBasicInterest: return e.block->mb_vinterest;
  case kBasicCashflow: return e.block->mb_vcashflow;
  case kBasicBalance: return e.block->mb_vbalance;
  default: return e.fields[field];
  }
}

bool selected(const exposure &e, int32_t code) { return e.deal->store.vect_level[code] >= 2; }

void expose(const exposure &e, const kind_field &kf) {
  const int32_t code = code_of(kf.kind);
  if (code >= 0 && selected(e, code)) e.h->ocmot_vkind[code] = source(e, kf.field);
}

template <size_t N> void expose_table(const exposure &e, const kind_field (&table)[N]) {
  for (const kind_field &kf : table) expose(e, kf);
}

void blank(const exposure &e, const char *kind) {
  const int32_t code = code_of(kind);
  if (code >= 0 && e.h->ocmot_vkind[code]) e.h->ocmot_vkind[code] = zero();
}

template <size_t N> void blank_all(const exposure &e, const char *const (&kinds)[N]) {
  for (const char *k : kinds) blank(e, k);
}

// The group of a collateral tranche: its first block's.
int32_t collat_groupno(cmop deal, const tranche *t) {
  if (!t->t_blocks) return 0;
  const blkp b = t->t_blocks->blk ? t->t_blocks->blk : cmo_blockno_p(deal, t->t_blocks->blk_no);
  return b ? b->blk_groupno : 0;
}

bool models_losses(cmop deal) { return deal->store.with_losses != 0; }

void student_loan_vectors(const exposure &e) {
  cmop deal = e.deal;
  const int32_t code = code_of("COLLAT_STL_STATUS_VECTORS");
  if (!selected(e, code) || !deal->store.has_stl) return;
  std::vector<const double *> &slots = deal->stats.stats_stl_vects;
  if (slots.empty()) slots.assign(kStlSlots, nullptr);
  for (int32_t i = 0; i < kStlFields; ++i) slots[i] = e.fields[kFirstStlField + i];
  e.h->ocmot_vstl_status = slots.data();
}

void collateral_path(const exposure &e) {
  expose_table(e, kCollateral);
  for (int32_t i = 0; ocmo_addlvect_ocmotv_list[i] >= 0; ++i) {
    const int32_t code = ocmo_addlvect_ocmotv_list[i];
    if (selected(e, code)) e.h->ocmot_vkind[code] = e.fields[ocmo_addlvect_dskio_list[i]];
  }
  student_loan_vectors(e);
  const int32_t g = collat_groupno(e.deal, e.t);
  // The deal model keeps no class-tree reinvestment: a group other than 0 takes no part in it.
  if (g != 0) blank(e, "COLLAT_CFREINV");
  const std::vector<int32_t> groups = cmo_get_support_basis_groups(e.deal, 0);
  if (std::find(groups.begin(), groups.end(), g) == groups.end()) blank(e, "COLLAT_EXCESS_INT");
  if (!models_losses(e.deal)) blank_all(e, kLossKinds);
  // The deal model has no switch that enables gross-margin reporting: it is off.
  blank(e, "COLLAT_GROSSMARGIN");
}

// The class whose settings decide a regular tranche's class blanking: a class pseudo tranche's
// own class, else each block's class.
void class_blanking(const exposure &e, const cmo_class *c, bool block_class) {
  if (!c) return;
  if (c->class_propagate_sched_unsched == 2) {
    blank(e, "SCHEDPRINCIPAL");
    blank(e, "UNSCHEDPRINCIPAL");
  }
  if (!block_class) return;
  constexpr int32_t kNoAccum = 3, kFalse = 2;
  if (c->class_shortfalls_earn_int[CMO_SHORTFALL_COUPONCAP] == kNoAccum)
    blank(e, "ACCUMCPCAPSHORT");
  if (c->class_shortfalls_payback[CMO_SHORTFALL_COUPONCAP] == kFalse) {
    blank(e, "COUPONCAPSHORT");
    blank(e, "PAYBACKCPCAPSHORT");
  }
}

void regular_path(const exposure &e) {
  expose_table(e, kRegular);
  const trp t = e.t;
  const int32_t cpcap_rate = code_of("COUPONCAPRATE");
  if (!t->t_has_cpcap) e.h->ocmot_vkind[cpcap_rate] = nullptr;
  // A whole-loan tranche without a credit-support record reports no support percentage.
  if (models_losses(e.deal) && !cm_get_tranche_credsupp(e.deal, t, 0, nullptr, nullptr, 0))
    blank(e, "SUPPORT_PCT");
  const int8_t closing = e.deal->closing_sched_case;
  if (closing != 1 && closing != 2) {
    if (t->t_kind == CMO_TK_CLASS) {
      class_blanking(e, cm_resolve_classno(e.deal, t->t_class_no), false);
    } else {
      for (const trblk *l = t->t_blocks; l; l = l->next) {
        const blkp b = l->blk ? l->blk : cmo_blockno_p(e.deal, l->blk_no);
        if (b) class_blanking(e, b->blk_classp, true);
      }
    }
  }
  // Deferred claims and account holdbacks are not in the deal model: no tranche carries them.
  blank_all(e, kDeferClaimKinds);
  blank_all(e, kHoldbackKinds);
}

void fixed_vectors(const exposure &e) {
  OCMO *h = e.h;
  h->ocmot_vprincipal = e.block->mb_vprincipal;
  h->ocmot_vinterest = e.block->mb_vinterest;
  h->ocmot_vcashflow = e.block->mb_vcashflow;
  h->ocmot_vbalance = e.block->mb_vbalance;
  for (const fixed_field &f : kFixed) h->*f.slot = f.field < 0 ? zero() : e.fields[f.field];
  if (const double *v = h->ocmot_vkind[code_of("SCHEDPRINCIPAL")]) h->ocmot_vschedprincipal = v;
  if (const double *v = h->ocmot_vkind[code_of("UNSCHEDPRINCIPAL")]) h->ocmot_vunschedprincipal = v;
}

double face_of(const OCMO *h, cmop deal, trp t, double given) {
  const double own = t->t_origbal;
  if (given > 0.0 && own > 0.0) return given;
  if (t->t_pbbr_kind == 0 || !cm_tr_reduced_to_zero_start(deal, t)) return own;
  const int32_t issue = static_cast<int32_t>(h->ocmo_issue_date);
  const double at_issue = cm_get_tr_orig_bal(deal, t, 0, issue, 0, nullptr);
  return given > 0.0 && at_issue > 0.0 ? given : 0.0;
}

// The scenario record's per-field vectors, or a record of zero vectors when the current
// scenario has none.
const double *const *scenario_fields(cmop deal, std::array<const double *, CMO_DSKIO_NFLDS> &temp) {
  const cmo_store_fields &s = deal->store;
  const int32_t ith = s.ith_scen;
  if (ith >= 0 && ith < s.n_scen_dskiop && ith < static_cast<int32_t>(s.v_scen_dskiop.size()) &&
      s.v_scen_dskiop[ith])
    return s.v_scen_dskiop[ith]->scen_fld_vect;
  temp.fill(zero());
  return temp.data();
}

// The run's balance of the tranche at the start of its statistics stream, when that stream
// starts after run periods that no update reported (a settlement past a pay date of the run):
// the update's balance still holds the payments the run projected up to settlement. Below 0: the
// stream starts at the update, whose balance stands.
double balance_after_unreported_periods(const OCMO *h, cmop deal, const tranche *t) {
  const int32_t i = t->t_trno;
  if (!h->ocmo_tr_start_bal || !h->ocmo_tr_cur_bal || i < 0 || i > h->ocmo_max_trancheno)
    return -1.0;
  if (cm_tranche_marks(deal, t).first_payper <= deal->clock.startper) return -1.0;
  return h->ocmo_tr_start_bal[i];
}

// After unreported run periods the position the stream prices is the run's balance at
// settlement: a basis of the current balance and the factor of the net money follow it (the
// factor is kept in the tranche, where the net money reads it).
void settle_past_unreported_periods(OCMO *h, cmop deal, trp t, double factor,
                                    double *py_basis, int32_t explicit_basis,
                                    double *netmoney_factor) {
  constexpr double kLeast = 0.0005;
  const double settled = balance_after_unreported_periods(h, deal, t);
  if (settled < 0.0) return;
  if (!explicit_basis && cmo_get_tranche_py_basis_type(h, deal, t, 0) == CMO_PY_BASIS_PRINC_BAL)
    *py_basis = settled * factor;
  if (t->t_origbal >= kLeast) *netmoney_factor = t->t_settle_factor = settled / t->t_origbal;
}

} // namespace

double cm_tranche_actual_factor(cmop deal, trp t) {
  constexpr double kLeast = 0.0005;
  const double balance = t->t_blocks ? cm_tr_curbal(deal, t, 1, 0) : t->t_bal;
  double factor = 0.0;
  if (t->t_origbal >= kLeast) factor = balance / t->t_origbal;
  else if (t->t_orig_py_bal >= kLeast) factor = balance / t->t_orig_py_bal;
  t->t_factor = factor;
  return factor;
}

void cm_itranche_info(OCMO *h, int32_t trno, double face_given, double factor, double *py_basis,
                      double *face, int32_t *days_accrued, int32_t *days_till_nxtpay,
                      double *actual_factor, double *netmoney_factor, const double **surplus,
                      int32_t *explicit_basis) {
  cmop deal = h->ocmo_cmop;
  const mb *block = cm_thread_get_util_mbp(deal);
  const trp t = cm_tr_lookup(deal, trno);
  if (!t || !block) return;
  deal->stats.stats_trno = trno;
  *face = face_of(h, deal, t, face_given);
  *days_accrued = t->t_days_accrued;
  *days_till_nxtpay = t->t_days_to_next_pay;
  // The blocks stand at the end of the latest run by now: the factor is the one of the update,
  // which the handle's tranche information holds.
  *actual_factor = h->ocmo_tr_actual_factor && trno <= h->ocmo_max_trancheno
                       ? h->ocmo_tr_actual_factor[trno]
                       : cm_tranche_actual_factor(deal, t);
  *netmoney_factor = t->t_settle_factor;
  // No scenario of the store keeps a surplus vector yet.
  *surplus = zero();

  std::fill(std::begin(h->ocmot_vkind), std::end(h->ocmot_vkind), nullptr);
  const std::vector<int32_t> &paydates = deal->stats.stats_vpaydates;
  h->ocmot_vpaydates = paydates.empty() ? nullptr : paydates.data();
  h->ocmot_vstl_status = nullptr;
  const int32_t surplus_code = code_of("SURPLUS");
  if (deal->store.vect_level[surplus_code] >= 2) h->ocmot_vkind[surplus_code] = *surplus;

  std::array<const double *, CMO_DSKIO_NFLDS> temp{};
  const exposure e{h, deal, t, block, scenario_fields(deal, temp)};
  if (cm_is_collat_tranche(t)) {
    collateral_path(e);
  } else if (t->t_credp) {
    expose_table(e, kCredit);
    if (!t->t_credp->cr_claim_buckets) blank_all(e, kCreditDeferClaimKinds);
  } else if (t->t_expp) {
    expose_table(e, kExpense);
    if (t->t_expp->exp_ref_trancheno < 1) blank(e, "BALANCE");
  } else {
    regular_path(e);
  }
  if (deal->parent)
    for (const char *kind : kChildAgain)
      for (const kind_field &kf : kRegular)
        if (std::strcmp(kf.kind, kind) == 0) expose(e, kf);
  fixed_vectors(e);

  if (t->t_cab_basis > 0.0) {
    *py_basis = t->t_cab_basis * factor;
    *explicit_basis = 1;
  } else {
    *py_basis = cmo_get_tranche_py_basis(h, deal, t, 0, factor, 1);
    *explicit_basis = 0;
  }
  settle_past_unreported_periods(h, deal, t, factor, py_basis, *explicit_basis, netmoney_factor);
}
