// The waterfall report's set-up (see parser/validation/waterfall_setup.h).
#include "parser/validation/waterfall_setup.h"

#include <cstring>
#include <string>
#include <vector>

#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/credit_available_seam.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/items/rule_subaccounts.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/rules/rule_records.h"
#include "parser/validation/waterfall_texts.h"

// Builds the waterfall report's action records by walking the deal in a fixed order and switching
// ledgers on and off as it goes. Collateral coverage by credit enhancements comes first, then
// collections and call proceeds, then the rule blocks, then the remaining coverage. For each block
// the ledger action or the calculation check runs before the pays, so the pays see the ledger
// flags as that action left them. A failing block ends the walk before the last credit pass and
// before the report window is created.
const char CMO_MSG_WTR_ACTION_NEEDS_CLASS[] = "action: %s need a ledger class at line %d";
const char CMO_MSG_WTR_ACTION_NEEDS_SUBS[] =
    "action: %s need a ledger class with sub-ledgers at line %d";
const char CMO_MSG_WTR_ACTION_DUPLICATED[] = "action: %s duplicated at line %d";
const char CMO_MSG_WTR_TRANSFER_FROM[] =
    "action: %s needs an active sub-ledger to transfer FROM at line %d";
const char CMO_MSG_WTR_TRANSFER_TO[] =
    "action: %s needs an active sub-ledger to transfer TO at line %d";
const char CMO_MSG_WTR_INIT_NOTIONAL[] =
    "action: %s needs a NOTIONAL ledger to be initialized at line %d";
const char CMO_MSG_WTR_CALC_ON_LEDGER[] =
    "calculate: statement not allowed on active subaccount ledger %s at line %d; its value must "
    "be changed through a recordable action";

