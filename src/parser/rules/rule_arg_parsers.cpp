// The general argument reader of payment rules (`pars_rule_arg`) and the entry to the fixed
// argument forms (`cm_pars_explicit_rule_args`). The general reader tries, in a fixed order,
// the forms an argument may take: a schedule, a block number, a quoted name, a comparison
// operator, a rate index, a jump type, a WHEN jump item, an argument keyword, a symbol variable
// and a typed value; the first that matches decides.
#include "parser/rules/rule_arg_parsers.h"

#include <cctype>
#include <cstring>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/items/deal_items.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/payrules.h"
#include "deal/items/zone_indrefs.h"
#include "deal/record/environment.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"
#include "parser/front/name_classes.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/rules/explicit_forms.h"
#include "parser/rules/rule_arg_read.h"
#include "parser/rules/rule_arg_values.h"
#include "parser/sections/symvar_names.h"

// Comparison operators in words and in symbols; both give the codes 0 to 5.
const char *const bool_list[] = {"LT", "LE", "GT", "GE", "EQ", "NE", nullptr};
const char *const bool2_list[] = {"< ", "<=", "> ", ">=", "==", "<>", nullptr};
// Jump types: SLIPPERY 990, STICKY 991.
const char *const jumpt_list[] = {"SLIPPERY", "STICKY", nullptr};
// Jump items of WHEN rules: 9100 + position.
const char *const jumps_list[] = {"BALANCE", "FACTOR", "REDUCE_FACTOR", "PRINCIPAL", nullptr};

