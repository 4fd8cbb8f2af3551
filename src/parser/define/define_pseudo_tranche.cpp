// DEFINE PSEUDO_TRANCHE (see parser/define/define_pseudo_tranche.h).
#include "parser/define/define_pseudo_tranche.h"

#include <cstring>
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/expenses.h"
#include "deal/items/group_record.h"
#include "deal/items/hedges.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/define/define_names.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/block_record.h"
#include "parser/tranches/block_use.h"
#include "parser/tranches/expense_records.h"
#include "parser/tranches/pseudo_tranches.h"
#include "parser/tranches/py_basis.h"

const char CMO_MSG_PT_COLLAT_TWICE[] = "PSEUDO_TRANCHE COLLAT already defined for group %d";
const char CMO_MSG_PT_COLLAT_NO_TRANCHE[] =
    "PSEUDO_TRANCHE COLLAT can only be defined after first real tranche declaration";
const char CMO_MSG_PT_CLASS_UNKNOWN[] = "class \"%s\" not defined yet";
const char CMO_MSG_PT_CLASS_UNDECLARED[] = "class \"%s\" not declared yet";
const char CMO_MSG_PT_CLASS_TWICE[] = "PSEUDO_TRANCHE CLASS \"%s\" already defined";
const char CMO_MSG_PT_CLASS_NO_BUILD[] =
    "PSEUDO_TRANCHE CLASS \"%s\" could not be defined for class with NO_BUILD_TRANCHE";
const char CMO_MSG_PT_HEDGE_UNKNOWN[] = "hedge \"%s\" not defined yet";
const char CMO_MSG_PT_COMBO_EXISTS[] = "TRANCHE \"%s\" already defined";
const char CMO_MSG_PT_COMBO_UNKNOWN[] = "TRANCHE \"%s\" not defined";
const char CMO_MSG_PT_COMBO_SELF[] = "TRANCHE \"%s\" can't be component of itself";
const char CMO_MSG_PT_COMBO_UNDECLARED[] =
    "Tranche \"%s\" must be declared prior to being used in DEFINE PSEUDO_TRANCHE COMBO";
const char CMO_MSG_PT_EXPENSE_UNKNOWN[] = "expense \"%s\" not defined yet";
const char CMO_MSG_PT_EXPENSE_UNDECLARED[] = "expense \"%s\" not declared yet";
const char CMO_MSG_PT_EXPENSE_NO_BUILD[] =
    "PSEUDO_TRANCHE EXPENSE \"%s\" could not be defined for expense with NO_BUILD_TRANCHE";

namespace {

constexpr int32_t kWholeWord = 2;
// The mark of a tranche declared ahead by DEFINE TRANCHE and not described yet.
constexpr uint8_t kDeclaredAhead = 'c';
// The original balance of a notional class pseudo-tranche block.
constexpr double kNotionalOrigbal = 0.001;

enum : int32_t { kCollat, kClass, kHedgeNet, kCombo, kExpense };
const char *const pseudo_kind_list[] = {
    "COLLAT",    // kCollat
    "CLASS",     // kClass
    "HEDGE_NET", // kHedgeNet
    "COMBO",     // kCombo
    "EXPENSE",   // kExpense
    nullptr,
};

// The block keywords each kind allows, ended by -1.
const int32_t kCollatKeys[] = {BLK_KW_DELAY,  BLK_KW_DATED,           BLK_KW_NEXT,
                               BLK_KW_SETTLE, BLK_KW_NO_BUILD_TRANCHE, BLK_KW_BUSINESS_DAY,
                               BLK_KW_FACTOR, -1};
const int32_t kClassKeys[] = {BLK_KW_DELAY,       BLK_KW_DATED,        BLK_KW_NEXT,
                              BLK_KW_SETTLE,      BLK_KW_FREQ,         BLK_KW_DAYCOUNT,
                              BLK_KW_BUSINESS_DAY, BLK_KW_BUSINESS_CENTER, BLK_KW_NOTIONAL,
                              -1};
const int32_t kHedgeNetKeys[] = {BLK_KW_DELAY, BLK_KW_DATED, BLK_KW_NEXT, BLK_KW_SETTLE,
                                 BLK_KW_FREQ,  -1};
const int32_t kExpenseKeys[] = {BLK_KW_DELAY,        BLK_KW_DATED, BLK_KW_NEXT,
                                BLK_KW_SETTLE,       BLK_KW_FREQ,  BLK_KW_DAYCOUNT,
                                BLK_KW_BUSINESS_DAY, BLK_KW_BUSINESS_CENTER, -1};

// Whether the block keywords at the cursor give FREQ: the word standing alone outside quotes.
// The span of a class or expense block counts the months of a frequency only when its own
// record gives one, although the block takes the frequency of its source for its clock.
bool record_gives_freq(const char *text) {
  bool quoted = false;
  for (const char *c = text; *c; ++c) {
    if (*c == '"') quoted = !quoted;
    if (quoted || (c != text && cm_is_word_char(c[-1]))) continue;
    if (std::strncmp(c, "FREQ", 4) == 0 && !cm_is_word_char(c[4])) return true;
  }
  return false;
}

// The block's span in months (the pay lag of the block record): its own frequency, 0 when the
// record gives none, plus the whole 30/360 months its delay reaches back from its next pay
// date; raises the deal's largest span.
void set_span(cmop deal, blkp b, bool freq_given) {
  const uint8_t freq = b->blk_cur_freq;
  if (!freq_given) b->blk_cur_freq = 0;
  cm_set_block_pay_lag(deal, b);
  b->blk_cur_freq = freq;
}

// Reads the rest of the record as the block's keywords of the kind's list, then its span.
void pars_keys_with_span(cmop deal, blkp b, const int32_t *allowed) {
  const bool freq_given = record_gives_freq(deal->rec_cursor);
  cmo_pars_blk_keys(deal, b, allowed, nullptr, BLK_KEYS_TO_END);
  set_span(deal, b, freq_given);
}

void define_collat(cmop deal) {
  pars_skip_blanks(deal);
  const int32_t no = cm_pars_maybe_group(deal);
  group *g = cm_resolve_groupno(deal, no);
  if (!g) return;
  if (g->gp_collat_pseudo_blkp) {
    if (cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS))
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_PT_COLLAT_TWICE, no);
    cmo_free_blkp(deal, &g->gp_collat_pseudo_blkp);
  }
  if (!deal->items.cmo_blkp_list) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_PT_COLLAT_NO_TRANCHE);
    return;
  }
  blkp b = cmo_alloc_record<block>(deal);
  if (!b) return;
  g->gp_collat_pseudo_blkp = b;
  copy_basic_block_info(deal, b, nullptr);
  b->blk_collat_pseudo = 1;
  cmo_pars_blk_keys(deal, b, kCollatKeys, nullptr, BLK_KEYS_TO_END);
}

