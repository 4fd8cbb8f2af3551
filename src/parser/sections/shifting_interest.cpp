// Shifting-interest clauses, their item lists, the old class words and REDUCE_WHEN.
#include "parser/sections/shifting_interest.h"

#include <algorithm>
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/coll_item_lists.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/section_groups.h"
#include "parser/sections/group_refs.h"
#include "parser/sections/symvar_names.h"

const char CMO_MSG_NOT_WL_CLASS[] = "Not a whole loan class %s %s";
const char CMO_MSG_DUMMY_PRINCIPAL_RULES[] = "Dummy class may not have principal allocation rules %s";
const char CMO_MSG_GROUND_INTEREST_RULES[] = "Only ground class may have INTEREST allocation rules %s";
const char CMO_MSG_GROUND_NEGAM_RULES[] = "Only ground class may have NEGAM allocation rules %s";
const char CMO_MSG_BAD_SHIFT_NUMBER_KIND[] = "Bad senior/sub % type";
const char CMO_MSG_LIMIT_NEEDS_VAR[] = "Need explicit calc var for LIMIT";
const char CMO_MSG_LIMIT_PRINCIPAL_ONLY[] = "LIMIT can only work on PRINCIPAL allocation";
const char CMO_MSG_BAD_COLLAT_ALLOC[] = "Bad collat allocation type";
const char CMO_MSG_BAD_COLLAT_PRINCIPAL[] = "Bad collat type of senior/sub principal";
const char CMO_MSG_ROOT_LIST_GROUP0[] = "Root_list deal can't have group 0 REDUCE_WHEN";
const char CMO_MSG_REDUCE_WHEN_TWICE[] = "Already have REDUCE_SHIFT%_WHEN for group";

