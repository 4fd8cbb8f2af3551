// Texts of the waterfall report's actions (see parser/validation/waterfall_texts.h).
#include "parser/validation/waterfall_texts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/credit_available_seam.h"
#include "deal/items/credits.h"
#include "deal/items/expenses.h"
#include "deal/items/group_record.h"
#include "deal/items/hedges.h"
#include "deal/items/lookups.h"
#include "deal/items/pay_whats.h"
#include "deal/items/rule_subaccounts.h"
#include "parser/rules/rule_records.h"
#include "parser/validation/rule_name_expansion.h"
#include "parser/validation/waterfall_setup.h"

// Turns a block's from rule and one PAY record into the texts of a report action, from, to and
// what, and decides whether either side is worth reporting. The from side also collects the source
// items that go with the action. The to side names the targets first and then lets the pay type
// replace the destination or the label. Ledger flags are read as they stand at the time of the
// call, so the answers depend on the ledger actions already played. Failures return 1 through
// cm_wtr_fail, and callers pass that straight up.
const char CMO_MSG_WTR_NEEDS_FROM[] = "pay rule at line %d needs explicit from: rule";
const char CMO_MSG_WTR_MULTIPLE_FROM[] = "multiple from: rules not allowed near line %d";
const char CMO_MSG_WTR_SUBACCT_LEDGER[] = "from: SUBACCOUNT at line %d must have a ledger";
const char CMO_MSG_WTR_CLASS_LEDGER_SPLIT[] =
    "Trying to pay from/to ledger \"%s\" attached to class \"%s\" when its subledgers are "
    "active at line %d";
const char CMO_MSG_WTR_LEDGER_INACTIVE[] = "Ledger \"%s\" is not active at line %d";
const char CMO_MSG_WTR_ENTIRETY[] =
    "pay: CLASS ENTIRETY cannot be used with the Waterfall Report at line %d";
const char CMO_MSG_WTR_MULTIPLE_LEDGERS[] = "multiple ledgers not allowed in one pay: rule at line %d";
const char CMO_MSG_BAD_CREDIT_ENHANCEMENT[] = "Bad credit_enhancement #";

