// The hand-out of a tranche's credit-support record (see payment/credit/tranche_credsupp_query.h).
#include "payment/credit/tranche_credsupp_query.h"

#include <cmath>

#include "deal/errors/errdie.h"
#include "deal/items/credit_support.h"
#include "parser/lexer/item_names.h"
#include "payment/credit/credsupp_state.h"
#include "payment/credit/tranche_credit_support.h"

// Finds the stored credit-support record of a tranche for one slot, or gives the caller the reason
// there is none. A chain of tests yields a reason number, which also indexes the message table;
// with no reason, the slot is turned into a mode that picks the record. What is handed out is the
// tranche's own record, not a copy, and it is changed on the way out. Nothing is computed here, so
// the support passes must have run before.
const char *const credsupp_errmsgs[9] = {
    "",
    "Credit support is not meaningful for deals without losses",
    "Pseudo Tranche \"%s\" doesn't have credit support",
    "Notional tranche \"%s\" doesn't have credit support",
    "Calculated credit support is not available for tranche \"%s\" ",
    "Tranche \"%s\" is notional with a complex balance, for which credit support can't be "
    "calculated.",
    "Original credit support is not available for tranche \"%s\" ",
    "Group-directed credit support is not meaningful for tranche \"%s\" ",
    "Tranche \"%s\" has block that is outside of deal",
};

const char CMO_MSG_NULL_TRANCHE_CREDSUPP[] =
    "INTERNAL ERROR: NULL tranche pointer passed to cm_get_tranche_credsupp";

namespace {

constexpr uint32_t kNa = 8888888;
constexpr double kNaAmount = 8888888.0;
constexpr uint16_t kNotCalculated = 0x0001;
constexpr uint16_t kNoOrigSupport = 0x0080;
constexpr uint16_t kEligible = 0x0400;
constexpr int32_t kGroupDirectedFlag = 64;
constexpr int32_t kGroupDirectedMarker = -3;
constexpr int8_t kAllNotional = 2;
constexpr double kMinAmount = 0.0005;

// Each value is an index into credsupp_errmsgs, so the two must be kept in the same order.
enum : int32_t {
  kReasonNone = 0,
  kReasonNoCreditModel = 1,
  kReasonPseudo = 2,
  kReasonNotional = 3,
  kReasonNotCalculated = 4,
  kReasonComplexNotional = 5,
  kReasonNoOriginal = 6,
  kReasonNotGroupDirected = 7,
  kReasonOutside = 8,
};

// The tranche pass skips kinds that fail this same test; a kind accepted only here would get a
// record that pass never filled.
bool pays_kind(const tranche *t) {
  return t->t_kind == CMO_TK_ORDINARY || t->t_kind == 2 || t->t_kind == CMO_TK_CLASS ||
         t->t_kind == CMO_TK_EXCHANGE;
}

bool complex_notional(cmop deal, const tranche *t) {
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    const blkp b = cm_trblk_block(deal, l);
    if (b && (b->blk_notional == 4 || b->blk_notional == 5)) return true;
  }
  return false;
}

// Each block counts by the tranche's share: a latest balance of 100 with a share of 0.25 adds 25.
double latest_balance(cmop deal, const tranche *t) {
  double sum = 0.0;
  for (const trblk *l = t->t_blocks; l; l = l->next)
    if (const blkp b = cm_trblk_block(deal, l)) sum += b->blk_latest_bal * l->prin_share;
  return sum;
}