namespace {

constexpr int kPrefixToken = 1;
constexpr int kWholeWord = 2;
constexpr const char *kClassHint = "Class examples:  SENIOR, M, B1";
constexpr uint8_t kCsRootList = 4; // class_distrib_class of a ROOT_LIST root

// These values are the positions of the words in kAllocKinds, whose lookup result is used directly
// as the kind, so both must stay in the same order.
enum { ALLOC_PRINCIPAL, ALLOC_INTEREST, ALLOC_NEGAM };
const char *const kAllocKinds[] = {"PRINCIPAL", "INTEREST", "NEGAM", nullptr};

// Other names of some of them (typos of old deal files included), and their items.
const char *const kPrincipalAliases[] = {
    "SCHED",      "PREP",        "PREPAY",  "PREPAYMENT", "LIDUIDATE", "LIQ",
    "LIQUDIATED", "LIQUIDATION", "LOSS",    "REC",        "RECOV",     "RECOVER",
    "RECOVERY",   "NETLOSS",     "EXCESS_SUB_AMOUNT", nullptr,
};
// Runs parallel to kPrincipalAliases: LIDUIDATE at position 4 gives item 3, and EXCESS_SUB_AMOUNT
// at position 14 gives item 8. A new alias needs an entry at the same position in both tables.
const int32_t kPrincipalAliasItems[] = {0, 1, 1, 1, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 8};

// Interest items and their codes.
const char *const kInterestItems[] = {"YM", "PREPAYPENALTY", "NEGAM", "DEFERINT", nullptr};
// Parallel to kInterestItems. YM and PREPAYPENALTY share a code, so either word sets the same
// flag.
const int32_t kInterestItemCodes[] = {CMO_SHIFT_INT_YM, CMO_SHIFT_INT_YM, CMO_SHIFT_INT_NEGAM,
                                      CMO_SHIFT_INT_DEFERINT};

const char *const kNumberKinds[] = {"PERCENT", "FRACTION", "AMOUNT", nullptr};
// Apart from STICKY, the position found here is what gets stored as the group's kind, so
// reordering the words changes the stored meaning.
const char *const kReduceKinds[] = {"SCHEDULE", "SLIPPERY", "STICKY_FAIL", "STICKY_PASS",
                                    "STICKY", nullptr};
constexpr int32_t kReduceSticky = 4; // STICKY: stored as STICKY_FAIL
const char *const kFailValues[] = {"FAILVAL_PRIOREND", "FAILVAL_SCHEDULE", "FAILVAL_NOCHANGE",
                                   "FAILVAL_100PCT", nullptr};

const char *class_name(const cmo_class *c) { return cm_longname(&c->class_name); }

// When this is true, entry and principal_by_letter read on past a word they cannot place instead
// of reporting it.
bool errors_muted(cmop deal) { return cm_thread_get_cmoerrp(deal)->errchk_level < 0; }

// The word at the cursor (after blanks); empty when none.
std::string next_word(cmop deal) {
  pars_skip_blanks(deal);
  char buf[256];
  const int32_t n = cm_pars_word(deal, buf, 255, 0);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The class of the clause, after an optional TRANCHE; NULL when none (reported).
classp clause_class(cmop deal) {
  pars_skip_blanks(deal);
  pars_maybe_word(deal, "TRANCHE");
  const std::string word = next_word(deal);
  const char *name = word.c_str();
  // In a deal with a tranche M and none called MEZZ, the word MEZZ is looked up as M; JUNIOR
  // likewise becomes B. A deal with its own tranche of that name keeps the word as written.
  if (cm_convert_possible_oldcdi_mezjun_trname(deal, name)) name = word == "JUNIOR" ? "B" : "M";
  classp c = get_class_classp_choice(deal, name);
  if (!c) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NOT_WL_CLASS, name, kClassHint);
  return c;
}

// Every block under the class.
template <class F> void for_class_blocks(classp c, F f) {
  for (int32_t i = 0; i < c->class_nblocks; ++i) f(c->class_vblocks[i]);
}

// The part of the clause that depends on its allocation kind; false when refused.
bool kind_part(cmop deal, cmo_pr_rule *rule, cmo_pr_calc *calc, classp c, int32_t kind) {
  switch (kind) {
  case ALLOC_PRINCIPAL:
    if (c->class_role_bits & CMO_CLASS_DUMMY) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DUMMY_PRINCIPAL_RULES, class_name(c));
      return false;
    }
    pars_alloc_calc_principal(deal, rule, calc);
    // This can be tested only after the item list has been read. The mark is set before the call,
    // so the step runs at most once per class however many clauses allocate scheduled principal.
    if (calc->p_items[CMO_COLL_P_SCHEDULED] && !c->class_dummy_subs_done) {
      c->class_dummy_subs_done = 1;
      if (c->class_nsub > 0 && (c->class_vsub[0]->class_role_bits & CMO_CLASS_DUMMY))
        cm_do_dummy_subclasses(deal, c);
    }
    return true;
  case ALLOC_INTEREST:
    // A ground class is one without subclasses; the NEGAM case applies the same test.
    if (c->class_nsub > 0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUND_INTEREST_RULES, class_name(c));
      return false;
    }
    for_class_blocks(c, [](blkp b) {
      // The level is raised to 3 but never lowered: 1 becomes 3 and 5 stays 5.
      if (b->blk_alloc_level < 3) b->blk_alloc_level = 3;
      b->blk_alloc_flags |= 4;
    });
    pars_alloc_calc_interest(deal, rule, calc, c);
    return true;
  default:
    if (c->class_nsub > 0) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUND_NEGAM_RULES, class_name(c));
      return false;
    }
    // NEGAM has no item list, so nothing is read from the text here.
    calc->negam = 1;
    deal->sect.cmo_has_negam_alloc = 1;
    return true;
  }
}

// The entry of a record: number kind, LIMIT, calculation variable, "=" and formula;
// false when refused.
bool entry(cmop deal, cmo_pr_calc *calc, int32_t kind) {
  const std::string word = next_word(deal);
  const char first = word.empty() ? '\0' : word[0];
  // Only the first letter decides, so "PCT" is taken as 'P' and "AMT" as 'A'. With errors muted,
  // another word leaves calc->kind as it was and reading goes on.
  if (first == 'P' || first == 'F' || first == 'A') {
    calc->kind = first;
  } else if (!errors_muted(deal)) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, kNumberKinds, CMO_MSG_BAD_SHIFT_NUMBER_KIND, "", "");
    return false;
  }
  pars_skip_blanks(deal);
  calc->limit = pars_maybe_word(deal, "LIMIT") ? 1 : 0;
  pars_skip_blanks(deal);
  // An "=" at this point means that no variable was given, and calc_var keeps the value the record
  // already had. The LIMIT test below takes a negative number as no variable.
  if (*deal->rec_cursor != '=') {
    calc->calc_var = cm_pars_varname2(deal, 0, CMO_VARNAME_DEFINE, 0, 0, 0);
    if (symvar *sv = cm_symvar_entry(deal, calc->calc_var)) sv->sv_payrule_mark = 2;
  }
  if (calc->limit && calc->calc_var < 0) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_LIMIT_NEEDS_VAR, "", "");
    return false;
  }
  // Unlike the missing variable, this does not refuse the entry: when the error routine returns,
  // the formula is still read.
  if (calc->limit && kind != ALLOC_PRINCIPAL)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_LIMIT_PRINCIPAL_ONLY);
  pars_skip_blanks(deal);
  pars_exact_char(deal, '=');
  pars_skip_blanks(deal);
  // A formula already held by the record is released before its pointer is overwritten.
  free_expr_unlink(calc->formula);
  calc->formula = cm_pars_expr_full(deal, nullptr, nullptr, 1, deal->dont_optimize_rules ? 0 : 1, 0);
  return true;
}