// The class block takes the payment clock of the class's first block.
void copy_class_clock(blkp b, const block &first) {
  b->blk_base_stage.stage_freq = first.blk_base_stage.stage_freq;
  b->blk_delay = first.blk_delay;
  b->blk_base_stage.stage_nextpay = first.blk_base_stage.stage_nextpay;
  b->blk_base_stage.stage_payday = first.blk_base_stage.stage_payday;
  b->blk_dated_date = first.blk_dated_date;
  b->blk_settle_date = first.blk_settle_date;
  b->blk_groupno = first.blk_groupno;
}

void define_class(cmop deal) {
  std::string name;
  classp c = cm_pars_define_class(deal, name);
  const char *fault = !c                                ? CMO_MSG_PT_CLASS_UNKNOWN
                      : !c->class_vblocks || !c->class_nblocks ? CMO_MSG_PT_CLASS_UNDECLARED
                      : c->class_pseudo_blkp            ? CMO_MSG_PT_CLASS_TWICE
                      : c->class_no_build_tranche       ? CMO_MSG_PT_CLASS_NO_BUILD
                                                        : nullptr;
  if (fault) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, fault, name.c_str());
    return;
  }
  blkp b = cmo_append_block(deal);
  if (!b) return;
  b->blk_no = deal->items.cmo_nblocks;
  c->class_pseudo_blkp = b;
  copy_class_clock(b, *c->class_vblocks[0]);
  cm_init_current_stagep(deal, b);
  b->blk_first_coupon = CMO_UNSET_AMOUNT;
  pars_keys_with_span(deal, b, kClassKeys);
  b->blk_origbal = b->blk_notional ? kNotionalOrigbal : 0.0;
  b->blk_classp = c;
}

// The block a hedge is attached to: a positive reference is a tranche (its first block), a
// negative one a block number negated; 0 and CMO_HEDGE_NO_BUILD are none.
blkp hedge_block(cmop deal, const hedge &h) {
  const int32_t ref = h.hg_balance_block;
  if (ref > 0) {
    trp t = cmo_trancheno_p(deal, ref);
    if (!t || !t->t_blocks) return t ? nullptr : (cm_tranche_errdieno(deal, ref), nullptr);
    const trblk &link = *t->t_blocks;
    return link.blk ? link.blk : cmo_blockno_p(deal, link.blk_no);
  }
  if (ref == 0 || ref == CMO_HEDGE_NO_BUILD) return nullptr;
  return cmo_blockno_p(deal, -ref);
}

void define_hedge_net(cmop deal) {
  const std::string name = cm_pars_define_item_name(deal);
  hedgep h = cm_hedge_namep(deal, name.c_str());
  if (!h) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PT_HEDGE_UNKNOWN, name.c_str());
    return;
  }
  if (blkp b = hedge_block(deal, *h)) {
    cmo_pars_blk_keys(deal, b, kHedgeNetKeys, nullptr, BLK_KEYS_TO_END);
    return;
  }
  // No block to carry the settings: they are read into a scratch block for their checks, which
  // goes on every way out (a refused keyword included).
  struct scratch_block {
    cmop deal;
    blkp b;
    ~scratch_block() { cmo_free_blkp(deal, &b); }
  } scratch{deal, cmo_alloc_record<block>(deal)};
  if (!scratch.b) return;
  if (deal->items.cmo_blkp_list) copy_basic_block_info(deal, scratch.b, nullptr);
  else cm_init_current_stagep(deal, scratch.b);
  cmo_pars_blk_keys(deal, scratch.b, kHedgeNetKeys, nullptr, BLK_KEYS_TO_END);
}