namespace {

// These values are compared with pr_subtype, which also indexes action_list for the word shown in
// messages, so the numbers must keep step with that table.
enum : int32_t { A_SPLIT = 0, A_COMBINE = 1, A_TRANSFER = 2, A_RESTART = 3, A_INITIALIZE = 4 };
constexpr char kActionMarker = '!';
constexpr char kCalculateMarker = 'V'; // CALCULATE: Vn = or #var =
constexpr double kNoLimit = 1e16;
constexpr int32_t kInitialAmounts = 1;
constexpr uint8_t kReinvestmentOff = 1; // CASHFLOW_REINVESTMENT_ALLOWED NO

cmo_wtr_fields &wtr(cmop deal) { return deal->items.rules.wtr; }

const prap *first_arg(const prp *r) { return r->pr_nsegs > 0 && r->pr_segs ? r->pr_segs[0] : nullptr; }

// The n-th argument (from 0) over all sections in order, or NULL.
const prap *nth_arg(const prp *r, int32_t n) {
  // The count runs on across sections: with two arguments in the first section and one in the
  // second, n = 2 gives the only argument of the second.
  for (int32_t s = 0; s < r->pr_nsegs; ++s)
    for (const prap *a = r->pr_segs[s]; a; a = a->pra_next)
      if (n-- == 0) return a;
  return nullptr;
}

// Two null sections count as the same and a null never equals a named one. Names are compared by
// text, so equal names stored at different addresses do not look like a change of section.
bool same_section(const char *a, const char *b) {
  return (!a && !b) || (a && b && std::strcmp(a, b) == 0);
}

// An implicit action of `kind` at `index`, when it is made.
void implicit_action(cmop deal, int32_t kind, int32_t index, const char *from, const char *to,
                     const char *what) {
  wtrap *a = cm_create_new_wtrap(deal, nullptr, from, to, what, nullptr);
  cm_access_impwtr_action(deal, kind, index, &a);
}

// The call proceeds of redemptions that distribute by the waterfall (slot 0) or by the rules of
// section `name` (their own slots), into the deal's collection ledger.
void call_proceeds(cmop deal, const char *name) {
  const wtrledger *l = cm_get_ledger_p(deal, CMO_LEDGER_COLLECTION, 0);
  if (!l) return;
  bool waterfall = false;
  for (const cmo_optredeem *o = deal->items.records.optredeems; o; o = o->optr_next) {
    if (!name) {
      // Redemptions paid by the waterfall share slot 0, so they are only noted here and recorded
      // once after the loop. A redemption paid by rules is recorded at once under its own optr_no.
      waterfall = waterfall || o->distr_p == CMO_OPTR_DISTR_WATERFALL ||
                  o->distr_p == CMO_OPTR_DISTR_WATERFALL_ALL_BLOCKS;
    } else if (o->distr_p == CMO_OPTR_DISTR_RULES && o->distr_p_section == name) {
      implicit_action(deal, CMO_IMPWTR_CALL, o->optr_no, "External", l->name.c_str(), "Call Proceeds");
    }
  }
  // With a section name given the flag stays false, so this line acts only for the call without a
  // name.
  if (waterfall) implicit_action(deal, CMO_IMPWTR_CALL, 0, "External", l->name.c_str(), "Call Proceeds");
}

bool pays_exchange(cmop deal, const payrule *block) {
  for (const prp *r = block->pb_pay; r; r = r->pr_next) {
    if (r->pr_class) continue;
    for (int32_t s = 0; s < r->pr_nsegs; ++s)
      for (const prap *a = r->pr_segs[s]; a; a = a->pra_next)
        if (a->pra_code >= 1 && a->pra_code <= deal->items.cmo_nblocks) {
          const trp t = trp_from_blockno(deal, a->pra_code);
          return t && t->t_kind == CMO_TK_EXCHANGE;
        }
  }
  return false;
}

// Switches the report off and returns 1, so a caller can return the result directly as its stop
// signal. A failed calculation check also stops the set-up but does not pass through here.
int fail_cleared(cmop deal) {
  wtr(deal).report_enabled = 0;
  return 1;
}

// The zero-filled record behind the action rule on which the interpreter finds a sub-ledger's
// split or combine action.
prp *append_calc_record(cmop deal, payrule *block, int32_t var) {
  // Walking the addresses of the next pointers lets an empty list and a filled one be extended the
  // same way. The record goes to the end because the action rule must stay at the head, where the
  // block set-up looks for it. If the allocation fails, the tail stays null and the list is
  // unchanged.
  prp **tail = &block->pb_calc;
  while (*tail) tail = &(*tail)->pr_next;
  prp *r = cmo_alloc_record<prp>(deal);
  if (r) r->pr_var = var;
  *tail = r;
  return r;
}

int split_or_combine(cmop deal, payrule *block, const prp *rule, const char *word) {
  const prap *a = first_arg(rule);
  wtrledger *cl = cm_get_ledger_p(deal, CMO_LEDGER_CLASS, a ? a->pra_code : 0);
  const int32_t line = rule->pr_lineno;
  const bool split = rule->pr_subtype == A_SPLIT;
  if (!cl) return cm_wtr_fail(deal, CMO_MSG_WTR_ACTION_NEEDS_CLASS, word, line);
  if (cl->subledgers.empty()) return cm_wtr_fail(deal, CMO_MSG_WTR_ACTION_NEEDS_SUBS, word, line);
  // A split needs an active class ledger and a combine an inactive one. Splitting when inactive is
  // 1, or combining when it is 0, repeats a state already reached and is refused before any flag
  // changes.
  if ((cl->inactive != 0) == split) return cm_wtr_fail(deal, CMO_MSG_WTR_ACTION_DUPLICATED, word, line);
  cl->inactive = split ? 1 : 0;
  // Class ledger and sub-ledgers trade places: a split turns the class off and its subs on, a
  // combine does the reverse. Each sub-ledger needs a record of its own because a record holds one
  // action; a class with three subs adds three records.
  for (wtrledger *sub : cl->subledgers) {
    prp *r = append_calc_record(deal, block, sub->number);
    if (!r) return 1;
    const char *from = split ? cl->name.c_str() : sub->name.c_str();
    const char *to = split ? sub->name.c_str() : cl->name.c_str();
    sub->inactive = split ? 0 : 1;
    r->pr_wtrap = cm_create_new_wtrap(deal, block->pb_label, from, to, "", nullptr);
    if (r->pr_wtrap) r->pr_wtrap->recno = line;
  }
  return 0;
}

wtrledger *subledger_of(cmop deal, const prap *a, int32_t kind) {
  // A missing argument and one that gives a negative sub-account number both end as null, so
  // callers have a single failure to test.
  const int32_t n = a ? prap_to_subacct(deal, a, 0) : -1;
  return n >= 0 ? cm_get_ledger_p(deal, kind, n) : nullptr;
}

void rule_action(cmop deal, payrule *block, prp *rule, const char *from, const char *to) {
  rule->pr_wtrap = cm_create_new_wtrap(deal, block->pb_label, from, to, "", nullptr);
  if (rule->pr_wtrap) rule->pr_wtrap->recno = rule->pr_lineno;
}

// The to text of a credit enhancement's coverage of ON item k in `pass`; empty when the pass
// does not cover that kind of item.
std::string covered_item_name(cmop deal, const cmo_credit *c, int32_t k, int32_t pass) {
  const int32_t no = c->cr_on_numbers[k];
  switch (c->cr_on_types[k]) {
  case CMO_ON_COLLAT: return pass == 1 ? "Collat" : "";
  case CMO_ON_BLOCK: return pass == 0 ? cm_wtr_block_name(deal, no) : "";
  case CMO_ON_CLASS: {
    if (pass != 0) return "";
    // A class with a ledger is shown under the ledger's name, and its own long name is the
    // fallback. An unknown class gives an empty text, which makes the caller skip the item.
    if (const wtrledger *l = cm_get_ledger_p(deal, CMO_LEDGER_CLASS, no)) return l->name;
    const classp cl = cmo_classno_p(deal, no);
    return cl ? cm_longname(&cl->class_name) : "";
  }
  case CMO_ON_TRANCHE: {
    if (pass != 0) return "";
    const trp t = cmo_trancheno_p(deal, no);
    return t ? cm_longname(&t->t_name) : "";
  }
  default: return "";
  }
}

// One coverage action of a credit enhancement into its slot, with its one-item from list.
void credit_action(cmop deal, cmo_credit *c, int32_t slot, int32_t k, const std::string &to,
                   const char *what, bool with_list) {
  wtrap *a = cm_create_new_wtrap(deal, nullptr, cm_longname(&c->cr_name), to.c_str(), what, nullptr);
  // Credit items are numbered from 1, as credit_source also stores them, so cr_number 0 becomes
  // item 1.
  if (a && with_list) cm_append_wtrf(deal, &a->from_list, CMO_WTRF_CREDIT, c->cr_number + 1, c);
  cm_access_credit_impwtr_action(deal, c, slot, k, &a);
}

// A script block runs the blocks of its sections.
int script_blocks(cmop deal, const payrule *block) {
  // The matching sections' blocks go back through the full block set-up, so their ledger actions
  // take effect at the place of the script block, and a script block among them is run in turn.
  for (paysect *s = deal->items.rules.main; s; s = s->ps_next) {
    if (s->ps_script != block->pb_script) continue;
    for (payrule *b = s->ps_blocks; b; b = b->pb_next)
      if (cm_setup_possible_pr_wtrap(deal, b)) return 1;
  }
  return 0;
}

// The rule blocks in set-up order: the non-payment-month section first, then every other block,
// with the call proceeds of each named section at its start.
int rule_blocks(cmop deal) {
  paysect *main = deal->items.rules.main;
  const std::string &nonpay = deal->items.rules.payrule_section_non_paymonth;
  payrule *first = main ? main->ps_blocks : nullptr;
  if (!nonpay.empty())
    for (payrule *b = first; b; b = b->pb_next)
      if (cm_applicable_rule(deal, nonpay.c_str(), b) && cm_setup_possible_pr_wtrap(deal, b)) return 1;
  // Starting from null means that leading blocks without a section bring in no call proceeds.
  const char *current = nullptr;
  for (payrule *b = first; b; b = b->pb_next) {
    // This test stands before the skip below, so a named section gets its call proceeds even when
    // its blocks were already set up in the first loop.
    if (!same_section(current, b->pb_section)) {
      current = b->pb_section;
      if (current) call_proceeds(deal, current);
    }
    // These blocks were done in the first loop. Playing them twice would repeat their ledger
    // actions; a SPLIT, for example, would find its class already inactive and fail as duplicated.
    if (!nonpay.empty() && cm_applicable_rule(deal, nonpay.c_str(), b)) continue;
    if (cm_setup_possible_pr_wtrap(deal, b)) return 1;
  }
  return 0;
}

void credit_pass(cmop deal, int32_t pass) {
  for (int32_t i = 0; i < deal->items.n_credits; ++i) {
    cmo_credit *c = deal->items.credits ? deal->items.credits[i] : nullptr;
    if (c && !c->cr_covers_rules) cm_setup_possible_cred_wtrap(deal, c, pass);
  }
}

} // namespace