namespace {

constexpr const char *kBadRuleargType = "PARS_RULE_ARG: bad rulearg_type";
constexpr const char *kProRataInSequential =
    "no PRO_RATA payrule allowed in SEQUENTIAL pay statement";
constexpr const char *kLabelQuoted = "Tranche/Class/Expense";
constexpr const char *kIndexTag = "IAC";

// Rule types (record-start codes) and pay types the general reader looks at.
enum : int32_t { RULE_WHEN = 2, RULE_FROM = 4, RULE_SUBJECT = 5, RULE_PAY = 6, RULE_ACTION = 14 };
enum : int32_t { PAY_SEQUENTIAL = 2, PAY_SERVFEE = 14 };

// Keyword modes of pars_ith_name_from_list2.
constexpr int32_t kPrefixToken = 1;
// Index numbers above this are kept only when the extended index list is accepted.
constexpr int32_t kLastPlainIndex = 25;
// The mark bits of an index named by a payment rule.
constexpr uint8_t kIndexUseBits = 2;
constexpr int32_t kJumpTypeFirstCode = 990;

// The first entry of the list equal to the word of n characters, or -1.
int32_t word_in(const char *const *list, int32_t count, const char *word, int32_t n) {
  for (int32_t i = 0; list && i < count && list[i]; ++i)
    if (std::strncmp(list[i], word, static_cast<size_t>(n)) == 0 && list[i][n] == '\0') return i;
  return -1;
}

// Try 5: a rate-index name as a whole word; -1 with nothing consumed when none stands there.
int32_t rate_index(cmop deal) {
  pars_skip_blanks(deal);
  const char *word = deal->rec_cursor;
  const int32_t n = cm_scan_word(deal);
  if (n <= 0 || !cm_is_word_char(*word)) return -1;
  int32_t index = word_in(index2_list, CMO_N_INDEX2, word, n);
  if (index < 0) {
    const cmoenv *env = cm_thread_shared_cmoenvp(nullptr, deal);
    if (env && env->env_vindex_names)
      index = word_in(env->env_vindex_names, env->env_nindexes + 1, word, n);
  }
  if (index < 0) return -1;
  deal->rec_cursor += n;
  if (index > kLastPlainIndex && !deal->cmo_accept_extended_index_list) index = kLastPlainIndex;
  return index;
}

int index_argument(cmop deal, prap *pra, int32_t index) {
  if (deal->cmo_collect_indrefs) cm_set_zone_indref(deal, index, 0, 0);
  pra->pra_code = index;
  cm_set_index_used2(deal, index, kIndexTag, nullptr, kIndexUseBits, nullptr);
  deal->items.rules.args.rules_use_indexes = 1;
  return PRA_ARG_MORE;
}

// 1 when "BLK" stands at the cursor with an integer after it.
bool block_number_follows(cmop deal) {
  if (!pars_peek_len(deal, "BLK")) return false;
  const char *p = deal->rec_cursor + 3;
  while (cm_is_blank(*p)) ++p;
  return std::isdigit(static_cast<unsigned char>(*p)) != 0;
}

// Try 8: an argument keyword and its effects on the rule.
int argument_keyword(cmop deal, payrule *block, prp *rule, prap *pra, int32_t rule_type,
                     int32_t k) {
  pra->pra_code = pra_argkey_code(k);
  if (k == ARGKEY_HOLD_PLUS && *deal->rec_cursor == '+') ++deal->rec_cursor;
  int result = (k == ARGKEY_CROSSOVER || k == ARGKEY_NOLIMIT) ? PRA_ARG_DONE : PRA_ARG_MORE;
  const bool pay = rule_type == RULE_PAY;
  if (k == ARGKEY_PRO_RATA && pay && rule && rule->pr_subtype == PAY_SEQUENTIAL) {
    cm_prap_errdie(deal, pra, kProRataInSequential);
    return PRA_ARG_DONE;
  }
  if (k == ARGKEY_CLASS && rule) rule->pr_class = 1;
  if (k == ARGKEY_CREDIT_ENHANCEMENT && rule) rule->pr_credit = 1;
  if (k == ARGKEY_NOLIMIT) {
    pra->pra_code = PRA_CODE_AMOUNT;
    pra->pra_amount = PRA_NOLIMIT_VALUE;
  }
  if (k == ARGKEY_HOLD && pay) {
    if (block) block->pb_hold = 1;
    result = PRA_ARG_HOLDVAR;
  }
  return result;
}

// Try 10: a typed value; in a PAY SERVFEE rule the number of an existing collateral group.
int typed_value(cmop deal, prp *rule, prap *pra, int32_t rule_type) {
  if (!pra_read_typed(deal, pra)) return PRA_ARG_DONE;
  if (rule_type == RULE_PAY && rule && rule->pr_subtype == PAY_SERVFEE) {
    group *g = cm_group_at(deal, pra->pra_code);
    if (!g) {
      cm_group_errdieno(deal, pra->pra_code);
      return PRA_ARG_DONE;
    }
    g->gp_servfee_rule = 1;
  }
  return PRA_ARG_DONE;
}

// The tries of a general argument in their order; the result of the one that matched.
int general_argument(cmop deal, payrule *block, prp *rule, prap *pra, int32_t rule_type) {
  if (pars_maybe_len(deal, "SCH")) {
    pra_read_schedule(deal, pra);
    return PRA_ARG_DONE;
  }
  if (block_number_follows(deal)) {
    pars_maybe_len(deal, "BLK");
    pra->pra_code = pars_longint(deal);
    return PRA_ARG_DONE;
  }
  if (pra_at_quote(deal)) {
    pra_read_name(deal, pra, kLabelQuoted);
    return PRA_ARG_DONE;
  }
  int32_t code = pars_ith_name_from_list2(deal, bool_list, 0, 0, kPrefixToken, -1);
  if (code < 0) code = pars_ith_name_from_list2(deal, bool2_list, 0, 0, kPrefixToken, -1);
  if (code >= 0) {
    pra->pra_code = code;
    return PRA_ARG_MORE;
  }
  const int32_t index = rate_index(deal);
  if (index >= 0) return index_argument(deal, pra, index);
  code = pars_ith_name_from_list2(deal, jumpt_list, 0, 0, kPrefixToken, -1);
  if (code >= 0) {
    pra->pra_code = kJumpTypeFirstCode + code;
    return PRA_ARG_DONE;
  }
  if (rule_type == RULE_WHEN) {
    code = pars_ith_name_from_list2(deal, jumps_list, 0, 0, kPrefixToken, -1);
    if (code >= 0) {
      pra->pra_code = PRA_CODE_JUMPS_FIRST + code;
      return PRA_ARG_DONE;
    }
  }
  code = pra_argkey_prefix(deal);
  if (code >= 0) return argument_keyword(deal, block, rule, pra, rule_type, code);
  const int32_t slot = cm_pars_varname2(deal, 0, CMO_VARNAME_REFERENCE, 1, 0, 0);
  if (slot >= 0) {
    pra->pra_code = PRA_CODE_SYMVAR_FIRST + slot;
    return PRA_ARG_DONE;
  }
  return typed_value(deal, rule, pra, rule_type);
}

} // namespace

int pars_rule_arg(cmop deal, payrule *block, prp *rule, prap *pra, int32_t rule_type,
                  int32_t arg_kind) {
  if (arg_kind == PRA_KIND_HOLDVAR) {
    prap *previous = nullptr;
    return cm_pars_one_rule_arg(deal, &previous, &pra, PRA_KIND_HOLDVAR) == 1 ? PRA_ARG_MORE
                                                                              : PRA_ARG_DONE;
  }
  if (arg_kind != PRA_KIND_GENERAL) {
    cm_errdie(deal, 0, nullptr, kBadRuleargType, "", "");
    return PRA_ARG_DONE;
  }
  cm_init_prap(deal, pra);
  const int result = general_argument(deal, block, rule, pra, rule_type);
  if (result != PRA_ARG_DONE) pars_maybe_char(deal, ',');
  return result;
}

int cm_pars_explicit_rule_args(cmop deal, payrule *block, prp *rule, int32_t rule_type) {
  switch (rule_type) {
  case RULE_FROM: return pra_from_form(deal, block, rule);
  case RULE_SUBJECT: return pra_subject_form(deal, block, rule);
  case RULE_ACTION: return pra_action_form(deal, block, rule);
  case RULE_PAY: return pra_pay_form(deal, block, rule);
  default: return 0;
  }
}