// The component at the cursor: its shares (PCT principal interest OF) and its tranche.
trp pars_component(cmop deal, trp combo, double &prin, double &interest) {
  prin = interest = 1.0;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "PCT")) {
    prin = pars_dbl_pctfrac(deal);
    interest = pars_dbl_pctfrac(deal);
    pars_skip_blanks(deal);
    pars_exact_word(deal, "OF");
  }
  const std::string name = cm_pars_define_item_name(deal);
  trp t = cm_find_tranche_named(deal, name.c_str());
  const char *fault = !t                              ? CMO_MSG_PT_COMBO_UNKNOWN
                      : t == combo                    ? CMO_MSG_PT_COMBO_SELF
                      : t->t_declared == kDeclaredAhead ? CMO_MSG_PT_COMBO_UNDECLARED
                                                      : nullptr;
  if (fault) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, fault, name.c_str());
    return nullptr;
  }
  return t;
}

// Appends the component record and a copy of each of its tranche's block links, with the
// component's shares laid over the link's.
void add_component(cmop deal, trp combo, trp comp, double prin, double interest) {
  cmo_combo_comp **tail = &combo->t_combo_comps;
  while (*tail) tail = &(*tail)->next;
  cmo_combo_comp *rec = cmo_alloc_record<cmo_combo_comp>(deal);
  if (!rec) return;
  rec->comp_trp = comp;
  rec->prin_share = prin;
  rec->int_share = interest;
  *tail = rec;
  trblk **links = &combo->t_blocks;
  while (*links) links = &(*links)->next;
  for (const trblk *l = comp->t_blocks; l; l = l->next) {
    trblk *copy = cmo_alloc_record<trblk>(deal);
    if (!copy) return;
    *copy = *l;
    copy->next = nullptr;
    copy->prin_share = l->prin_share * prin;
    copy->int_share = l->int_share * interest;
    *links = copy;
    links = &copy->next;
    ++combo->t_nblocks;
  }
}

void define_combo(cmop deal) {
  cmo_itemname field;
  pars_skip_blanks(deal);
  cm_pars_Xtrname(deal, &field);
  const std::string name = cm_longname(&field);
  if (cm_find_tranche_named(deal, name.c_str())) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PT_COMBO_EXISTS, name.c_str());
    return;
  }
  trp combo = cm_make_pseudo_tranche(deal);
  if (!combo) return;
  // The field shares the deal's scratch long name; the tranche gets a copy of its own.
  cm_trname_cpy(deal, &combo->t_name, &field, 1);
  combo->t_kind = CMO_TK_COMBO;
  combo->t_kind2 = CMO_TK2_COMBO;
  pars_skip_blanks(deal);
  while (cm_pars_maybe_py_basis_info(deal, combo, 0)) pars_skip_blanks(deal);
  pars_skip_blanks(deal);
  if (!pars_exact_char(deal, '=')) return;
  do {
    double prin = 1.0, interest = 1.0;
    trp comp = pars_component(deal, combo, prin, interest);
    if (!comp) return;
    add_component(deal, combo, comp, prin, interest);
    pars_skip_blanks(deal);
  } while (pars_block_separator(deal));
}

void define_expense(cmop deal) {
  const std::string name = cm_pars_define_item_name(deal);
  expp e = cm_name_expp(deal, name.c_str(), 0, nullptr);
  const char *fault = !e                       ? CMO_MSG_PT_EXPENSE_UNKNOWN
                      : !e->exp_defined        ? CMO_MSG_PT_EXPENSE_UNDECLARED
                      : e->exp_no_build_tranche ? CMO_MSG_PT_EXPENSE_NO_BUILD
                                               : nullptr;
  if (fault) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, fault, name.c_str());
    return;
  }
  blkp b = e->exp_blkp ? e->exp_blkp : cm_build_expense_blkp(deal, e);
  if (b) pars_keys_with_span(deal, b, kExpenseKeys);
}

} // namespace

void cm_pars_define_pseudo_tranche(cmop deal) {
  pars_skip_blanks(deal);
  switch (pars_ith_name_from_list2(deal, pseudo_kind_list, 0, 1, kWholeWord, -1)) {
  case kCollat: define_collat(deal); break;
  case kClass: define_class(deal); break;
  case kHedgeNet: define_hedge_net(deal); break;
  case kCombo: define_combo(deal); break;
  case kExpense: define_expense(deal); break;
  default: break;
  }
}