void cm_setup_waterfall_report(cmop deal) {
  credit_pass(deal, 1);
  cm_setup_possible_collat_to_collect_impwtr(deal);
  call_proceeds(deal, nullptr);
  if (rule_blocks(deal)) return;
  credit_pass(deal, 0);
  // A window that is already there is kept, so running the set-up again does not replace it.
  if (!wtr(deal).window) wtr(deal).window = std::make_unique<OCMO_WATERFALL_REPORT>();
}

int cm_setup_possible_pr_wtrap(cmop deal, payrule *block) {
  if (block->pb_script) return script_blocks(deal, block);
  // Only the head of the CALCULATE list decides between the two paths: a block headed by an action
  // has that action played, and any other block has its calculations checked.
  if (block->pb_calc && block->pb_calc->pr_marker == kActionMarker) {
    if (cm_handle_one_wtr_action(deal, block)) return fail_cleared(deal);
  } else if (cm_qa_calc_rules(deal, block)) {
    return 1;
  }
  // This exit must come after the action above: such a block yields no pay records, but the ledger
  // flags it changed still matter to later blocks.
  if (block->pb_writedown_pay || pays_exchange(deal, block)) return 0;
  // Asked once for the block: a reportable source makes each of its pays reportable, otherwise
  // each pay is judged by its own target.
  const bool from = cm_wtr_reportable_fromrule(deal, block) != 0;
  for (prp *pay = block->pb_pay; pay; pay = pay->pr_next)
    if ((from || cm_wtr_reportable_payrule(deal, block, pay)) && cm_setup_one_pr_wtrap(deal, block, pay))
      return fail_cleared(deal);
  return 0;
}

