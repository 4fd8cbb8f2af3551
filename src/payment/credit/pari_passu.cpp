// What ranks pari passu with a class (see payment/credit/pari_passu.h).
#include "payment/credit/pari_passu.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "clock/deal_clock.h"
#include "deal/items/credit_support.h"
#include "deal/items/lookups.h"
#include "payment/credit/credsupp_state.h"
#include "payment/credit/tranche_credit_support.h"

namespace {

// Gathers the tranches that rank with a class into a caller-supplied list. get_pari_passu_tranches
// walks the deal's class list, filters it through takes_part and lets cm_append_class_tranches
// expand each accepted class at list[*count]. Duplicates are squeezed out whenever the appended
// part reaches the tranche count, which frees room for the next expansion.
constexpr double kMinAmount = 0.0005;
constexpr int32_t kExpandDepth = 100;
constexpr uint8_t kPariPassu = 2;

// Keeps each number's first position and drops its later copies.
int32_t remove_duplicates(int32_t *list, int32_t n) {
  // Compacts in place, since the write position never passes the read position: 7, 3, 7, 5 becomes
  // 7, 3, 5 and returns 3.
  std::unordered_set<int32_t> seen;
  int32_t out = 0;
  for (int32_t i = 0; i < n; ++i)
    if (seen.insert(list[i]).second) list[out++] = list[i];
  return out;
}

// Whether class Q's tranches rank with C's. The deal model marks no separate credit units: every
// class without subclasses stands as one.
bool takes_part(cmop deal, classp c, classp q, int32_t group_flag) {
  if (q != c && (q->class_nsub > 0 || (q->class_flags & CMO_CLF_NO_SUPPORT) ||
                 (group_flag && q->class_support_groupno != c->class_support_groupno)))
    return false;
  // C is tested against itself here too, although it skips the filters above.
  if (cm_class_support_entry(deal, c, q) != kPariPassu) return false;
  return q == c || !q->class_only_special_tranches;
}

} // namespace

void cm_append_class_tranches(cmop deal, classp k, int32_t *list, int32_t *count) {
  // With 10 tranches and 14 entries used, room is 6, which then caps the expansion below.
  const int32_t room = 2 * deal->items.cmo_ntranches - *count;
  if (room <= 0) return;
  int32_t *cursor = list + *count;
  cm_expand_class_to_tranches(deal, k, &cursor, kExpandDepth,
                              std::min(room, deal->items.cmo_ntranches), 1);
  *count = static_cast<int32_t>(cursor - list);
}

void cm_maybe_refresh_set_tranche_credit_support(cmop deal, int32_t) {
  cm_credsupp_state &s = cm_credsupp(deal);
  if (s.cmo_credsupp_use_current != 1 || s.cmo_credsupp_per == deal->curper) return;
  // Leaving here keeps the stored period unchanged, so a later call can still recompute.
  if (!cm_is_payrule_per(deal, deal->curper, nullptr)) return;
  cm_set_tranche_credit_support(deal, 16);
  s.cmo_credsupp_per = deal->curper;
}

int32_t cm_find_first_nonnotional_comb_class(cmop, classp c, int32_t *with_balance) {
  int32_t first = c->class_ncombine;
  // -1 means no balanced class yet; the output then falls back to the first non-notional index,
  // which equals class_ncombine when there is none, so callers must check before indexing.
  int32_t balanced = -1;
  for (int32_t i = 0; i < c->class_ncombine; ++i) {
    const cmo_class *k = c->class_vcombine[i];
    if (!k || k->class_notional_kind != 0) continue;
    if (first == c->class_ncombine) first = i;
    const double bal = k->class_support_curbal;
    if (std::isnan(bal) || bal >= kMinAmount) {
      balanced = i;
      break;
    }
  }
  if (with_balance) *with_balance = balanced >= 0 ? balanced : first;
  return first;
}

void get_pari_passu_tranches(cmop deal, classp c, int32_t *list, int32_t *count,
                             int32_t group_flag) {
  // Entries before start belong to the caller and are neither compared nor moved.
  const int32_t start = *count;
  for (classp q = deal->items.cmo_classp_list; q; q = q->class_next) {
    if (!takes_part(deal, c, q, group_flag)) continue;
    cm_append_class_tranches(deal, q, list, count);
    if (*count - start >= deal->items.cmo_ntranches)
      *count = start + remove_duplicates(list + start, *count - start);
  }
  if (*count - start > 1) *count = start + remove_duplicates(list + start, *count - start);
  if (*count == start) cm_append_class_tranches(deal, c, list, count);
}
