// The creation of items added after parsing (see payment/forecasts/added_items.h).
#include "payment/forecasts/added_items.h"

#include <cstring>
#include <vector>

#include "clock/clock_setup.h"
#include "clock/reported_history.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/blocks.h"
#include "deal/items/class_defaults.h"
#include "deal/items/classes.h"
#include "deal/items/expenses.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/rules/rule_sections.h"
#include "parser/tranches/class_records.h"
#include "parser/tranches/expense_records.h"
#include "parser/tranches/pseudo_tranches.h"
#include "parser/tranches/tranche_declarations.h"
#include "parser/validation/rule_name_expansion.h"
#include "payment/forecasts/internal_text.h"
#include "payment/rules/clause_args.h"

const char CMO_ADDLX_SEN_MGT[] = "SEN_MGT";
const char CMO_ADDLX_SUB_MGT[] = "SUB_MGT";

namespace {

// The rule type of PAY records for the name expansion.
constexpr int32_t kPayRuleType = 6;

const char *const kItemLimitMessages[] = {"altu_max_n_addl_items[ALTU_ADDL_ITEM_TRANCHE] exceeded",
                                          "altu_max_n_addl_items[ALTU_ADDL_ITEM_EXPENSE] exceeded"};

bool described(const cmo_expense *e, const char *description) {
  return e->exp_description && std::strcmp(e->exp_description, description) == 0;
}

bool has_described_expense(cmop deal, const char *description) {
  for (const cmo_expense *e = deal->items.cmo_expenses; e; e = e->exp_next)
    if (described(e, description)) return true;
  return false;
}

classp good_root_class(cmop deal) {
  classp root = deal->items.cmo_root_classp;
  return root && root->class_nsub > 0 ? root : nullptr;
}

// The counts as parsed, and each class's subclass and block counts, taken before the first item
// is added: what removal gives back.
void keep_parsed_counts(cmop deal) {
  cmo_items &it = deal->items;
  if (it.cmo_parsed_counts_kept) return;
  it.cmo_parsed_counts_kept = 1;
  it.cmo_parsed_top_groupno = deal->top_groupno;
  it.cmo_parsed_ntranches = it.cmo_ntranches;
  it.cmo_parsed_nblocks = it.cmo_nblocks;
  it.cmo_parsed_nclasses = it.cmo_nclasses;
  it.cmo_parsed_max_expno = it.cmo_max_expno;
  for (classp c = it.cmo_classp_list; c; c = c->class_next) {
    c->class_nsub_parsed = c->class_nsub;
    c->class_nblocks_parsed = c->class_nblocks;
  }
}

// The caller's name goes into the generated records between double quotes: a quote would end
// the quoted text early and let the rest of the name be read as the record's own words, and a
// control character would break the record. "R" is the residual's name: the tranche reader
// gives back tranche 0 for it instead of making a new tranche. False when the name is refused:
// the error was raised, and when an error trap took it the caller must make nothing of the name.
bool check_item_name(cmop deal, int32_t kind, const char *name) {
  const char *what = kind == CMO_ADDLX_TRANCHE ? "tranche" : "expense";
  for (const char *c = name; *c; ++c)
    if (*c == '"' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) {
      cm_errdief(deal, 0, "failed to create addl %s - name must not hold '\"' or control characters",
                 what);
      return false;
    }
  if (kind == CMO_ADDLX_TRANCHE && std::strcmp(name, "R") == 0) {
    cm_errdief(deal, 0, "failed to create addl tranche \"%s\" - name already used", name);
    return false;
  }
  return true;
}

// Reads records up to the next one that is not a "!" separator; false at the end of the input.
bool next_record_after_separators(cmop deal, bool pending) {
  for (;;) {
    if (!pending && cm_rdrec_v3(deal, 1, 0, nullptr) != 0) return false;
    pending = false;
    pars_skip_blanks(deal);
    if (*deal->rec_cursor != '!') return true;
  }
}

// The generated TRANCHE, BLOCK and CLASS records of an added tranche.
std::string tranche_text(const char *name) {
  const std::string q = std::string("\"") + name + "\"";
  return "TRANCHE " + q + " SEN_FLT PY_BASIS PRINC_BAL PAID_DOWN_WHEN (0);\n"
         "BLOCK 0. AT 0. FACTOR 0. NO_SUPPORT_COUPON NO_SUPPORT_BALANCE DAYCOUNT ACTUAL360 "
         "BUSINESS_DAY FOLLOWING DELAY 0 PAY_AT_PAYRULE_DATES \n"
         "!\n"
         "CLASS " + q + " PSEUDO DRF NO_BUILD_TRANCHE SHORTFALL_EARN_INT INTEREST TRUE "
         "PROPAGATE_PAYMENT TRUE = " + q;
}

struct parsed_tranche {
  trp tranche = nullptr;
  classp cls = nullptr;
};

parsed_tranche parse_tranche_and_class(cmop deal, const char *name) {
  parsed_tranche out;
  const cm_internal_text input(deal, tranche_text(name));
  if (cm_rdrec_v3(deal, 1, 0, nullptr) != 0) return out;
  pars_exact(deal, "TRANCHE");
  const bool pending = cm_pars_tranche(deal, &out.tranche) == 1;
  if (!next_record_after_separators(deal, pending)) return out;
  pars_exact(deal, "CLASS");
  out.cls = pars_class(deal, nullptr, 0, nullptr, 0, nullptr);
  return out;
}

expp parse_expense(cmop deal, const char *name) {
  const std::string text =
      std::string("EXPENSE \"") + name + "\" PAY_BY MONTHLY_RULES = (0);\n!\n";
  const cm_internal_text input(deal, text);
  if (cm_rdrec_v3(deal, 1, 0, nullptr) != 0) return nullptr;
  pars_exact(deal, "EXPENSE");
  return cm_pars_expense(deal, 0, 0);
}

// The clocks and the payment history of a tranche made after the deal's set-up.
void setup_tranche_clocks(cmop deal, trp t) {
  for (trblk *link = t->t_blocks; link; link = link->next) {
    blkp b = cmo_link_blockp(deal, link);
    if (!b) continue;
    cm_setup_block_abs_clock_info(deal, b);
    cm_setup_block_settle_clock_info(deal, b, deal->settle_date);
  }
  cm_setup_tr_settle_clock_info(deal, t);
  cm_alloc_hist_pmts(deal, t);
}

cmo_addlx *append_item(cmop deal, int32_t kind, void *entity) {
  cmo_addlx *x = cmo_alloc_record<cmo_addlx>(deal);
  if (!x) return nullptr;
  x->addlx_kind = kind;
  x->addlx_entity = entity;
  cmo_addlx **tail = &deal->items.cmo_addlx_list;
  while (*tail) tail = &(*tail)->addlx_next;
  *tail = x;
  return x;
}

// Parses the item's pay rules into its own section and readies the first rule's PAY records: no
// deal-file line, the item names of a tranche's rules resolved, and every DRF_SCHED argument of
// a record's first section pointing at the item, where the class payment looks for a forecast
// balance schedule.
void parse_item_rules(cmop deal, cmo_addlx *x, const std::string &text) {
  x->addlx_rules = cmo_alloc_record<paysect>(deal);
  if (!x->addlx_rules) return;
  {
    const cm_internal_text input(deal, text);
    cm_pars_rules(deal, x->addlx_rules, 0, nullptr);
  }
  payrule *first = x->addlx_rules->ps_blocks;
  if (!first) return;
  if (x->addlx_kind == CMO_ADDLX_TRANCHE) expand_pra_trname(deal, first->pb_pay, kPayRuleType);
  for (prp *p = first->pb_pay; p; p = p->pr_next) {
    p->pr_lineno = -1;
    for (prap *a = cm_clause_section(p, 0); a; a = a->pra_next)
      if (a->pra_code == pra_argkey_code(ARGKEY_DRF_SCHED)) a->pra_objp = x;
  }
}

std::string tranche_rules_text(const char *name) {
  const std::string q = std::string("\"") + name + "\"";
  return "PAY : CLASS INTEREST SEQUENTIAL ( " + q + " )\n"
         "PAY : CLASS INTSHORT SEQUENTIAL ( " + q + " )\n"
         "PAY : CLASS BALANCE SEQUENTIAL ( " + q + ", DRF_SCHED )\n";
}

int32_t limited_add(cmop deal, int32_t kind, const char *name, std::string *message) {
  const cmo_altu_settings *altu = deal->cmo_lasting::altu;
  const int32_t slot = kind - CMO_ADDLX_TRANCHE;
  int32_t &count = kind == CMO_ADDLX_TRANCHE ? deal->items.cmo_n_addl_tranches
                                             : deal->items.cmo_n_addl_expenses;
  const int32_t limit = altu ? altu->altu_max_n_addl_items[slot] : 0;
  if (count >= limit) {
    cm_errdie(deal, 0, nullptr, kItemLimitMessages[slot], "", "");
    return 0;
  }
  const int32_t result = kind == CMO_ADDLX_TRANCHE
                             ? cm_add_addl_tranche_DRF_SUPER_SEN_X(deal, name, message)
                             : cm_add_addl_expense_DRF_SUB(deal, name, message);
  if (name && result > 0) ++count;
  return result;
}

// What a failed add gives back: the item counts, each class's subclass and block counts and the
// last item record before the add.
struct add_marks {
  cmo_item_counts counts;
  std::vector<std::pair<classp, std::pair<int32_t, int16_t>>> classes;
  cmo_addlx *last_item = nullptr;
};

add_marks take_marks(cmop deal) {
  const cmo_items &it = deal->items;
  add_marks m{{it.cmo_ntranches, it.cmo_nblocks, it.cmo_max_expno, it.cmo_nclasses}, {}, nullptr};
  for (classp c = it.cmo_classp_list; c; c = c->class_next)
    m.classes.push_back({c, {c->class_nsub, c->class_nblocks}});
  for (cmo_addlx *x = it.cmo_addlx_list; x; x = x->addlx_next) m.last_item = x;
  return m;
}

// Frees the item records made after the marks, with the pay records hooked for them.
void drop_items_after(cmop deal, cmo_addlx *last) {
  cmo_addlx *&head = deal->items.cmo_addlx_list;
  cmo_addlx *made = last ? last->addlx_next : head;
  for (cmo_addlx *x = made; x; x = x->addlx_next) cm_remove_payrules_of_addlx(deal, x);
  if (!made) return;
  cmo_addlx *kept = last ? head : nullptr;
  if (last) last->addlx_next = nullptr;
  head = made;
  cm_free_cmo_addlx_list(deal);
  head = kept;
}

// Takes a failed add back: whatever its records made before the error is freed, so the deal's
// counts and vectors stay as they were and none of it escapes the limit.
void undo_add(cmop deal, const add_marks &m) {
  drop_items_after(deal, m.last_item);
  cm_free_items_above(deal, m.counts);
  for (const auto &[c, counts] : m.classes) {
    c->class_nsub = counts.first;
    c->class_nblocks = counts.second;
  }
  cm_update_cmo_ocmo_after_addl_item_change(deal);
}

} // namespace

