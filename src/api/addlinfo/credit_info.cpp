// The credit and class requests of the additional-info service.
#include "api/addlinfo/credit_info.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "api/addlinfo/addl_info_results.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/credits.h"
#include "deal/items/lookups.h"
#include "expr/parseval.h"
#include "parser/features/daycount_rates.h"

namespace {

// Answers requests about one credit enhancement, or about membership of a block or class in a
// class, by filling the result fields of the caller's info. Control enters at
// cm_addlinfo_credits_classes, which passes the class and CREDIT_INFO requests to their own
// handlers and looks up the credit itself for the rest. CREDIT_INFO goes on through
// cm_get_addl_credit_info, which picks the work by the selector in inpval_int. A credit number in
// range without a record is not an error: the request is served with empty results or untouched
// fields.
constexpr const char *kCreditInfo = "OCMOADDLINFO_CREDIT_INFO";
constexpr int32_t kCoverEntries = 9; // the entries of the OCMOADDLINFO_CREDIT_COVERS vector

// Entries of the coverage vector.
enum : int32_t {
  kCoverLosses = 0,
  kCoverInterest = 1,
  kCoverMaturityBal = 2,
  kCoverMaturityInt = 3,
  kCoverNsint = 4,
  kCoverRounding = 5,
  kCoverRules = 6,
  kCoverCollPrincipal = 7,
  kCoverCollInterest = 8,
};

template <typename T, size_t N> bool any_set(const T (&flags)[N]) {
  return std::any_of(std::begin(flags), std::end(flags), [](T f) { return f != 0; });
}

// 1 for a coverage without FOR list, 2 for one with a list, 0 when not covered.
int32_t cover_code(uint8_t flag, int32_t n_for) { return flag ? (n_for > 0 ? 2 : 1) : 0; }

// Every COVERS form but RULES and MATURITY_INT sets the credit's general coverage.
bool covers_generally(const cmo_credit *c) {
  return any_set(c->cr_covers_losses) || any_set(c->cr_covers_shortfalls) ||
         any_set(c->cr_covers_rounding) || any_set(c->cr_covers_collection) ||
         c->cr_covers_maturity != 0;
}

// The credit of number `no`, or NULL with "Invalid credit num passed - %d" in `rc`.
const cmo_credit *credit_of(cmop deal, OCMO_ADDL_INFO *info, int32_t no, int &rc) {
  // Credit numbers start at 0, so n_credits itself is already out of range.
  if (no < 0 || no >= deal->items.n_credits) {
    rc = cm_addlinfo_fail(deal, info, "Invalid credit num passed - %d", no);
    return nullptr;
  }
  // NULL with `rc` 0 means a valid number without a record, so callers must test `rc` first and
  // the pointer separately.
  rc = 0;
  return deal->items.credits ? deal->items.credits[no] : nullptr;
}

// Sets retval_int to -1 for an external target, or to the tranche number when the target is a
// block that belongs to a tranche. In other cases retval_int is left as it came in.
int excess_trno(cmop deal, OCMO_ADDL_INFO *info, const cmo_credit *c) {
  const int32_t to = c->cr_excess_to;
  if (to == CMO_CRED_EXTERNAL) info->retval_int = -1;
  if (to >= 1 && to <= deal->items.cmo_nblocks) {
    const blkp b = cmo_blockno_p(deal, to);
    if (b && b->blk_trp) info->retval_int = b->blk_trp->t_trno;
  }
  return 0;
}

// The block numbers the credit is ON, each once and ascending.
int on_blocks(cmop deal, OCMO_ADDL_INFO *info, const cmo_credit *c) {
  const int32_t nblocks = deal->items.cmo_nblocks;
  // The vector is indexed by block number, so it needs nblocks + 1 slots. It serves first as a set
  // of marks and then as the result.
  int32_t *marks = cm_addlinfo_vint(deal, info, nblocks + 1);
  if (!marks) return 1;
  std::fill(marks, marks + nblocks + 1, 0);
  if (!c) return 0;
  for (int32_t k = 0; k < c->cr_n_on; ++k) {
    const int32_t n = c->cr_on_numbers[k];
    if (c->cr_on_types[k] == CMO_ON_BLOCK && n >= 0 && n <= nblocks) marks[n] = 1;
    // A class entry marks each block that lies in the class. Marks rather than a list keep a block
    // named both directly and through a class from being counted twice.
    if (c->cr_on_types[k] != CMO_ON_CLASS || !cm_resolve_classno(deal, n)) continue;
    for (int32_t b = 1; b <= nblocks; ++b)
      if (cm_block_is_in_class(deal, b, n)) marks[b] = 1;
  }
  // Packs the marked numbers to the front in place. This works because count never passes b, so no
  // unread mark is overwritten. Marks 0,1,0,1 become 1,3 with count 2; slots from count on still
  // hold old marks and are not part of the result.
  int32_t count = 0;
  for (int32_t b = 0; b <= nblocks; ++b)
    if (marks[b]) marks[count++] = b;
  info->retval_int = count;
  return 0;
}

int covers(cmop deal, OCMO_ADDL_INFO *info, const cmo_credit *c) {
  // One slot more than the reported nine is taken, and it is zeroed with the others.
  int32_t *v = cm_addlinfo_vint(deal, info, kCoverEntries + 1);
  if (!v) return 1;
  std::fill(v, v + kCoverEntries + 1, 0);
  info->retval_int = kCoverEntries;
  if (!c) return 0;
  v[kCoverRules] = c->cr_covers_rules ? 1 : 0;
  // RULES is set before this test because it does not count as general coverage. A credit without
  // general coverage leaves here with the other entries at 0.
  if (!covers_generally(c)) return 0;
  v[kCoverInterest] = cover_code(c->cr_covers_shortfalls[CMO_SHORTFALL_INTEREST],
                                 c->cr_n_shortfall_for[CMO_SHORTFALL_INTEREST]);
  v[kCoverMaturityBal] =
      cover_code(c->cr_covers_maturity & CMO_COVERS_MATURITY_BAL_BIT, c->cr_n_maturity_bal_for);
  v[kCoverMaturityInt] = cover_code(c->cr_covers_maturity_int, c->cr_n_maturity_int_for);
  v[kCoverNsint] = cover_code(c->cr_covers_shortfalls[CMO_SHORTFALL_NSINT],
                              c->cr_n_shortfall_for[CMO_SHORTFALL_NSINT]);
  v[kCoverCollPrincipal] = c->cr_covers_collection[CMO_ACCOUNT_PRINCIPAL] ? 1 : 0;
  v[kCoverCollInterest] = c->cr_covers_collection[CMO_ACCOUNT_INTEREST] ? 1 : 0;
  v[kCoverRounding] = any_set(c->cr_covers_rounding) ? 1 : 0;
  // Losses: 2 while every flagged kind has a FOR list, 1 at the first flagged kind without one.
  for (int32_t k = 0; k < CMO_N_CRED_LOSS_KINDS; ++k) {
    if (!c->cr_covers_losses[k]) continue;
    v[kCoverLosses] = c->cr_n_loss_for[k] > 0 ? 2 : 1;
    // Without this break a later flagged kind that has a list would turn the 1 back into 2.
    if (v[kCoverLosses] == 1) break;
  }
  return 0;
}

// A formula's text in the text buffer; its value at the credit's payment date is not computed
// yet.
int formula_value(cmop deal, OCMO_ADDL_INFO *info, exprp formula, const char *what) {
  cm_addlinfo_text(deal, info, formula);
  return cm_addlinfo_not_supported(deal, info, kCreditInfo, what);
}

// The sources are tried in a fixed order: collection rate (2), formula (1), plain number (1). The
// first one present wins, and 0 means none.
int reinvest_at(cmop deal, OCMO_ADDL_INFO *info, cmo_credit *c) {
  info->retval_int = 0;
  if (c->cr_reinvest_as_collection) {
    info->retval_int = 2;
    // A positive value is stored one above the number reported, so 3 gives 2; a negative one gives
    // 0.
    info->retval_long = c->cr_reinvest_as_collection > 0 ? c->cr_reinvest_as_collection - 1 : 0;
    return 0;
  }
  if (exprp e = c->cr_reinvest_rate_expr) {
    info->retval_int = 1;
    // Hands out the address of the credit's own field, not a copy, so it is good only as long as
    // the credit record lives.
    if (expr_get_origexpr(e)) info->retval_ptr2 = &c->cr_reinvest_rate_expr;
    return formula_value(deal, info, e, "the REINVEST_AT formula value");
  }
  // A rate of 0 or below counts as no rate, and retval_int stays 0.
  if (c->cr_reinvest_rate && c->cr_reinvest_rate->value.value > 0.0) {
    info->retval_int = 1;
    info->retval_dbl = c->cr_reinvest_rate->value.value;
  }
  return 0;
}

// The `has` flag alone decides whether there is a cap, so a cap of 0 is still reported with
// retval_int 1. A formula takes precedence over the number.
int cap(cmop deal, OCMO_ADDL_INFO *info, uint8_t has, double number, exprp formula,
        const char *what) {
  info->retval_int = has ? 1 : 0;
  if (!has) return 0;
  if (formula) return formula_value(deal, info, formula, what);
  info->retval_dbl = number;
  return 0;
}

// The blocks of one FOR list, or of the four loss lists merged (each block once, first seen
// first).
std::vector<int32_t> for_list(const cmo_credit *c, int32_t which) {
  auto list = [](const int32_t *v, int32_t n) {
    // A null list or a negative count gives an empty vector.
    return v ? std::vector<int32_t>(v, v + std::max(n, 0)) : std::vector<int32_t>{};
  };
  // The selectors 0 to 4 match the first five entries of the coverage vector.
  switch (which) {
  case 0: {
    std::vector<int32_t> merged;
    for (int32_t k = 0; k < CMO_N_CRED_LOSS_KINDS; ++k)
      for (int32_t b : list(c->cr_loss_for[k], c->cr_n_loss_for[k]))
        if (std::find(merged.begin(), merged.end(), b) == merged.end()) merged.push_back(b);
    return merged;
  }
  case 1:
    return list(c->cr_shortfall_for[CMO_SHORTFALL_INTEREST],
                c->cr_n_shortfall_for[CMO_SHORTFALL_INTEREST]);
  case 2: return list(c->cr_maturity_bal_for, c->cr_n_maturity_bal_for);
  case 3: return list(c->cr_maturity_int_for, c->cr_n_maturity_int_for);
  case 4:
    return list(c->cr_shortfall_for[CMO_SHORTFALL_NSINT],
                c->cr_n_shortfall_for[CMO_SHORTFALL_NSINT]);
  default: return {};
  }
}

// Each block of the chosen FOR list as its position in the credit's ON list, -1 when not there.
int for_positions(cmop deal, OCMO_ADDL_INFO *info, const cmo_credit *c) {
  info->retval_int = 0;
  // The list is chosen by a double cut to its whole part, so 1.9 picks list 1.
  const double which = std::trunc(info->inpval_dbl);
  // Written as a negated range so that NaN is turned away too, before the cast to an integer.
  if (!(which >= 0.0 && which <= 4.0)) return 0;
  const std::vector<int32_t> blocks = for_list(c, static_cast<int32_t>(which));
  if (blocks.empty()) return 0;
  const auto n = static_cast<int32_t>(blocks.size());
  int32_t *v = cm_addlinfo_vint(deal, info, n + 1);
  if (!v) return 1;
  for (int32_t k = 0; k < n; ++k) {
    // The -1 also keeps the inner loop running, so the first match ends it. With ON numbers 4,7,9
    // and FOR blocks 9,2 the result is 2,-1.
    v[k] = -1;
    for (int32_t on = 0; on < c->cr_n_on && v[k] < 0; ++on)
      if (c->cr_on_numbers[on] == blocks[static_cast<size_t>(k)]) v[k] = on;
  }
  info->retval_int = n;
  return 0;
}

int credit_info(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (info->inpval_ptr)
    return cm_addlinfo_fail_text(deal, info,
                                 "OCMOADDLINFO_CREDIT_INFO: Invalid inpval_ptr value passed  ");
  if (const char *s = info->inpval_str)
    return cm_addlinfo_fail(deal, info,
                            "OCMOADDLINFO_CREDIT_INFO: Invalid inpval_str=%.100s%s value passed ",
                            s, cm_addlinfo_cut_mark(s));
  int rc = 0;
  // Called only for its range check and message; the record is fetched again by
  // cm_get_addl_credit_info.
  credit_of(deal, info, no, rc);
  if (rc) return rc;
  // 1 with a message is a failure of the selector's work, without one an unknown selector.
  const int served = cm_get_addl_credit_info(deal, no, info);
  if (served == 0 || info->retval_msg) return served;
  return cm_addlinfo_fail(deal, info,
                          "OCMOADDLINFO_CREDIT_INFO: invalid ocmo_addl_infop->inpval_int %d",
                          info->inpval_int);
}

// inpval_ptr must point to a cmo_class, of which only class_no is read. inpval_int tells whether
// `no` is a block or a class number; both start at 1.
int in_class(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const auto *k = static_cast<const cmo_class *>(info->inpval_ptr);
  if (!k) return cm_addlinfo_fail_text(deal, info, "bad inpval_ptr");
  switch (info->inpval_int) {
  case OCMOADDLINFO_IN_CLASS_BLOCK:
    if (no < 1 || no > deal->items.cmo_nblocks)
      return cm_addlinfo_fail(deal, info, "bad blockno %d", no);
    info->retval_int = cm_block_is_in_class(deal, no, k->class_no) ? 1 : 0;
    return 0;
  case OCMOADDLINFO_IN_CLASS_CLASS:
    if (no < 1 || no > deal->items.cmo_nclasses)
      return cm_addlinfo_fail(deal, info, "bad classno %d", no);
    info->retval_int = cm_class_is_in_class(deal, no, k->class_no) ? 1 : 0;
    return 0;
  default: return cm_addlinfo_fail(deal, info, "bad inpval_int %d", info->inpval_int);
  }
}

} // namespace