// The reason, cached on the tranche as its eligible mark when there is none.
int32_t reason_of(cmop deal, trp t, int32_t slot) {
  // Only success is remembered; a failing tranche is tested again on each call. The mark is shared
  // by the slots, so nothing below may be relied on to run per slot.
  if (t->t_cs_flags & kEligible) return kReasonNone;
  int32_t reason = kReasonNone;
  const bool not_calculated = (t->t_cs_flags & kNotCalculated) != 0;
  if (!cm_has_credit_model(deal)) {
    reason = kReasonNoCreditModel;
  } else if (!pays_kind(t)) {
    reason = kReasonPseudo;
  } else if (t->t_notional_type == kAllNotional && not_calculated) {
    reason = kReasonNotional;
  } else if (t->t_outside_of_deal) {
    reason = kReasonOutside;
  } else if (not_calculated) {
    reason = kReasonNotCalculated;
  } else if (t->t_notional_type == kAllNotional) {
    if (complex_notional(deal, t)) reason = kReasonComplexNotional;
  } else if (!cm_get_class_of_tranche(deal, t, 0)) {
    const double bal = slot == 1 ? t->t_origbal : latest_balance(deal, t);
    if (bal < kMinAmount) reason = kReasonNotCalculated;
  }
  if (reason == kReasonNone) t->t_cs_flags |= kEligible;
  return reason;
}

} // namespace

void set_cdo_credit_support_NA_values(cmo_credsupp *rec) {
  if (!rec) return;
  rec->cs_groupno = static_cast<int32_t>(kNa);
  rec->cs_info_flag = static_cast<int32_t>(kNa);
  rec->cs_fully_insured = static_cast<int32_t>(kNa);
  // 8888888 has bit 0x8 set, which the tranche pass reads as a given record; that pass exempts
  // this exact value, so the two constants must stay equal.
  rec->cs_flags = kNa;
  rec->cs_orig = kNaAmount;
  rec->cs_subord = rec->cs_financial_guaranty = rec->cs_letter_of_credit = kNaAmount;
  rec->cs_reserve_fund = rec->cs_excess_int = rec->cs_oc = kNaAmount;
}

cmo_credsupp *cm_get_tranche_credsupp(cmop deal, trp t, int32_t slot, const char **msg,
                                      int32_t *status, int32_t flags) {
  const bool limited = deal->credit_model.cmo_credit_support_reporting_limited != 0;
  if (!t) {
    if (!limited) {
      cm_errdie(deal, 0, nullptr, CMO_MSG_NULL_TRANCHE_CREDSUPP, nullptr, nullptr);
      return nullptr;
    }
    cmo_credsupp *tmpl = &cm_credsupp(deal).template_record;
    set_cdo_credit_support_NA_values(tmpl);
    return tmpl;
  }
  int32_t reason = reason_of(deal, t, slot);
  // Tested outside reason_of because it concerns slot 1 alone, while the eligible mark serves the
  // other slots too.
  if (reason == kReasonNone && slot == 1 && (t->t_cs_flags & kNoOrigSupport))
    reason = kReasonNoOriginal;
  cmo_credsupp *rec = nullptr;
  if (reason == kReasonNone) {
    if (msg) *msg = nullptr;
    // The period slot stands for the latest one until support was computed for a period.
    const int32_t mode = slot == 1                                              ? 1
                         : slot == 2 && cm_credsupp(deal).cmo_credsupp_per >= 1 ? 16
                                                                                : 4;
    if (flags & kGroupDirectedFlag) {
      rec = cm_tranche_credsupp_rec(t, mode, 1);
      if (!rec || rec->cs_groupno != kGroupDirectedMarker) {
        rec = nullptr;
        reason = kReasonNotGroupDirected;
      }
    } else {
      rec = cm_tranche_credsupp_rec(t, mode, 0);
    }
  }
  if (!rec) {
    // A tranche that passed every test but has no record also ends here, with reason 0 and status
    // 1. Messages go out with their %s unfilled, and status is written only on this path.
    if (msg) *msg = credsupp_errmsgs[reason];
    if (status) *status = reason == kReasonNoCreditModel ? 0 : 1;
    return nullptr;
  }
  // Returns before the flag bits are added: 8888888 with 0x1 set becomes 8888889, which the
  // tranche pass would no longer exempt.
  if (limited) {
    set_cdo_credit_support_NA_values(rec);
    return rec;
  }
  // Bits are added to the stored record and never cleared here; tranche flags 0x14 give record
  // bits 0x3.
  if (t->t_cs_flags & 0x4) rec->cs_flags |= 0x1;
  if (t->t_cs_flags & 0x8) rec->cs_flags |= 0x4;
  if (t->t_cs_flags & 0x10) rec->cs_flags |= 0x2;
  return rec;
}
