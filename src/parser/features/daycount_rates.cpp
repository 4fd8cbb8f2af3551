// Day-count conventions of deal files, their copies, and interest-rate records.
#include "parser/features/daycount_rates.h"

#include <cstring>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/scenario_vectors.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"

// Reads day counts and interest-rate records from the deal text at the shared cursor.
// cmo_pars_daycount does the method reading for both rate readers. Since it returns NULL both for
// a plain 30360 and for no method at all, callers go by its found flag to decide whether to
// replace what the record holds. The two rate readers differ there: cm_pars_intrate stores that
// NULL as it is, while cm_pars_full_intrate turns it into an explicit default record.
const char CMO_MSG_DAYCOUNT_NO_VALUE[] =
    "For deal %.200s value or scenario should follow DAYCOUNT keyword";
const char CMO_MSG_DAYCOUNT_BAD_FOR[] = "For deal %.200s incorrect DAYCOUNT keyword with FOR";
const char CMO_MSG_INTRATE_NULL[] = "CM_PARS_INTRATE: NULL intratep parameter";

namespace {

// Reads the per-period methods from the method word at `at` into the record: at least two
// elements, each the vector's value truncated to a method code.
void pars_daycount_vector(cmop deal, pool *pip, char *at, daycount *dc) {
  // The method word was already consumed as a single method, so the cursor goes back to it: the
  // vector reader needs the whole notation from its first word.
  deal->rec_cursor = at;
  std::vector<double> scratch(CMO_DAYCOUNT_VECT_MAX + 1);
  const int32_t n = cm_pars_scen_vect_full(deal, CMO_DAYCOUNT_VECT_MAX, scratch.data(), 0,
                                           blk_daycount_list, blk_daycount_vals, pip, 0);
  // A count of 0 means nothing usable was read, and 1 means FOR led to no second element; each has
  // its own message. If the error returns, the record keeps the single method set by the caller.
  if (n < 2) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, n == 0 ? CMO_MSG_DAYCOUNT_NO_VALUE : CMO_MSG_DAYCOUNT_BAD_FOR,
               deal->deal_name.c_str());
    return;
  }
  dc->method = DC_VECTOR;
  dc->last = n;
  // last is an index, not a count, so n + 1 elements are kept: n = 2 copies scratch[0] to
  // scratch[2]. The scratch buffer has the same extra element for n at its maximum.
  dc->vector.resize(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i <= n; ++i) dc->vector[i] = static_cast<int32_t>(scratch[i]);
}

// True when the text at the cursor (after blanks) is "FOR " or FOR at the end of the data.
bool for_follows(cmop deal) {
  pars_skip_blanks(deal);
  const char *c = deal->rec_cursor;
  // c[3] is looked at only after three letters matched, so the test never reads past the
  // terminator; a longer word such as FORWARD does not count.
  return std::strncmp(c, "FOR", 3) == 0 && (c[3] == ' ' || c[3] == '\0');
}

} // namespace

std::unique_ptr<daycount> cmo_pars_daycount(cmop deal, pool *pip, int must, int *found) {
  if (found) *found = 0;
  const bool bond = pars_maybe_word(deal, "BOND") > 0;
  pars_skip_blanks(deal);
  char *const at = deal->rec_cursor;
  const int32_t method = pars_ith_name_from_list2(deal, blk_daycount_list, 0, must, 2, -1);
  if (found) *found = method >= 0 ? 1 : 0;
  const bool vector = method >= 0 && for_follows(deal);
  // A negative method (none matched) also falls under this test, so without BOND or FOR both cases
  // give NULL. A vector that starts with 30360 must get past it, hence the vector test first.
  if (!vector && !bond && method <= DC_30360) return nullptr;
  auto dc = std::make_unique<daycount>();
  dc->bond = bond ? 1 : 0;
  dc->method = static_cast<uint8_t>(method >= 0 ? method : int32_t{DC_NOT_SET});
  if (vector) pars_daycount_vector(deal, pip, at, dc.get());
  return dc;
}

std::unique_ptr<daycount> cm_cpymalloc_daycount(cmop, const daycount *record) {
  if (!record) return nullptr;
  auto copy = std::make_unique<daycount>(*record);
  // Only the vector part is normalised here; the method and the BOND mark are copied unchanged.
  if (copy->vector.empty() || copy->last <= 0) {
    copy->last = 0;
    copy->vector.clear();
  }
  return copy;
}

exprp cm_pars_intrate(cmop deal, intrate *rate, int numeric) {
  if (!rate) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_INTRATE_NULL);
    return nullptr;
  }
  pars_maybe_word(deal, "DAYCOUNT");
  int found = 0;
  std::unique_ptr<daycount> dc = cmo_pars_daycount(deal, nullptr, 0, &found);
  // A matched 30360 arrives as NULL and still clears an earlier day count; when no method matched,
  // the earlier one stays.
  if (found) rate->daycount = std::move(dc);
  if (numeric) return cm_pars_num_or_expr(deal, &rate->value.value);
  return cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 1);
}

void cm_pars_full_intrate(cmop deal, intrate *rate) {
  int found = 0;
  const bool dc_keyword = pars_maybe_word(deal, "DAYCOUNT") > 0;
  std::unique_ptr<daycount> dc = cmo_pars_daycount(deal, nullptr, dc_keyword, &found);
  if (found) rate->daycount = dc ? std::move(dc) : std::make_unique<daycount>();
  const bool bd_keyword = pars_maybe_word(deal, "BUSINESSDAY") > 0;
  std::unique_ptr<businessday> bd = cmo_pars_businessday(deal, bd_keyword, &found);
  if (found) rate->businessday = bd ? std::move(bd) : std::make_unique<businessday>();
  free_expr_unlink(rate->value.expr);
  // The slot is emptied before the new rate is read, so that the record does not hold a released
  // handle while the reader runs.
  rate->value.expr = nullptr;
  rate->value.expr = cm_pars_num_or_expr(deal, &rate->value.value);
}