int cm_get_addl_credit_info(cmop deal, int32_t no, OCMO_ADDL_INFO *info) {
  // A number out of range is treated here like a missing record, so the callers that want an error
  // must check it first, as credit_info does.
  cmo_credit *c = no >= 0 && no < deal->items.n_credits && deal->items.credits
                      ? deal->items.credits[no]
                      : nullptr;
  switch (info->inpval_int) {
  case OCMOADDLINFO_CREDIT_INFO_REINVEST_AT: return c ? reinvest_at(deal, info, c) : 0;
  case OCMOADDLINFO_CREDIT_INFO_BALANCE_CAP:
    return c ? cap(deal, info, c->cr_has_balance_cap, c->cr_balance_cap, c->cr_balance_cap_expr,
                   "the BALANCE_CAP formula value")
             : 0;
  case OCMOADDLINFO_CREDIT_INFO_TOTAL_PAYOUT_CAP:
    return c ? cap(deal, info, c->cr_has_total_payout_cap, c->cr_total_payout_cap,
                   c->cr_total_payout_cap_expr, "the TOTAL_PAYOUT_CAP formula value")
             : 0;
  case OCMOADDLINFO_CREDIT_INFO_FOR_LISTS: return c ? for_positions(deal, info, c) : 0;
  default: return 1;
  }
}

int cm_addlinfo_credits_classes(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                int32_t no) {
  // These two leave before the credit look-up: for IN_CLASS `no` is not a credit number, and
  // credit_info checks its inputs before the number.
  if (type == OCMOADDLINFO_IN_CLASS) return in_class(deal, info, no);
  if (type == OCMOADDLINFO_CREDIT_INFO) return credit_info(deal, info, no);
  int rc = 0;
  const cmo_credit *c = credit_of(deal, info, no, rc);
  if (rc) return rc;
  switch (type) {
  case OCMOADDLINFO_CREDIT_EXCESS_TRNO: return c ? excess_trno(deal, info, c) : 0;
  // on_blocks and covers take a null credit themselves, because they still hand out a zeroed
  // vector for it.
  case OCMOADDLINFO_CREDIT_ON_BLOCKS: return on_blocks(deal, info, c);
  case OCMOADDLINFO_CREDIT_TOTAL_PAYOUT_ACCUM:
    if (c) info->retval_dbl = c->cr_total_payout_accum;
    return 0;
  default: return covers(deal, info, c); // OCMOADDLINFO_CREDIT_COVERS
  }
}
