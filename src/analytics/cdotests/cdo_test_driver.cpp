// The CDO test driver and the engine service through which the parse reaches it.
#include "analytics/cdotests/cdo_test_driver.h"

#include <algorithm>
#include <cstdio>

#include "analytics/cdotests/avg_life_test.h"
#include "api/ocmo_cdotest.h"
#include "deal/items/cdo_tests.h"
#include "deal/items/group_record.h"
#include "deal/items/item_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/engine_services.h"
#include "deal/threads/thread_access.h"
#include "parser/front/expr_eval.h"
#include "payment/rules/debugger_seams.h"
#include "symbols/cdotests/diversity_score.h"
#include "symbols/cdotests/weighted_average_tests.h"
#include "util/error_record.h"

namespace {

constexpr const char *kTraceLine = " -- CDOTEST \"%s\" group %d -- %s => (%f)\n";

enum : int32_t {
  kDiversity = 0,
  kDiversityNp = 4,
  kAvgLife = 3,
  kAvgLifeNp = 7,
};

// Together with the four kinds of the enum above, these cover the numbers 0 to 9.
bool is_wavg_kind(int32_t kind) {
  return kind == 1 || kind == 2 || kind == 5 || kind == 6 || kind == 8 || kind == 9;
}

// Relies on the caller having set cdotest_calculated to 0: a kind that matches no branch, or one
// without an expression, keeps that status and its earlier value.
void evaluate(cmop deal, int32_t groupno, int32_t kind, cmo_cdotest &t) {
  if (kind == kDiversity || kind == kDiversityNp) {
    t.cdotest_calculated = 1;
    // The previous detail goes before a new one is stored through the same pointer, and the tag
    // stays at NONE until there is a record for it to describe.
    cm_free_cdotest_modiv(deal, t.cdotest_detail);
    t.cdotest_detail_kind = CDOTEST_DETAIL_NONE;
    t.cdotest_value = cm_moody_diversity_score(deal, groupno, kind == kDiversityNp,
                                               &t.cdotest_errmsg, &t.cdotest_detail);
    if (t.cdotest_detail) t.cdotest_detail_kind = CDOTEST_DETAIL_MODIV;
    // A message from the score turns the status back to 0, although the value is already stored.
    if (t.cdotest_errmsg) t.cdotest_calculated = 0;
  } else if (is_wavg_kind(kind)) {
    t.cdotest_calculated = 1;
    cm_free_cdotest_debtp(deal, t.cdotest_detail);
    t.cdotest_detail_kind = CDOTEST_DETAIL_NONE;
    t.cdotest_value = cm_cdotest_calc_wavg_rate_with_tbl(deal, groupno, kind, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr,
                                                         &t.cdotest_detail);
    if (t.cdotest_detail) t.cdotest_detail_kind = CDOTEST_DETAIL_DEBT;
  } else if (kind == kAvgLife || kind == kAvgLifeNp) {
    t.cdotest_calculated = 1;
    t.cdotest_value = cm_cdotest_calc_avg_life(deal, groupno, kind == kAvgLifeNp);
  } else if (kind >= CMO_N_BUILTIN_CDOTESTS && t.cdotest_expr) {
    t.cdotest_calculated = 1;
    t.cdotest_value = cm_eval_expr(deal, t.cdotest_expr);
  }
}

// The debugger's line after each group's test, and its pause.
void trace(cmop deal, int32_t groupno, const cmo_cdotest &t) {
  if (!deal->hdr.predefined.dbg_on) return;
  char *buf = cm_thread_get_cmoerrp(deal)->msgbuf;
  // Writes into the thread's shared message buffer, cutting the line at its size. A skipped test
  // prints whatever value the record still holds.
  std::snprintf(buf, CMO_MSGBUF_SIZE, kTraceLine, t.cdotest_name ? t.cdotest_name : "", groupno,
                t.cdotest_calculated == 1 ? "Calculated" : "Skipped", t.cdotest_value);
  cmo_dbg_io(deal, 0, buf);
  cm_enter_or_expr(deal);
}

} // namespace

void cm_calc_cdotest(cmop deal, int32_t kind) {
  if (deal->topdeal_only_mark != 0) return;
  // The kind indexes the flags directly, so it must lie within them; cm_calc_cdotests clips its
  // range first.
  if (!deal->cdotest_flags || deal->cdotest_flags[kind] == 0) return;
  // Both ends count: a highest group number of 3 visits the slots 0 to 3, passing over empty ones.
  for (int32_t g = 0; g <= deal->max_groupno; ++g) {
    const group *grp = deal->v_groups ? deal->v_groups[g] : nullptr;
    if (!grp || grp->gp_formula) continue;
    cmo_cdotest *t = cm_group_cdotestp(deal, g, kind, 1, 0);
    if (!t) continue;
    t->cdotest_calculated = 0;
    // A message left from an earlier run would otherwise make evaluate mark a good diversity score
    // as not calculated.
    cmo_release(deal, t->cdotest_errmsg);
    evaluate(deal, g, kind, *t);
    trace(deal, g, *t);
  }
}

void cm_calc_cdotests(cmop deal, int32_t first, int32_t last) {
  // With 12 test names, a request for -1 to 20 runs the kinds 0 to 11; with no names the upper end
  // is -1 and nothing runs.
  last = std::min(last, deal->items.records.n_cdotest_names - 1);
  for (int32_t kind = std::max(first, 0); kind <= last; ++kind) cm_calc_cdotest(deal, kind);
}

void cm_install_cdo_tests() { cm_engine_services_table().calc_cdotests = cm_calc_cdotests; }
