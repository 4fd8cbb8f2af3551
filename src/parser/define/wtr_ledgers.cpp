// DEFINE WTR_LEDGER (see parser/define/wtr_ledgers.h).
#include "parser/define/wtr_ledgers.h"

#include <memory>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "parser/define/define_names.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/group_refs.h"
#include "parser/sections/symvar_names.h"

// Parses one ledger definition into a record at the end of the deal's ledger list and ties it to
// the other ledgers. A ledger is identified by its kind and a number (group, class or variable),
// and lookups go by that pair. A CLASS ledger may bring a COLLECTION ledger with it, and a
// SUBACCOUNT ledger is linked both ways with the ledger of its class. Order therefore matters: the
// class tree must exist before a CLASS ledger, and the CLASS ledger before its subaccounts. The
// uniqueness check comes last, when kind and number are known.
const char CMO_MSG_LEDGER_UNKNOWN_CLASS[] = "unknown class name \"%s\"";
const char CMO_MSG_LEDGER_NO_CLASS_TREE[] =
    "ledger class definition must come after class tree definition";
const char CMO_MSG_LEDGER_CLASS_RULES[] = "ledger class \"%s\" must be DISTRB_CLASS RULES";
const char CMO_MSG_LEDGER_PARENT_RULES[] =
    "parent classes of ledger class \"%s\" must be DISTRB_CLASS RULES";
const char CMO_MSG_LEDGER_NOT_LEDGER_CLASS[] = "class \"%s\" must be a ledger class";
const char CMO_MSG_LEDGER_TWO_LEDGERS[] =
    "%s %s can't be associated with 2 ledgers: \"%s\" and \"%s\"";

// The index of the matched word is stored as the ledger kind and later picks the word for
// messages, so the order must stay that of the CMO_LEDGER_* codes.
const char *const wtr_ledger_kind_list[] = {
    "COLLECTION", // CMO_LEDGER_COLLECTION
    "CLASS",      // CMO_LEDGER_CLASS
    "SUBACCOUNT", // CMO_LEDGER_SUBACCOUNT
    "NOTIONAL",   // CMO_LEDGER_NOTIONAL
    nullptr,
};

namespace {

constexpr int32_t kWholeWord = 2;
// The distribution kind of a ROOTLIST class.
constexpr uint8_t kRootList = 4;
// Modes of the define-variable reader: a reference that must exist.
constexpr int32_t kReferenceMode = 0;

using ledger_list = std::vector<std::unique_ptr<wtrledger>>;

ledger_list &ledgers(cmop deal) { return deal->items.rules.wtr.ledgers; }

// The class named at the cursor; an unknown name is fatal (NULL when the error comes back).
classp pars_ledger_class(cmop deal, std::string &name) {
  classp c = cm_pars_define_class(deal, name);
  if (!c) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LEDGER_UNKNOWN_CLASS, name.c_str());
  return c;
}

bool is_root(const cmo_class *c) { return !c->class_parent; }
// True for direct children of the root only; a grandchild of a ROOTLIST root is treated like any
// deeper class.
bool under_rootlist(const cmo_class *c) {
  return c->class_parent && is_root(c->class_parent) &&
         c->class_parent->class_distrib_class == kRootList;
}

// A ledger class is paid by the rules: a root (or a ROOTLIST child) is itself RULES or
// ROOTLIST, any other class has a RULES ancestor.
void check_distribution(cmop deal, const cmo_class *c, const std::string &name) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  if (is_root(c) || under_rootlist(c)) {
    const uint8_t kind = c->class_distrib_class;
    if (kind != CMO_CS_RULES && kind != kRootList)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_LEDGER_CLASS_RULES, name.c_str());
    return;
  }
  // The walk starts at the parent, so the class's own distribution kind plays no part. A ROOTLIST
  // root does not count as RULES: below it, a grandchild needs a RULES class in between.
  for (const cmo_class *p = c->class_parent; p; p = p->class_parent)
    if (p->class_distrib_class == CMO_CS_RULES) return;
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_LEDGER_PARENT_RULES, name.c_str());
}

// The group a root class, or a ROOTLIST child, is paid from; -1 for another class.
int32_t companion_group(cmop deal, const cmo_class *c) {
  const group *root = deal->grp.cmo_root_group;
  // Without a root group the root class is paired with group 0.
  if (is_root(c)) return root ? root->gp_no : 0;
  if (!under_rootlist(c)) return -1;
  const cmo_class *parent = c->class_parent;
  int32_t i = 0;
  while (i < parent->class_nsub && parent->class_vsub[i] != c) ++i;
  // Unless the root group is a root list, children map to groups by position: the first child
  // gives group 1, the third group 3. With a root list the same position picks the subgroup, and a
  // child beyond the last subgroup gets -1, which means no companion.
  if (deal->grp.cmo_root_kind != CMO_ROOT_KIND_ROOT_LIST) return i + 1;
  return root && i < root->gp_nsubgroups ? root->gp_vsubgroups[i] : -1;
}

