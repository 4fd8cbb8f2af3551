// The ORIGBAL_REDUCED_TO and ORIGBAL_CHANGED_TO block keywords: a schedule of (balance, pay
// date) entries that reduce (or change) the block's original balance from those pay dates on. The schedule starts with a head entry one
// month before the block's first pay date that carries the declared original balance.
#include <cmath>
#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/block_keyword_call.h"
#include "parser/tranches/block_keywords.h"
#include "util/calendar.h"

const char CMO_MSG_PBBR_TWICE[] =
    "For deal %.200s block %s ORIGBAL_REDUCED_TO/ORIGBAL_CHANGED_TO already defined";
const char CMO_MSG_PBBR_BAD_KEY[] = "CM_PARS_BLOCK_ORIGBAL_REDUCED_TO: unexpected blk_key";
const char CMO_MSG_PBBR_NEXT_FIRST[] = "NEXT keyword expected before %s";
const char CMO_MSG_PBBR_ZERO_ORIGBAL[] = "zero ORIGBAL block can't have %s";
const char CMO_MSG_PBBR_PAYDD[] = "%s paydate DD must match pay_dd (%d)";
const char CMO_MSG_PBBR_AFTER_FIRST[] = "%s paydates must be later than first paydate (%ld)";
const char CMO_MSG_PBBR_NOT_BEFORE_FIRST[] =
    "%s paydates must be no earlier than first paydate (%ld)";
const char CMO_MSG_PBBR_INCREASE[] = "%s paydates must increase";
const char CMO_MSG_PBBR_DECREASE[] = "ORIGBAL_REDUCED_TO balance must decrease";
const char CMO_MSG_PBBR_TR_PAYDATES[] = "For deal %.200s tranche %s, %dth block has different "
                                        "ORIGBAL_REDUCED_TO paydates from first block";
const char CMO_MSG_PBBR_TR_RATES[] = "For deal %.200s tranche %s, %dth block has different "
                                     "ORIGBAL_REDUCED_TO reduction rates from first block";
const char CMO_MSG_PBBR_TR_STRUCTURE[] = "For deal %.200s tranche %s, %dth block has different "
                                         "ORIGBAL_REDUCED_TO structure as first block";

namespace {

// Timing words, whole words; the index is the timing code.
const char *const pbbr_timing_list[] = {
    "BEFORE_PMT", // 0: the reduction counts before the payment of its pay date
    "AFTER_PMT",  // 1: after it
    nullptr,
};

constexpr double kZeroBalance = 0.0005;
constexpr int32_t kWholeWord = 2;

// A new entry appended after `tail` (the head when tail is NULL goes into the block's slot).
pbbrp append_entry(blk_keys_call &c, pbbrp tail) {
  pbbrp e = cmo_alloc_record<pbbr>(c.deal);
  if (!e) return nullptr;
  (tail ? tail->pbbr_next : c.b->blk_pbbr_list) = e;
  return e;
}

// The checks of one entry against the head, the first pay date and the entry before it; false
// when one refused the entry (the fatal report may come back under an error trap).
bool entry_ok(blk_keys_call &c, const char *kw, const pbbr &e, const pbbr &prev, int32_t payday) {
  cmop deal = c.deal;
  const int32_t first = c.b->blk_base_stage.stage_nextpay;
  const char *fault = nullptr;
  if (e.pbbr_date % 100 != payday) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PBBR_PAYDD, kw, payday);
    return false;
  }
  if (e.pbbr_timing == 0 && e.pbbr_date <= first) fault = CMO_MSG_PBBR_AFTER_FIRST;
  if (e.pbbr_timing != 0 && e.pbbr_date < first) fault = CMO_MSG_PBBR_NOT_BEFORE_FIRST;
  if (fault) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, fault, kw, static_cast<long>(first));
    return false;
  }
  if (e.pbbr_date <= prev.pbbr_date) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PBBR_INCREASE, kw);
    return false;
  }
  return true;
}

// Reads one "balance ON date [EFFECT date]" entry into a new entry after `prev`; NULL when it
// was refused. ORIGBAL_REDUCED_TO balances must not increase; ORIGBAL_CHANGED_TO ones may.
pbbrp read_entry(blk_keys_call &c, const char *kw, pbbrp prev, int32_t timing, int32_t payday,
                 bool must_decrease) {
  cmop deal = c.deal;
  pbbr e;
  e.pbbr_balance = pars_dbl(deal);
  pars_exact(deal, "ON");
  e.pbbr_date = pars_date_chk_errlevel(deal, 0);
  e.pbbr_timing = timing;
  if (!entry_ok(c, kw, e, *prev, payday)) return nullptr;
  if (pars_maybe_len(deal, "EFFECT ")) e.pbbr_effect_date = pars_date_chk_errlevel(deal, 0);
  // An equal balance keeps the original balance where it was, which is no increase.
  if (must_decrease && e.pbbr_balance > prev->pbbr_balance) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PBBR_DECREASE);
    return nullptr;
  }
  e.pbbr_ratio = e.pbbr_balance / c.b->blk_origbal;
  pbbrp made = append_entry(c, prev);
  if (made) *made = e;
  return made;
}