// A principal item's flag and the deal's marks.
void set_principal_item(cmop deal, cmo_pr_calc *calc, int32_t item, uint8_t flags) {
  calc->p_items[item] = 1;
  // CUSTOM gets the same bit that NO_CHECK sets.
  if (item == CMO_COLL_P_CUSTOM) flags |= 1;
  if (item == CMO_COLL_P_EXCESS_SUB_AMT) deal->sect.cmo_has_excess_sub_alloc = 1;
  // The flags gather per item over the deal, so NO_CHECK or NEG_OK in one clause stays set for
  // that item when later clauses name it without the word.
  deal->sect.cmo_collat_alloc_flags[item] |= flags;
}

// An item in neither list: the level-1 check, then the first letter decides (false: stop).
bool principal_by_letter(cmop deal, cmo_pr_calc *calc, uint8_t flags, char *word_start) {
  // A nonzero result from the graded check refuses the word. Otherwise its first letter picks the
  // item, as a looser reading than the two lists allow.
  if (cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_BAD_COLLAT_ALLOC)) return false;
  const char letter = *word_start;
  switch (letter) {
  case 'S': set_principal_item(deal, calc, CMO_COLL_P_SCHEDULED, flags); break;
  case 'P': set_principal_item(deal, calc, CMO_COLL_P_PREPAID, flags); break;
  case 'L': set_principal_item(deal, calc, CMO_COLL_P_LIQUIDATED, flags); break;
  case 'R': set_principal_item(deal, calc, CMO_COLL_P_RECOVERED, flags); break;
  case 'N': set_principal_item(deal, calc, CMO_COLL_P_NET_LOSS, flags); break;
  // The one letter that stands for two items: both prepaid and liquidated principal are set.
  case 'U':
    set_principal_item(deal, calc, CMO_COLL_P_PREPAID, flags);
    set_principal_item(deal, calc, CMO_COLL_P_LIQUIDATED, flags);
    break;
  case 'E': set_principal_item(deal, calc, CMO_COLL_P_EXCESS_SUB_AMT, flags); break;
  case 'C': set_principal_item(deal, calc, CMO_COLL_P_CUSTOM, flags); break;
  default:
    if (!errors_muted(deal)) {
      // The cursor goes back to the refused word before the error is raised.
      deal->rec_cursor = word_start;
      cm_errdie(deal, CMO_ERRCHK_FATAL, coll_p_list, CMO_MSG_BAD_COLLAT_PRINCIPAL, "", "");
      return false;
    }
  }
  // Starting again at the word and skipping one token puts the cursor behind it, wherever the
  // failed list lookups left it.
  deal->rec_cursor = word_start;
  skip_past_end_of_tkn(deal);
  return true;
}

} // namespace

int cm_convert_possible_oldcdi_mezjun_trname(cmop deal, const char *name) {
  const std::string word = name ? name : "";
  const char *stand_in = nullptr;
  if (word == "MEZZ" || word == "MEZZANINE") stand_in = "M";
  else if (word == "JUNIOR") stand_in = "B";
  if (!stand_in || get_tranche_trp_choice(deal, word.c_str())) return 0;
  return get_tranche_trp_choice(deal, stand_in) ? 1 : 0;
}

