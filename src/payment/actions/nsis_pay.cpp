// The NONSUP_INTSHORT pay action (see nsis_pay.h).
#include "payment/actions/nsis_pay.h"

#include <algorithm>

#include "deal/items/rule_args.h"
#include "parser/rules/rule_arg_read.h"
#include "payment/actions/pay_block.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"

const char CMO_MSG_NSIS_NEEDS_FROM[] =
    "\"pay: NONSUP_INTSHORT\"  needs  \"from: NONSUP_INTSHORT\"";
extern const char CMO_MSG_BLOCK_AFTER_PCT[]; // "Block# expected after percentage"

namespace {

// Calls fn(argument, block) for each block of a section; an argument that is no block number
// (a percentage) is passed over and must be followed by one. False when an error was reported.
template <class F> bool each_block(cmop deal, const prp *clause, int32_t s, F fn) {
  for (const prap *a = cm_clause_section(clause, s); a; a = a->pra_next) {
    if (a->pra_code < 1 || a->pra_code > deal->items.cmo_nblocks) {
      if (!a->pra_next) {
        cm_prap_errdie(deal, cm_clause_section(clause, 0), CMO_MSG_BLOCK_AFTER_PCT);
        return false;
      }
      a = a->pra_next;
    }
    const blkp b = pra_block(deal, a->pra_code);
    if (!b) return false;
    fn(a, b);
  }
  return true;
}

// The interest the blocks of section s received in the period; -1 when an error was reported.
double section_interest(cmop deal, const prp *clause, int32_t s) {
  double sum = 0.0;
  const bool ok = each_block(deal, clause, s, [&](const prap *, blkp b) { sum += b->blk_int_paid; });
  return ok ? sum : -1.0;
}

} // namespace

void nsis_pay(cmop deal, const prp *clause) {
  cmo_rule_run &run = deal->items.rules.run;
  if (!run.src.src_nsis_clause) {
    cm_prap_errdie(deal, cm_clause_section(clause, 0), CMO_MSG_NSIS_NEEDS_FROM);
    return;
  }
  const double amount = run.cmo_from_amt;
  double total = 0.0;
  for (int32_t s = 0; s < clause->pr_nsegs; ++s) {
    const double v = section_interest(deal, clause, s);
    if (v < 0.0) return;
    total += v;
  }
  if (total > 0.0) {
    for (int32_t s = 0; s < clause->pr_nsegs; ++s) {
      double r = amount * section_interest(deal, clause, s) / total;
      const bool ok = each_block(deal, clause, s, [&](const prap *a, blkp b) {
        const double offer = std::min(r, b->blk_int_paid);
        r = r - offer + pay_one_block_prap(deal, clause, a, b, offer, CMO_PW_OF_CLAUSE);
      });
      if (!ok) return;
    }
  }
  if (cm_dbg_window_open(deal)) cm_rule_trace(deal, "NSIS  %.2f NSIS redistributed\n", amount);
}