void cm_update_cmo_ocmo_after_addl_item_change(cmop deal) {
  make_vblocks(deal);
  make_vtranches(deal);
  cm_make_rtranches(deal);
  make_vclasses(deal, 0);
  // A child deal shares its parent's handle: only the handle's own deal shows its numbers there.
  // The handle has no fields for the class count, class vector and expense list.
  OCMO *h = deal->ocmop;
  if (!h || h->ocmo_cmop != deal) return;
  h->ocmo_ngroups = deal->top_groupno;
  h->ocmo_max_trancheno = deal->items.cmo_ntranches;
  h->ocmo_ntranches = deal->items.cmo_ntranches;
  h->ocmo_nblocks = deal->items.cmo_nblocks;
}

int32_t cm_add_addl_tranche_DRF_SUPER_SEN_X(cmop deal, const char *name, std::string *message) {
  if (!has_described_expense(deal, CMO_ADDLX_SEN_MGT)) {
    if (message) *message = "deal has no SEN_MGT expense";
    return 0;
  }
  if (!good_root_class(deal)) {
    if (message) *message = "deal has no good ROOT class";
    return 0;
  }
  if (!name) return 1;
  if (!check_item_name(deal, CMO_ADDLX_TRANCHE, name)) return 0;
  if (get_tranche_trp_choice(deal, name) || get_class_classp_choice(deal, name)) {
    cm_errdief(deal, 0, "failed to create addl tranche \"%s\" - name already used", name);
    return 0;
  }
  keep_parsed_counts(deal);
  const int32_t before = deal->items.cmo_ntranches;
  const parsed_tranche made = parse_tranche_and_class(deal, name);
  // A tranche numbered at or below the count before is one the deal had already.
  if (!made.tranche || !made.cls || made.tranche->t_trno <= before) {
    cm_errdief(deal, 0, "failed to create addl tranche \"%s\"", name);
    return 0;
  }
  cm_update_cmo_ocmo_after_addl_item_change(deal);
  classp root = good_root_class(deal);
  if (!root) {
    cm_errdief(deal, 0, "failed to create addl tranche \"%s\" - bad ROOT class", name);
    return 0;
  }
  cm_pars_class_add_one_subclass(deal, root, made.cls);
  made.cls->class_parent = root;
  cmo_setdef_class(deal, made.cls);
  setup_tranche_clocks(deal, made.tranche);
  cmo_addlx *x = append_item(deal, CMO_ADDLX_TRANCHE, made.tranche);
  if (!x) return 0;
  parse_item_rules(deal, x, tranche_rules_text(name));
  cm_add_payrule_CMOPRA_DRF_SUPER_SEN_X(deal, x);
  return made.tranche->t_trno;
}