// Reads the optional flag words and then the items up to the last separator. The flags hold for
// each item of this list. Their order is fixed: "NO_CHECK NEG_OK" gives 3, but a NO_CHECK after
// NEG_OK is looked up as an item.
void pars_alloc_calc_principal(cmop deal, cmo_pr_rule *, cmo_pr_calc *calc) {
  uint8_t flags = 0;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NO_CHECK")) flags |= 1;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "NEG_OK")) flags |= 2;
  do {
    pars_skip_blanks(deal);
    // Kept for principal_by_letter, which needs the start of the word after both lookups have
    // failed.
    char *const start = deal->rec_cursor;
    int32_t item = pars_ith_name_from_list2(deal, coll_p_list, 0, 0, kWholeWord, -1);
    if (item < 0) {
      const int32_t alias = pars_ith_name_from_list2(deal, kPrincipalAliases, 0, 0, kWholeWord, -1);
      if (alias >= 0) item = kPrincipalAliasItems[alias];
    }
    if (item >= 0) set_principal_item(deal, calc, item, flags);
    else if (!principal_by_letter(deal, calc, flags, start)) return;
  } while (pars_block_separator(deal));
}

void pars_alloc_calc_interest(cmop deal, cmo_pr_rule *, cmo_pr_calc *calc, classp c) {
  do {
    pars_skip_blanks(deal);
    const int32_t i = pars_ith_name_from_list2(deal, kInterestItems, 0, 1, kWholeWord, -1);
    // An unknown word ends the list and the items set so far stay. The function reports nothing
    // back, so kind_part goes on as if the list had ended normally.
    if (i < 0) return;
    const int32_t code = kInterestItemCodes[i];
    if (code == CMO_SHIFT_INT_NEGAM) {
      calc->negam = 1;
      deal->sect.cmo_has_negam_alloc = 1;
      // In a do-while loop this jumps to the condition, so the separator after NEGAM is still
      // consumed and the next item is read.
      continue;
    }
    calc->i_items[code] = 1;
    if (code == CMO_SHIFT_INT_YM) for_class_blocks(c, [](blkp b) { b->blk_alloc_flags |= 1; });
  } while (pars_block_separator(deal));
}

// Appends a new record at the end of the rule's list, so the list keeps the order of the text.
// Class, group and rule field are carried over, but not the items, the variable or the formula;
// pars_shiftint_info copies the items when they apply. Gives nullptr, with the list unchanged,
// when allocation fails.
cmo_pr_calc *duplicate_pr_shiftint(cmop deal, cmo_pr_rule *rule, cmo_pr_calc *calc) {
  cmo_pr_calc *added = cmo_alloc_record<cmo_pr_calc>(deal);
  if (!added) return nullptr;
  added->class_no = calc->class_no;
  added->group_no = calc->group_no;
  added->rule_field = calc->rule_field;
  added->state = CMO_CALC_APPENDED;
  cmo_pr_calc **tail = &rule->calcs;
  while (*tail) tail = &(*tail)->next;
  *tail = added;
  return added;
}

// Reads one clause into a chain of records, one per entry, starting with the caller's first. An
// early return after a refusal leaves the chain without a CMO_CALC_LAST record and the done bit as
// it was, while records already appended stay on the rule.
void pars_shiftint_info(cmop deal, cmo_pr_rule *rule, cmo_pr_calc *first) {
  deal->sect.cmo_has_shiftint_rules = 1;
  first->state = CMO_CALC_FIRST;
  first->group_no = 0;
  classp c = clause_class(deal);
  if (!c) return;
  first->class_no = c->class_no;
  pars_skip_blanks(deal);
  // Without a kind word the clause allocates principal. The kind is read once and holds for all
  // records of the clause.
  const int32_t kind =
      pars_ith_name_from_list2(deal, kAllocKinds, 0, 0, kPrefixToken, ALLOC_PRINCIPAL);
  cmo_pr_calc *calc = first;
  bool items = true; // the next record reads its item list
  int32_t group = 0;
  for (;;) {
    // For "SCHEDULED GROUP 1 PERCENT = a GROUP 2 PERCENT = b" the first round reads the items,
    // group 1 and its entry. The second GROUP is consumed at the bottom of the loop, so the next
    // round skips the items and goes straight to the entry for group 2.
    if (items && !kind_part(deal, rule, calc, c, kind)) return;
    pars_skip_blanks(deal);
    if (pars_maybe_word(deal, "GROUP")) {
      pars_skip_blanks(deal);
      group = cm_pars_group(deal);
      if (group < 0) return;
    }
    // A record with its own item list but no GROUP takes the group of the record before it,
    // because group outlives the round.
    calc->group_no = group;
    if (!entry(deal, calc, kind)) return;
    pars_skip_blanks(deal);
    const bool ended = !cm_pars_end_expr(deal);
    // REDUCE_WHEN is looked for only when the clause has not ended. It closes the clause even if
    // its contents were refused, since the function returns 1 in that case too.
    const bool reduce_when = !ended && pars_reduce_shift_when(deal);
    if (ended || reduce_when) {
      if (reduce_when) calc->calc_opt = CMO_CALC_OPT_REDUCE_WHEN;
      // In a clause with a single record this replaces CMO_CALC_FIRST.
      calc->state = CMO_CALC_LAST;
      deal->sect.cmo_shiftint_rules_done |= 1;
      return;
    }
    pars_skip_blanks(deal);
    cmo_pr_calc *prev = calc;
    // Without GROUP here, the next record reads an item list of its own.
    items = !pars_maybe_word(deal, "GROUP");
    if (!items) {
      pars_skip_blanks(deal);
      group = cm_pars_group(deal);
      if (group < 0) return;
    }
    calc = duplicate_pr_shiftint(deal, rule, prev);
    if (!calc) return;
    // A further group allocates the same items as the record before it.
    if (!items) {
      std::copy(prev->p_items, prev->p_items + CMO_N_COLL_P_ITEMS, calc->p_items);
      std::copy(prev->i_items, prev->i_items + CMO_SHIFT_N_INT_ITEMS, calc->i_items);
      calc->negam = prev->negam;
      calc->group_no = group;
    }
  }
}