int cm_setup_one_pr_wtrap(cmop deal, payrule *block, prp *pay) {
  std::string from, to, what;
  wtrf *list = nullptr;
  if (cm_wtr_get_wtra_from(deal, block, from, &list) ||
      cm_wtr_get_wtra_to_what(deal, block, pay, to, what)) {
    // The list may already hold items when a text fails. It belongs to this method until an action
    // record takes it over, so both early exits free it.
    cm_free_wtrf_list(deal, &list);
    return 1;
  }
  pay->pr_wtrap = cm_create_new_wtrap(deal, block->pb_label, from.c_str(), to.c_str(), what.c_str(), nullptr);
  // Getting no record is not treated as a failure: the pay goes without an action and the set-up
  // continues.
  if (!pay->pr_wtrap) {
    cm_free_wtrf_list(deal, &list);
    return 0;
  }
  pay->pr_wtrap->recno = pay->pr_lineno;
  pay->pr_wtrap->from_list = list;
  return 0;
}

int cm_handle_one_wtr_action(cmop deal, payrule *block) {
  prp *rule = block->pb_calc;
  // The table is read before the switch, so pr_subtype must lie within action_list even for kinds
  // the switch ignores.
  const char *word = action_list[rule->pr_subtype];
  const int32_t line = rule->pr_lineno;
  switch (rule->pr_subtype) {
  case A_SPLIT: case A_COMBINE: return split_or_combine(deal, block, rule, word);
  case A_TRANSFER: {
    // Arguments are counted across sections, so FROM and TO may share a section or stand in two.
    // Both must be active sub-account ledgers, and a transfer changes no flag.
    const wtrledger *from = subledger_of(deal, nth_arg(rule, 0), CMO_LEDGER_SUBACCOUNT);
    const wtrledger *to = subledger_of(deal, nth_arg(rule, 1), CMO_LEDGER_SUBACCOUNT);
    if (!from || from->inactive) return cm_wtr_fail(deal, CMO_MSG_WTR_TRANSFER_FROM, word, line);
    if (!to || to->inactive) return cm_wtr_fail(deal, CMO_MSG_WTR_TRANSFER_TO, word, line);
    rule_action(deal, block, rule, from->name.c_str(), to->name.c_str());
    return 0;
  }
  case A_RESTART: {
    const prap *a = first_arg(rule);
    wtrledger *cl = cm_get_ledger_p(deal, CMO_LEDGER_CLASS, a ? a->pra_code : 0);
    if (!cl) return cm_wtr_fail(deal, CMO_MSG_WTR_ACTION_NEEDS_CLASS, word, line);
    // A restart only turns the class ledger on; it makes no action record and leaves the
    // sub-ledgers' flags alone.
    cl->inactive = 0;
    return 0;
  }
  case A_INITIALIZE: {
    const wtrledger *l = subledger_of(deal, first_arg(rule), CMO_LEDGER_NOTIONAL);
    if (!l) return cm_wtr_fail(deal, CMO_MSG_WTR_INIT_NOTIONAL, word, line);
    rule_action(deal, block, rule, "", l->name.c_str());
    return 0;
  }
  default: return 0;
  }
}