int32_t cm_add_addl_expense_DRF_SUB(cmop deal, const char *name, std::string *message) {
  if (!has_described_expense(deal, CMO_ADDLX_SUB_MGT)) {
    if (message) *message = "deal has no SUB_MGT expense";
    return 0;
  }
  if (!name) return 1;
  if (!check_item_name(deal, CMO_ADDLX_EXPENSE, name)) return 0;
  if (cm_name_expp(deal, name, 0, nullptr)) {
    cm_errdief(deal, 0, "failed to create addl expense \"%s\" - name already used", name);
    return 0;
  }
  keep_parsed_counts(deal);
  const int32_t before = deal->items.cmo_max_expno;
  expp e = parse_expense(deal, name);
  if (!e || e->exp_no <= before) {
    cm_errdief(deal, 0, "failed to create addl expense \"%s\"", name);
    return 0;
  }
  e->exp_created_after_parsing = 1;
  trp t = cm_make_expense_tranche(deal, e);
  cm_update_cmo_ocmo_after_addl_item_change(deal);
  if (t) setup_tranche_clocks(deal, t);
  cmo_addlx *x = append_item(deal, CMO_ADDLX_EXPENSE, e);
  if (!x) return 0;
  // The rule reader takes EXPENSE arguments of expenses paid by RULES only; the added expense
  // is MONTHLY_RULES, so it is read as RULES while its own rule names it.
  {
    struct read_as_rules {
      expp e;
      ~read_as_rules() { e->exp_pay_by = CMO_EXP_PAY_MONTHLY_RULES; }
    } const restore{e};
    e->exp_pay_by = CMO_EXP_PAY_RULES;
    parse_item_rules(deal, x, std::string("PAY : EXPENSE ( \"") + cm_longname(&e->exp_name) + "\" )\n");
  }
  cm_add_payrule_CMOPRA_EXPENSE_DRF_SUB(deal, x);
  return e->exp_no;
}

int32_t cm_add_addl_item(cmop deal, int32_t kind, const char *name, std::string *message) {
  const add_marks marks = take_marks(deal);
  int32_t result = 0;
  const int value = cm_run_in_frame(cm_thread_get_cmoerrp(deal), [&] {
    if (kind == CMO_ADDLX_TRANCHE || kind == CMO_ADDLX_EXPENSE) {
      result = limited_add(deal, kind, name, message);
      return;
    }
    cm_errdie(deal, 0, nullptr, "addl_type not supported", "", "");
  });
  if (value == 0 && (result > 0 || !name)) return result;
  undo_add(deal, marks);
  if (value != 0 && message) *message = cm_thread_get_cmoerrp(deal)->msgbuf;
  return 0;
}