namespace {

// Codes of from_list and pay_list this file switches on.
enum : int32_t {
  F_SUBACCOUNT = 4, F_CLASS = 6, F_CREDIT = 7, F_CASH_ACCOUNT = 9, F_NOWHERE = 10, F_HEDGE = 11,
};
enum : int32_t {
  P_ACCRUE = 1, P_RETURN_ACCRUAL = 3, P_REDUCE = 6, P_CREDIT = 8, P_DECREMENT = 12,
  P_INCREMENT = 13, P_SERVFEE = 14, P_NONSUP_INTSHORT = 15, P_SAMEAS = 16, P_CASH_ACCOUNT = 17,
  P_RECOLLAT = 18, P_NOWHERE = 19, P_BUY_COLLAT = 20, P_EXPENSE = 21, P_HEDGE = 22,
  P_SELL_COLLAT = 23,
};
constexpr int32_t kEntirety = 12;
constexpr double kNoLimit = 1e16;
constexpr int32_t kInitialAmounts = 1; // cm_credit_available: from the amounts at the start
constexpr int32_t kClassKey = PRA_CODE_ARGKEY_FIRST + ARGKEY_CLASS;
constexpr int32_t kCreditKey = PRA_CODE_ARGKEY_FIRST + ARGKEY_CREDIT_ENHANCEMENT;
constexpr int32_t kNowhereKey = PRA_CODE_ARGKEY_FIRST + ARGKEY_NOWHERE;
constexpr int32_t kGroupKey = PRA_CODE_ARGKEY_FIRST + ARGKEY_GROUP;

// The label of a pay-what code; NULL for ENTIRETY.
const char *what_label(int32_t code) {
  // Several codes share a label, as 0, 1 and 27 do. A code without a case takes its text from
  // paywhat_list if it lies within the table, else it gets an empty label. Null is kept for
  // ENTIRETY, which the caller turns into an error.
  switch (code) {
  case 0: case 1: case 27: return "Principal";
  case 2: return "Interest";
  case 10: return "Payback of Past Writedowns";
  case kEntirety: return nullptr;
  case 15: return "Prepayment Penalties";
  case 17: return "Coupon Cap Shortfall";
  case 20: return "";
  case 22: return "Past Interest on Writedowns";
  case 23: return "Current Interest on Writedowns";
  case 24: return "Interest on Interest Shortfall";
  case 25: return "Interest Shortfall";
  case 26: return "Notional Balance";
  default: return code >= 0 && code < CMO_N_PAYWHAT ? paywhat_list[code] : "";
  }
}

// A null record, an index past the last section and a missing section array all come back as an
// empty list, so the loops over arguments need no checks of their own.
const prap *section(const prp *r, int32_t i) {
  return r && i < r->pr_nsegs && r->pr_segs ? r->pr_segs[i] : nullptr;
}

bool active(const wtrledger *l) { return l && !l->inactive; }
// Unlike active, this needs a ledger that is not null. Inactive alone does not mean split: the
// class must also have sub-ledgers.
bool split_with_subs(const wtrledger *l) { return l->inactive && !l->subledgers.empty(); }

std::string class_name(cmop deal, int32_t no) {
  const classp c = cmo_classno_p(deal, no);
  return c ? cm_longname(&c->class_name) : std::string();
}


// The credit enhancement numbered `no` (from 1); a bad number is fatal.
cmo_credit *credit_of(cmop deal, int32_t no) {
  // Numbers run from 1 and the array from 0: with three enhancements, 1 to 3 map to entries 0 to
  // 2. Zero, which callers pass for a missing argument, is rejected here too.
  if (no < 1 || no > deal->items.n_credits || !deal->items.credits) {
    cm_errdieno(deal, CMO_MSG_BAD_CREDIT_ENHANCEMENT, no);
    return nullptr;
  }
  return deal->items.credits[no - 1];
}

// A credit enhancement as a source: its name, and a credit item unless it has no limit.
int credit_source(cmop deal, int32_t no, std::string &text, wtrf **list) {
  cmo_credit *c = credit_of(deal, no);
  if (!c) return 1;
  // Only the list item depends on the limit; the name goes into the text in both cases.
  if (cm_engine_credit_available(deal, c, kInitialAmounts) != kNoLimit)
    cm_append_wtrf(deal, list, CMO_WTRF_CREDIT, no, c);
  cm_wtr_append_name(text, cm_longname(&c->cr_name));
  return 0;
}

// The sub-ledgers of a split class ledger that a SUBACCOUNT subject rule of the block names;
// with `list`, each also as a sub-account item. 0 when none contributed.
int named_subledgers(cmop deal, const payrule *block, const wtrledger *cl, std::string &text,
                     wtrf **list) {
  // The count, not the text, tells whether anything was added, because the text may already hold
  // names from earlier sources.
  int n = 0;
  for (const wtrledger *sub : cl->subledgers) {
    // Notional sub-ledgers are passed over, as are sub-accounts that the block's subject rule does
    // not name.
    if (sub->kind != CMO_LEDGER_SUBACCOUNT ||
        !cm_find_subaccount_in_subject_rule(deal, block, sub->number))
      continue;
    cm_wtr_append_name(text, sub->name);
    if (list) cm_append_wtrf(deal, list, CMO_WTRF_SUBACCOUNT, sub->number, nullptr);
    ++n;
  }
  return n;
}

// A class ledger as a source or through a collection ledger: its named sub-ledgers when split,
// else the ledger with a class item (when `list` is given). 1 on failure.
int class_ledger_source(cmop deal, const payrule *block, const wtrledger *cl, int32_t line,
                        std::string &text, wtrf **list) {
  // The order matters: an inactive class ledger is accepted only if it is split and the block
  // names at least one of its sub-ledgers. Otherwise the next test refuses it, and only an active
  // ledger gets as far as the class item.
  if (split_with_subs(cl) && named_subledgers(deal, block, cl, text, list)) return 0;
  if (cl->inactive) return cm_wtr_ledger_fail(deal, cl, line);
  if (list) cm_append_wtrf(deal, list, CMO_WTRF_CLASS, cl->number, cmo_classno_p(deal, cl->number));
  cm_wtr_append_name(text, cl->name);
  return 0;
}

int subaccount_from(cmop deal, const payrule *block, const prp *from, std::string &text,
                    wtrf **list) {
  const int32_t kind = block->pb_notional_pay ? CMO_LEDGER_NOTIONAL : CMO_LEDGER_SUBACCOUNT;
  const prap *a = section(from, 0);
  // The loop ends at the first argument that is not a sub-account, leaving a on it, or on null
  // when all were sub-accounts. Sub-accounts without an active ledger are skipped without a
  // message.
  for (int32_t n; a && (n = prap_to_subacct(deal, a, 0)) >= 0; a = a->pra_next) {
    const wtrledger *l = cm_get_ledger_p(deal, kind, n);
    if (!active(l)) continue;
    cm_append_wtrf(deal, list, CMO_WTRF_SUBACCOUNT, n, nullptr);
    cm_wtr_append_name(text, l->name);
  }
  // A word such as CLASS or NOWHERE is considered only when no sub-account before it supplied a
  // name; its number, where it has one, is the argument after it.
  if (a && text.empty()) {
    const int32_t no = a->pra_next ? a->pra_next->pra_code : 0;
    if (a->pra_code == kClassKey) {
      if (const wtrledger *cl = cm_get_ledger_p(deal, CMO_LEDGER_CLASS, no)) {
        cm_append_wtrf(deal, list, CMO_WTRF_CLASS, no, cmo_classno_p(deal, no));
        cm_wtr_append_name(text, cl->name);
      } else {
        cm_wtr_append_name(text, class_name(deal, no));
      }
    } else if (a->pra_code == kCreditKey) {
      if (credit_source(deal, no, text, list)) return 1;
    } else if (a->pra_code == kNowhereKey) {
      text = "External";
    }
  }
  // An empty text means nothing usable was found, for instance when each sub-account named has an
  // inactive ledger.
  if (text.empty()) return cm_wtr_fail(deal, CMO_MSG_WTR_SUBACCT_LEDGER, from->pr_lineno);
  return 0;
}

int class_from(cmop deal, const payrule *block, const prp *from, std::string &text, wtrf **list) {
  for (int32_t s = 0; s < from->pr_nsegs; ++s)
    for (const prap *a = section(from, s); a; a = a->pra_next) {
      const wtrledger *cl = cm_get_ledger_p(deal, CMO_LEDGER_CLASS, a->pra_code);
      // A class without a ledger adds its name but no list item; one with a ledger must also pass
      // the checks on active and split ledgers.
      if (!cl) cm_wtr_append_name(text, class_name(deal, a->pra_code));
      else if (class_ledger_source(deal, block, cl, from->pr_lineno, text, list)) return 1;
    }
  return 0;
}

int32_t cash_account_group(cmop deal, const prp *r) {
  const prap *first = section(r, 0);
  // The first argument is skipped and the group is the next one, or the one after the word GROUP.
  // Both "first, 3" and "first, GROUP, 3" give 3; with no number the root group's is used, or 0
  // without a root group.
  const prap *g = first ? first->pra_next : nullptr;
  if (g && g->pra_code == kGroupKey) g = g->pra_next; // the group may follow the word GROUP
  if (g) return g->pra_code;
  const group *root = deal->grp.cmo_root_group;
  return root ? root->gp_no : 0;
}

// The text of a group's collection account without a ledger.
std::string group_collection(int32_t g) { return "Group " + std::to_string(g) + " Collection"; }

// The name of group `g`'s collection as a source or destination: its ledger's (or the linked
// class ledger's) name, else "Group %d Collection". 1 on failure.
int collection_name(cmop deal, const payrule *block, int32_t g, int32_t line, std::string &text) {
  const wtrledger *l = cm_get_ledger_p(deal, CMO_LEDGER_COLLECTION, g);
  if (!l) {
    cm_wtr_append_name(text, group_collection(g));
    return 0;
  }
  // When a class ledger is linked, its state decides and the collection ledger's own flag is not
  // consulted.
  if (!l->class_ledger) {
    if (l->inactive) return cm_wtr_ledger_fail(deal, l, line);
    cm_wtr_append_name(text, l->name);
    return 0;
  }
  // No list is passed, so the class or its sub-ledgers add only names; the caller adds one group
  // item for the whole source.
  return class_ledger_source(deal, block, l->class_ledger, line, text, nullptr);
}

// The to text of PAY CASH_ACCOUNT: the collection ledger's own name; an inactive ledger, or a
// linked class ledger that is split, may not be paid to. 1 on failure.
int cash_account_to(cmop deal, int32_t g, int32_t line, std::string &to) {
  const wtrledger *l = cm_get_ledger_p(deal, CMO_LEDGER_COLLECTION, g);
  // The text may already hold a wrong name: target_names runs first and reads the group number as
  // a block number. In a deal with five blocks, group 2 would have put in the name of block 2.
  to.clear();
  if (!l) {
    to = group_collection(g);
    return 0;
  }
  if (l->inactive) return cm_wtr_ledger_fail(deal, l, line);
  // Stricter than the source side: a split class is not resolved to its sub-ledgers here, so the
  // payment is refused.
  if (l->class_ledger && l->class_ledger->inactive) return cm_wtr_ledger_fail(deal, l->class_ledger, line);
  to = l->name;
  return 0;
}

std::string hedge_name(cmop deal, int32_t no, bool full) {
  const hedgep h = cm_hedgeno_p(deal, no);
  if (!h) return std::string();
  // A missing full name falls back to the short one, and a missing short name to an empty text.
  return full && h->hg_full_name ? h->hg_full_name : h->hg_name ? h->hg_name : "";
}

// Per section (every section, or only the first), the first hedge by its full name, the others
// by name.
void hedge_names(cmop deal, const prp *r, bool first_only, std::string &text) {
  for (int32_t s = 0; s < (first_only ? std::min(r->pr_nsegs, 1) : r->pr_nsegs); ++s)
    for (const prap *a = section(r, s); a; a = a->pra_next)
      cm_wtr_append_name(text, hedge_name(deal, a->pra_code, a == section(r, s)));
}

// The to text of the targets: block names, or with the CLASS form the classes' ledgers.
int target_names(cmop deal, const prp *pay, std::string &to) {
  for (int32_t s = 0; s < pay->pr_nsegs; ++s)
    for (const prap *a = section(pay, s); a; a = a->pra_next) {
      const int32_t no = a->pra_code;
      if (!pay->pr_class) {
        // The arguments of some pay types are not blocks at all, so codes outside 1 to cmo_nblocks
        // are ignored here rather than reported.
        if (no >= 1 && no <= deal->items.cmo_nblocks)
          cm_wtr_append_name(to, cm_wtr_block_name(deal, no));
        continue;
      }
      const wtrledger *cl = cm_get_ledger_p(deal, CMO_LEDGER_CLASS, no);
      if (cl && cl->inactive) return cm_wtr_ledger_fail(deal, cl, pay->pr_lineno);
      cm_wtr_append_name(to, cl ? cl->name : class_name(deal, no));
    }
  return 0;
}

std::string expense_name(cmop deal, int32_t no) {
  for (const cmo_expense *e = deal->items.cmo_expenses; e; e = e->exp_next)
    if (e->exp_no == no) return cm_longname(&e->exp_name);
  return std::string();
}

// The to and what texts of the pay types that name a destination of their own.
int destination(cmop deal, const payrule *block, const prp *pay, std::string &to, std::string &what) {
  const int32_t type = pay->pr_subtype;
  // Cases that return early choose their own label: the first group keeps the targets in to and
  // changes only what. Cases that break set to and share the clearing of what after the switch.
  // Other types leave both texts as they came in.
  switch (type) {
  case P_ACCRUE: case P_RETURN_ACCRUAL: case P_REDUCE: case P_DECREMENT: case P_INCREMENT:
  case P_NONSUP_INTSHORT: case P_SAMEAS:
    what = pay_list[type];
    return 0;
  case P_CREDIT:
    to.clear();
    // Names left by target_names were cleared above because these codes are credit enhancement
    // numbers. Only the first section is read.
    for (const prap *a = section(pay, 0); a; a = a->pra_next) {
      cmo_credit *c = credit_of(deal, a->pra_code);
      if (!c) return 1;
      cm_wtr_append_name(to, cm_longname(&c->cr_name));
    }
    what = pay->pr_kind == CMO_PRK_REIMBURSE || pay->pr_kind == CMO_PRK_REIMBURSE_PRO_RATA
               ? "Reimbursement" : "";
    return 0;
  case P_SERVFEE: case P_SELL_COLLAT: to = pay_list[type]; break;
  case P_CASH_ACCOUNT: {
    const prap *first = section(pay, 0);
    if (cash_account_to(deal, first ? first->pra_code : 0, pay->pr_lineno, to)) return 1;
    break;
  }
  case P_RECOLLAT: to = "Reinvest into existing pool"; break;
  case P_NOWHERE: to = "External"; break;
  case P_BUY_COLLAT: to = "Reinvest into new assets"; break;
  case P_EXPENSE:
    to.clear();
    for (int32_t s = 0; s < pay->pr_nsegs; ++s)
      for (const prap *a = section(pay, s); a; a = a->pra_next)
        cm_wtr_append_name(to, expense_name(deal, a->pra_code));
    break;
  case P_HEDGE: to.clear(); hedge_names(deal, pay, true, to); break;
  default: return 0;
  }
  what.clear();
  return 0;
}

} // namespace