int cm_qa_calc_rules(cmop deal, const payrule *block) {
  for (const prp *r = block->pb_calc; r; r = r->pr_next) {
    if (r->pr_marker != kCalculateMarker || r->pr_var < 0) continue; // a CALCULATE with a target
    const wtrledger *l = cm_get_ledger_p(deal, CMO_LEDGER_SUBACCOUNT, r->pr_var);
    // Only an active ledger is protected, so position matters: the same CALCULATE passes while its
    // sub-ledger is inactive and is refused after a SPLIT has activated it.
    if (!l || l->inactive) continue;
    const symvar *v = cm_symvar_entry(deal, r->pr_var);
    return cm_wtr_fail(deal, CMO_MSG_WTR_CALC_ON_LEDGER, v ? v->sv_name.c_str() : "", r->pr_lineno);
  }
  return 0;
}

int cm_setup_possible_cred_wtrap(cmop deal, cmo_credit *c, int32_t pass) {
  bool interest = false;
  for (uint8_t covered : c->cr_covers_shortfalls) interest = interest || covered;
  // Maturity coverage of balances or writedowns counts as loss coverage only in pass 0; in pass 1
  // only the delinquency entry does.
  const bool losses = c->cr_covers_losses[CMO_CRED_LOSS_DELINQ] ||
                      (pass == 0 && (c->cr_covers_maturity & (CMO_COVERS_MATURITY_BAL_BIT |
                                                              CMO_COVERS_MATURITY_WRITEDOWNS_BIT)));
  if (!interest && !losses) return 0;
  int8_t with_list = -1; // asked once, at the first action
  for (int32_t k = 0; k < c->cr_n_on; ++k) {
    const std::string to = covered_item_name(deal, c, k, pass);
    if (to.empty()) continue;
    // Here -1 means not yet asked, 0 no limit and 1 limited. Only a limited enhancement gets an
    // item in the action's from list.
    if (with_list < 0)
      with_list = cm_engine_credit_available(deal, c, kInitialAmounts) != kNoLimit;
    if (pass == 1) {
      credit_action(deal, c, 1, k, to, "Losses", with_list);
      continue;
    }
    // Interest and losses use separate slots, 0 and 1, so one covered item can carry both actions.
    if (interest) credit_action(deal, c, 0, k, to, "Interest", with_list);
    if (losses) credit_action(deal, c, 1, k, to, "Losses/Balance", with_list);
  }
  return 0;
}

int cm_setup_possible_collat_to_collect_impwtr(cmop deal) {
  std::vector<int32_t> groups{0};
  const classp root = deal->items.cmo_root_classp;
  if (root && root->class_distrib_class == CMO_DISTRIB_ROOTLIST) {
    const group *rg = deal->grp.cmo_root_group;
    const bool listed = rg && deal->grp.cmo_root_kind == CMO_ROOT_KIND_ROOT_LIST;
    groups.clear();
    // Without a matching root group list the groups are numbered by position, so class_nsub 3
    // gives 1, 2 and 3. With one, the numbers come from gp_vsubgroups, and positions beyond its
    // length are dropped.
    for (int32_t i = 0; i < root->class_nsub; ++i) {
      if (!listed) groups.push_back(i + 1);
      else if (i < rg->gp_nsubgroups && rg->gp_vsubgroups) groups.push_back(rg->gp_vsubgroups[i]);
    }
  }
  for (const int32_t g : groups) {
    const wtrledger *l = cm_get_ledger_p(deal, CMO_LEDGER_COLLECTION, g);
    if (!l) continue;
    implicit_action(deal, CMO_IMPWTR_COLLAT, g, "Collat", l->name.c_str(), "");
    // Switching reinvestment off suppresses only the interest action; the collateral collection
    // above is recorded either way.
    if (deal->hdr.cmo_cf_reinv_mode != kReinvestmentOff)
      implicit_action(deal, CMO_IMPWTR_INT_ON_CASH, g, "Int on Cash", l->name.c_str(), "");
  }
  return 0;
}