constexpr int8_t kComponentPseudo = 2; // t_kind of a component pseudo tranche
constexpr int8_t kKind15 = 15;
constexpr double kRateTolerance = 0.01;

bool tolerates_differing(const tranche &t) {
  return t.t_kind == kComponentPseudo || t.t_kind == kKind15 ||
         (t.t_kind == CMO_TK_PSEUDO && t.t_type && std::strcmp(t.t_type, "COMBO") == 0);
}

blkp link_block(cmop deal, const trblk &link) {
  return link.blk ? link.blk : cmo_blockno_p(deal, link.blk_no);
}

// The message that block b (position i) earns against the first block f, or NULL when they
// agree: the entries are compared pairwise from the heads.
const char *schedule_fault(const block &f, const block &b) {
  pbbrp e1 = f.blk_pbbr_list, ei = b.blk_pbbr_list;
  for (; e1 && ei; e1 = e1->pbbr_next, ei = ei->pbbr_next) {
    if (ei->pbbr_date != e1->pbbr_date) return CMO_MSG_PBBR_TR_PAYDATES;
    // The rates differ by more than a cent of the two blocks' balances together.
    if (std::fabs(ei->pbbr_ratio - e1->pbbr_ratio) * (b.blk_origbal + f.blk_origbal) >
        kRateTolerance)
      return CMO_MSG_PBBR_TR_RATES;
  }
  return (e1 || ei) ? CMO_MSG_PBBR_TR_STRUCTURE : nullptr;
}

} // namespace

void cm_validate_tr_pb_pbbr_list(cmop deal, trp t) {
  t->t_pbbr_kind = 0;
  const trblk *first_link = t->t_blocks;
  const blkp first = first_link ? link_block(deal, *first_link) : nullptr;
  if (!first) return;
  if (first->blk_pbbr_list) t->t_pbbr_kind = 1;
  int32_t i = 1;
  for (const trblk *l = first_link->next; l; l = l->next) {
    ++i;
    const blkp b = link_block(deal, *l);
    const char *fault = b ? schedule_fault(*first, *b) : nullptr;
    if (!fault) continue;
    t->t_pbbr_kind = 2;
    if (!tolerates_differing(*t))
      cm_errdief(deal, CMO_ERRCHK_FATAL, fault, deal->deal_name.c_str(), cm_longname(&t->t_name),
                 i);
    return;
  }
}

void cm_pars_block_origbal_reduced_to(blk_keys_call &c, int32_t blk_key) {
  cmop deal = c.deal;
  blkp b = c.b;
  if (blk_key != BLK_KW_ORIGBAL_REDUCED_TO && blk_key != BLK_KW_ORIGBAL_CHANGED_TO) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PBBR_BAD_KEY);
    return;
  }
  const char *kw = blk_keyword_list[blk_key];
  if (b->blk_pbbr_list) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PBBR_TWICE, c.dealname(),
                      c.blockname().c_str());
    b->b_pbbr_cdu = b->b_pbbr_cdu_prev = b->b_pbbr_applied = nullptr;
    cm_free_pbbr_list(deal, &b->blk_pbbr_list);
  }
  // ORIGBAL_CHANGED_TO must say when its changes count; ORIGBAL_REDUCED_TO defaults to before.
  const bool changed = blk_key == BLK_KW_ORIGBAL_CHANGED_TO;
  const int32_t timing =
      pars_ith_name_from_list2(deal, pbbr_timing_list, 0, changed ? 1 : 0, kWholeWord, 0);
  const int32_t first = b->blk_base_stage.stage_nextpay;
  if (first <= 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PBBR_NEXT_FIRST, kw);
    return;
  }
  if (b->blk_origbal < kZeroBalance) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PBBR_ZERO_ORIGBAL, kw);
    return;
  }
  pbbrp tail = append_entry(c, nullptr);
  if (!tail) return;
  tail->pbbr_date = addmo_yyyymmdd(first, -1);
  tail->pbbr_balance = b->blk_origbal;
  tail->pbbr_timing = timing;
  const int32_t payday = tail->pbbr_date % 100;
  do {
    tail = read_entry(c, kw, tail, timing, payday, !changed);
  } while (tail && pars_maybe_word(deal, "THEN"));
}