std::string cm_wtr_block_name(cmop deal, int32_t blockno) {
  std::string name = dbgname_from_blockno(deal, blockno);
  // Quotation marks are removed so that the name stands in the report text without them.
  name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
  return name;
}

void cm_wtr_append_name(std::string &text, const std::string &name) {
  // Names are joined with commas, so "A" and then "B" give "A,B". Once the text has reached
  // CMO_WTR_TEXT_ROOM no comma is added and the new name is cut off again, so a full text stays as
  // it is.
  if (!text.empty() && text.size() < CMO_WTR_TEXT_ROOM) text += ',';
  text += name;
  if (text.size() > CMO_WTR_TEXT_ROOM) text.resize(CMO_WTR_TEXT_ROOM);
}

int cm_wtr_fail(cmop deal, const char *fmt, ...) {
  // The result is 1 even when this level of checking does not apply: the caller still stops, only
  // without a message.
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return 1;
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  // The finished text is passed as an argument, not as the format, so a percent sign in a ledger
  // name is not interpreted a second time. Messages longer than 511 characters were already cut by
  // the buffer.
  cm_errdief(deal, CMO_ERRCHK_MODERATE, "%s", buffer);
  return 1;
}

int cm_wtr_ledger_fail(cmop deal, const wtrledger *l, int32_t line) {
  // A class ledger gets the message that names both ledger and class, since both names help to
  // find the split; other kinds need only the ledger's name.
  if (l->kind == CMO_LEDGER_CLASS)
    return cm_wtr_fail(deal, CMO_MSG_WTR_CLASS_LEDGER_SPLIT, l->name.c_str(),
                       class_name(deal, l->number).c_str(), line);
  return cm_wtr_fail(deal, CMO_MSG_WTR_LEDGER_INACTIVE, l->name.c_str(), line);
}

