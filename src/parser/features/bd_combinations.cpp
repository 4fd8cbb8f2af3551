// Business-day conventions of deal files, their copies, and the register of combined
// business-day conventions.
#include "parser/features/bd_combinations.h"

#include <utility>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"

// Reads business-day conventions at the parse cursor into records the caller owns, copies such
// records, and keeps combinations in a register of the environment. Parsing recurses: each
// component is read by the same function as the whole, so an inner combination is registered
// before the one around it. A parsed combination exists as two records, the returned one and the
// registered one, which share one component list and carry the same index in `count`.
const char CMO_MSG_BD_COMBINATION_COMPONENTS[] = "businessday %s must have 2 or more components";

int32_t cm_addto_env_v_comb_bdp(cmop deal, cmoenv *env, std::unique_ptr<businessday> record) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  auto &v = env->conv.v_comb_bdp;
  // The size before the append is the new index: with three entries present, the next one gets 3.
  // The register then owns the record.
  const auto index = static_cast<int32_t>(v.size());
  record->count = index;
  v.push_back(std::move(record));
  return index;
}

// The record found still belongs to the register, so callers must not release it.
businessday *cm_findin_env_v_comb_bdp(cmop deal, int32_t index) {
  auto &v = cm_thread_get_cmoenvp(deal)->conv.v_comb_bdp;
  if (index < 0 || index >= static_cast<int32_t>(v.size())) return nullptr;
  return v[index].get();
}

namespace {

bool takes_count(int32_t conv) {
  return conv == BD_ABSOLUTE || conv == BD_OFFSET || conv == BD_CD_OFFSET ||
         conv == BD_CD_OFFSET_30360 || conv == BD_FOLLOWING_OFFSET;
}

// The components "( convention, convention ... )" of a combination of the kind, registered;
// *bd names it by index.
void pars_combination(cmop deal, uint8_t kind, businessday *bd) {
  auto components = std::make_shared<bd_component_list>();
  pars_exact_char(deal, '(');
  do {
    bd_component c;
    c.bd = cmo_pars_businessday(deal, 1, nullptr);
    if (!c.bd) c.bd = std::make_unique<businessday>(); // NONE: the date itself
    // The first component has nothing before it to combine with, so it takes BD_SEQ whatever the
    // kind: in LATER_OF (a, b), a gets BD_SEQ and b gets the LATER_OF kind.
    c.op = components->empty() ? static_cast<uint8_t>(BD_SEQ) : kind;
    components->push_back(std::move(c));
  } while (pars_maybe_char(deal, ','));
  pars_exact_char(deal, ')');
  if (components->size() < 2) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BD_COMBINATION_COMPONENTS,
               blk_businessday_comb_list[kind]);
    return;
  }
  auto record = std::make_unique<businessday>();
  record->convention = BD_COMBINATION;
  // The list is shared here before the move below, which leaves the local pointer empty.
  record->components = components;
  bd->components = std::move(components);
  bd->count = cm_addto_env_v_comb_bdp(deal, nullptr, std::move(record));
}

} // namespace

std::unique_ptr<businessday> cmo_pars_businessday(cmop deal, int must, int *found) {
  if (found) *found = 0;
  pars_maybe_word(deal, "BUSINESS_DAY");
  pars_skip_blanks(deal);
  // Combination kinds are tried first and without being required, so a bare SEQ ( ... ) works.
  // Only when none matches is the plain list tried, and a COMBINATION found there must be followed
  // by a kind.
  int32_t kind = pars_ith_name_from_list2(deal, blk_businessday_comb_list, 0, 0, 2, -1);
  int32_t conv = BD_COMBINATION;
  if (kind < 0) {
    conv = pars_ith_name_from_list2(deal, blk_businessday_list, 0, must, 2, -1);
    if (conv == BD_COMBINATION)
      kind = pars_ith_name_from_list2(deal, blk_businessday_comb_list, 0, 1, 2, -1);
  }
  if (conv < 0) return nullptr;
  if (conv == BD_COMBINATION && kind < 0) return nullptr; // its required kind is missing
  // Has to come before the NONE return, or NONE would look like no match.
  if (found) *found = 1;
  if (conv == BD_NONE) return nullptr;
  auto bd = std::make_unique<businessday>();
  bd->convention = static_cast<int8_t>(conv);
  if (conv == BD_COMBINATION) {
    pars_combination(deal, static_cast<uint8_t>(kind), bd.get());
  } else if (takes_count(conv)) {
    pars_skip_blanks(deal);
    bd->count = pars_longint(deal);
  }
  return bd;
}

// Recursion gives the copy its own component list at every depth. A copied combination is not
// registered again: its `count` still names the original entry.
std::unique_ptr<businessday> cm_cpymalloc_businessday(cmop deal, const businessday *record) {
  if (!record) return nullptr;
  auto copy = std::make_unique<businessday>();
  copy->convention = record->convention;
  copy->count = record->count;
  copy->calendar = record->calendar;
  copy->cursor = record->cursor;
  if (record->components) {
    copy->components = std::make_shared<bd_component_list>();
    for (const bd_component &c : *record->components) {
      bd_component dup;
      dup.bd = cm_cpymalloc_businessday(deal, c.bd.get());
      dup.op = c.op;
      copy->components->push_back(std::move(dup));
    }
  }
  return copy;
}
