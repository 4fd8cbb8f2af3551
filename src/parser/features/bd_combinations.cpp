// Business-day rules of deal files and the register of combined business-day conventions.
#include "parser/features/bd_combinations.h"

#include <cstdio>
#include <utility>

#include "deal/errors/errdie.h"
#include "deal/threads/thread_access.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_BD_COMBINATION_COMPONENTS[] = "businessday %s must have 2 or more components";

int32_t cm_addto_env_v_comb_bdp(cmop deal, cmoenv *env, std::unique_ptr<businessday> record) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  auto &v = env->conv.v_comb_bdp;
  const auto index = static_cast<int32_t>(v.size());
  record->count = index;
  v.push_back(std::move(record));
  return index;
}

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

// The components "( rule, rule ... )" of a combination of the kind, registered; *bd names it.
void pars_combination(cmop deal, uint8_t kind, businessday *bd) {
  auto components = std::make_shared<bd_component_list>();
  pars_exact_char(deal, '(');
  do {
    bd_component c;
    c.bd = std::make_unique<businessday>();
    cm_pars_bd_rule(deal, c.bd.get(), 1);
    c.op = components->empty() ? static_cast<uint8_t>(BD_SEQ) : kind;
    components->push_back(std::move(c));
  } while (pars_maybe_char(deal, ','));
  pars_exact_char(deal, ')');
  if (components->size() < 2) {
    char msg[200];
    std::snprintf(msg, sizeof msg, CMO_MSG_BD_COMBINATION_COMPONENTS,
                  blk_businessday_comb_list[kind]);
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
    return;
  }
  auto record = std::make_unique<businessday>();
  record->convention = BD_COMBINATION;
  record->components = components;
  bd->convention = BD_COMBINATION;
  bd->components = std::move(components);
  bd->count = cm_addto_env_v_comb_bdp(deal, nullptr, std::move(record));
}

} // namespace

int cm_pars_bd_rule(cmop deal, businessday *bd, int required) {
  pars_skip_blanks(deal);
  int32_t kind = pars_ith_name_from_list2(deal, blk_businessday_comb_list, 0, 0, 2, -1);
  int32_t conv = BD_COMBINATION;
  if (kind < 0) {
    conv = pars_ith_name_from_list2(deal, blk_businessday_list, 0, required, 2, -1);
    if (conv < 0) return 0;
    if (conv == BD_COMBINATION) {
      kind = pars_ith_name_from_list2(deal, blk_businessday_comb_list, 0, 1, 2, -1);
      if (kind < 0) return 0; // no combination named: reported, and taken by an error trap
    }
  }
  if (conv == BD_COMBINATION) {
    pars_combination(deal, static_cast<uint8_t>(kind), bd);
    return 1;
  }
  bd->convention = static_cast<int8_t>(conv);
  if (takes_count(conv)) {
    pars_skip_blanks(deal);
    bd->count = pars_longint(deal);
  }
  return 1;
}