int cm_wtr_get_wtra_from(cmop deal, const payrule *block, std::string &from, wtrf **list) {
  const prp *r = block->pb_from;
  // There is no from rule to point at, so the line of the block's first pay is given, or 0 when it
  // has none.
  if (!r) return cm_wtr_fail(deal, CMO_MSG_WTR_NEEDS_FROM, block->pb_pay ? block->pb_pay->pr_lineno : 0);
  if (r->pr_next) return cm_wtr_fail(deal, CMO_MSG_WTR_MULTIPLE_FROM, r->pr_lineno);
  switch (r->pr_subtype) {
  case F_SUBACCOUNT: return subaccount_from(deal, block, r, from, list);
  case F_CLASS: return class_from(deal, block, r, from, list);
  case F_CREDIT: {
    const prap *a = section(r, 0);
    return credit_source(deal, a ? a->pra_code : 0, from, list);
  }
  case F_CASH_ACCOUNT: {
    const int32_t g = cash_account_group(deal, r);
    if (collection_name(deal, block, g, r->pr_lineno, from)) return 1;
    // The group item is added even when the group has no collection ledger, but only after the
    // name was resolved without failure.
    cm_append_wtrf(deal, list, CMO_WTRF_GROUP, g, nullptr);
    return 0;
  }
  case F_NOWHERE: from = "External"; return 0;
  case F_HEDGE: hedge_names(deal, r, false, from); return 0;
  // Other sources are shown by their word in from_list and add no items, so pr_subtype must lie
  // within that table.
  default: from = from_list[r->pr_subtype]; return 0;
  }
}