// Inserts a COLLECTION ledger of the group right after `at` unless the group has one, linked
// to the CLASS ledger.
void add_companion(cmop deal, size_t at, int32_t groupno) {
  // A COLLECTION ledger defined earlier for the group is kept, whatever its name.
  if (groupno < 0 || cm_get_ledger_p(deal, CMO_LEDGER_COLLECTION, groupno)) return;
  // The insert below may move the list's pointers but not the ledgers they own, so this pointer,
  // and the caller's reference to the same record, stay valid.
  wtrledger *class_ledger = ledgers(deal)[at].get();
  auto collection = std::make_unique<wtrledger>();
  // The companion shares the CLASS ledger's name. A later COLLECTION definition for this group
  // passes check_unique under that name and is refused under another.
  collection->name = class_ledger->name;
  collection->kind = CMO_LEDGER_COLLECTION;
  collection->number = groupno;
  collection->class_ledger = class_ledger;
  ledgers(deal).insert(ledgers(deal).begin() + static_cast<std::ptrdiff_t>(at) + 1,
                       std::move(collection));
}

// The text naming the ledger's key in the two-ledgers message.
std::string key_text(cmop deal, const wtrledger &l, const std::string &class_name) {
  if (l.kind == CMO_LEDGER_COLLECTION) return cm_entity_name(deal, CMO_ENTITY_GROUP, l.number);
  if (l.kind == CMO_LEDGER_CLASS) return class_name;
  const symvar *v = cm_symvar_entry(deal, l.number);
  // A variable without a table entry is shown by its number.
  return v ? v->sv_name : std::to_string(l.number);
}

void check_unique(cmop deal, const wtrledger &l, const std::string &class_name) {
  const wtrledger *first = cm_get_ledger_p(deal, l.kind, l.number);
  // Only a different name is a conflict. "A" = NOTIONAL #X followed by "B" = NOTIONAL #X is an
  // error naming both, while repeating "A" for #X is accepted and leaves two records.
  if (!first || first == &l || first->name == l.name) return;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LEDGER_TWO_LEDGERS, wtr_ledger_kind_list[l.kind],
             key_text(deal, l, class_name).c_str(), first->name.c_str(), l.name.c_str());
}

int32_t pars_variable(cmop deal) {
  pars_skip_blanks(deal);
  return cm_pars_varname2(deal, 1, kReferenceMode, 0, 0, 0);
}

} // namespace

void cm_pars_define_wtr_ledger(cmop deal) {
  // The record enters the list before anything is parsed, so it stays there, partly filled, when
  // an error comes back. Its position is kept because add_companion inserts right behind it.
  ledgers(deal).push_back(std::make_unique<wtrledger>());
  const size_t at = ledgers(deal).size() - 1;
  wtrledger &l = *ledgers(deal)[at];
  pars_skip_blanks(deal);
  char *copy = nullptr;
  cm_pars_quoted_string(deal, &copy, 1, 1, "DEFINE WTR_LEDGER", "");
  l.name = copy ? copy : "";
  orvexsys_free(copy, 0, &deal->ctx);
  pars_skip_blanks(deal);
  pars_exact_char(deal, '=');
  pars_skip_blanks(deal);
  const int32_t kind = pars_ith_name_from_list2(deal, wtr_ledger_kind_list, 0, 1, kWholeWord, -1);
  if (kind < 0) return;
  l.kind = kind;
  std::string class_name;
  switch (kind) {
  case CMO_LEDGER_COLLECTION:
    pars_skip_blanks(deal);
    l.number = cm_pars_maybe_group(deal);
    break;
  case CMO_LEDGER_CLASS: {
    // The steps below follow class_parent and class_vsub, so a class alone is not enough and the
    // tree is required first.
    if (!deal->items.cmo_root_classp) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_LEDGER_NO_CLASS_TREE);
      return;
    }
    const classp c = pars_ledger_class(deal, class_name);
    if (!c) return;
    l.number = c->class_no;
    check_distribution(deal, c, class_name);
    add_companion(deal, at, companion_group(deal, c));
    break;
  }
  case CMO_LEDGER_SUBACCOUNT: {
    l.number = pars_variable(deal);
    pars_skip_blanks(deal);
    if (!pars_exact_word(deal, "CLASS")) return;
    const classp c = pars_ledger_class(deal, class_name);
    if (!c) return;
    // Finds the ledger only if the class has had its own CLASS definition by now.
    wtrledger *parent = cm_get_ledger_p(deal, CMO_LEDGER_CLASS, c->class_no);
    if (!parent) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_LEDGER_NOT_LEDGER_CLASS, class_name.c_str());
      return;
    }
    l.class_ledger = parent;
    // The parent keeps a plain pointer to a record owned by the deal's list, so a ledger must not
    // be removed there while its parent still refers to it.
    parent->subledgers.push_back(&l);
    break;
  }
  default: l.number = pars_variable(deal); break;
  }
  // Returns above skip this check, so an incomplete record is not compared with others.
  check_unique(deal, l, class_name);
}