// Returns 1 once the keyword has been read, also when the rest is refused, and 0 when it is
// absent. The result therefore says that the clause was present, not that a condition was stored.
int pars_reduce_shift_when(cmop deal) {
  pars_skip_blanks(deal);
  if (!pars_maybe_word(deal, "REDUCE_SHIFT%_WHEN") && !pars_maybe_word(deal, "REDUCE_WHEN"))
    return 0;
  pars_skip_blanks(deal);
  // A group number must name a group the deal has (the group reference would make one).
  const int32_t g = pars_peek_len(deal, "GROUP") ? cm_sect_group(deal) : cm_pars_maybe_group(deal);
  if (g < 0) return 1;
  group *gp = cm_group_at(deal, g);
  if (!gp) {
    cm_group_errdieno(deal, g);
    return 1;
  }
  const classp root = deal->items.cmo_root_classp;
  if (g == 0 && root && root->class_distrib_class == kCsRootList) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_ROOT_LIST_GROUP0, "", "");
    return 1;
  }
  pars_skip_blanks(deal);
  int32_t kind = pars_ith_name_from_list2(deal, kReduceKinds, 0, 0, kPrefixToken, CMO_REDUCE_SCHEDULE);
  if (kind == kReduceSticky) kind = CMO_REDUCE_STICKY_FAIL;
  pars_skip_blanks(deal);
  const int32_t failval =
      pars_ith_name_from_list2(deal, kFailValues, 0, 0, kPrefixToken, CMO_FAILVAL_PRIOREND);
  cmo_group_sections &gs = gp->sect;
  // Tested after the words are read but before anything is stored, so a second REDUCE_WHEN leaves
  // the first one's kind, fail value and expression as they were.
  if (gs.grp_reduce_when_expr) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_REDUCE_WHEN_TWICE, "", "");
    return 1;
  }
  gs.grp_reduce_when_kind = static_cast<uint8_t>(kind);
  gs.grp_reduce_when_failval = static_cast<uint8_t>(failval);
  pars_skip_blanks(deal);
  // This pointer also serves as the mark that the group has its REDUCE_WHEN.
  gs.grp_reduce_when_expr = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
  return 1;
}

// Frees the formulas of all records on the rule and the records themselves, except first, which
// stays allocated for its owner with its formula pointer cleared.
void cm_free_pr_calcs(cmop deal, cmo_pr_rule *rule, cmo_pr_calc *first) {
  cmo_pr_calc *c = rule->calcs;
  // The head is cleared before the walk, so the rule does not point at records being freed.
  rule->calcs = nullptr;
  while (c) {
    // The link is read before the record that holds it is freed.
    cmo_pr_calc *next = c->next;
    free_expr_unlink(c->formula);
    c->formula = nullptr;
    if (c != first) cmo_free_record(deal, c);
    c = next;
  }
}