int cm_wtr_get_wtra_to_what(cmop deal, const payrule *block, const prp *pay, std::string &to,
                            std::string &what) {
  // The label is checked before anything else, so ENTIRETY is refused even for pay types that
  // would replace the label later.
  const char *label = what_label(pay->pr_paywhat);
  if (!label) return cm_wtr_fail(deal, CMO_MSG_WTR_ENTIRETY, pay->pr_lineno);
  what = label;
  // An active sub-account ledger behind the pay's variable wins over its targets and pay type.
  // Without one, the normal naming below applies.
  if (pay->pr_var > 0)
    if (const wtrledger *l = cm_get_pr_calcvar_ledger_p(deal, pay)) {
      to = l->name;
      what.clear();
      return 0;
    }
  // Targets must come before destination, which may keep them, as for P_REDUCE, or clear and
  // replace them, as for P_EXPENSE. An inactive class ledger among the targets therefore fails the
  // pay whatever its type.
  if (target_names(deal, pay, to)) return 1;
  return destination(deal, block, pay, to, what);
}

wtrledger *cm_get_pr_calcvar_ledger_p(cmop deal, const prp *pay) {
  auto ledger = [&](int32_t var) {
    wtrledger *l = cm_get_ledger_p(deal, CMO_LEDGER_SUBACCOUNT, var);
    return active(l) ? l : nullptr;
  };
  // With no list, or a list of one, pr_var alone decides; the list is scanned only from two
  // entries on.
  if (!pay->pr_calcvar || !pay->pr_calcvar->next) return pay->pr_var > 0 ? ledger(pay->pr_var) : nullptr;
  wtrledger *found = nullptr;
  for (const prcalcvar *v = pay->pr_calcvar; v; v = v->next) {
    wtrledger *l = ledger(v->cv_var);
    // Variables without an active ledger do not count, so two variables of which one has an active
    // ledger are accepted without a message.
    if (!l) continue;
    if (!found) {
      found = l;
      continue;
    }
    // The set-up goes on with the first ledger.
    cm_wtr_fail(deal, CMO_MSG_WTR_MULTIPLE_LEDGERS, pay->pr_lineno);
    break;
  }
  return found;
}

int cm_wtr_reportable_fromrule(cmop deal, const payrule *block) {
  const int32_t kind = block->pb_notional_pay ? CMO_LEDGER_NOTIONAL : CMO_LEDGER_SUBACCOUNT;
  // All from rules are examined although only one is allowed. A block with several can thus count
  // as reportable and reach the message about multiple from rules in cm_wtr_get_wtra_from.
  for (const prp *r = block->pb_from; r; r = r->pr_next) {
    const prap *a = section(r, 0);
    switch (r->pr_subtype) {
    case F_SUBACCOUNT:
      for (int32_t n; a && (n = prap_to_subacct(deal, a, 0)) >= 0; a = a->pra_next)
        if (active(cm_get_ledger_p(deal, kind, n))) return 1;
      // The word CLASS counts only if the class after it has a ledger, active or not; the words
      // for a credit enhancement and NOWHERE count by themselves.
      if (a && a->pra_code == kClassKey && a->pra_next &&
          cm_get_ledger_p(deal, CMO_LEDGER_CLASS, a->pra_next->pra_code))
        return 1;
      if (a && (a->pra_code == kCreditKey || a->pra_code == kNowhereKey)) return 1;
      break;
    case F_CLASS:
      for (int32_t s = 0; s < r->pr_nsegs; ++s)
        for (const prap *c = section(r, s); c; c = c->pra_next)
          if (cm_get_ledger_p(deal, CMO_LEDGER_CLASS, c->pra_code)) return 1;
      break;
    case F_CREDIT: case F_NOWHERE: case F_HEDGE: return 1;
    case F_CASH_ACCOUNT:
      // The group is found the same way as for the from text, so the decision and the text refer
      // to the same collection ledger.
      if (cm_get_ledger_p(deal, CMO_LEDGER_COLLECTION, cash_account_group(deal, r))) return 1;
      break;
    default: break;
    }
  }
  return 0;
}

int cm_wtr_reportable_payrule(cmop deal, const payrule *, const prp *pay) {
  if (cm_get_pr_calcvar_ledger_p(deal, pay)) return 1;
  // For the CLASS form the ledgers alone decide: without one the pay is not reportable, and its
  // type is not consulted.
  if (pay->pr_class) {
    for (int32_t s = 0; s < pay->pr_nsegs; ++s)
      for (const prap *a = section(pay, s); a; a = a->pra_next)
        if (cm_get_ledger_p(deal, CMO_LEDGER_CLASS, a->pra_code)) return 1;
    return 0;
  }
  switch (pay->pr_subtype) {
  // These types name a destination of their own and need no ledger. A cash account counts only if
  // its group has a collection ledger, and the remaining types depend on the from rule.
  case P_CREDIT: case P_NOWHERE: case P_EXPENSE: case P_HEDGE: return 1;
  case P_CASH_ACCOUNT: {
    const prap *first = section(pay, 0);
    return cm_get_ledger_p(deal, CMO_LEDGER_COLLECTION, first ? first->pra_code : 0) ? 1 : 0;
  }
  default: return 0;
  }
}
