// The IRR record (see parser/tranches/irr_records.h).
#include "parser/tranches/irr_records.h"

#include <cstring>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/classes.h"
#include "deal/items/irr_records.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/sections/group_refs.h"
#include "parser/sections/symvar_names.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/block_stages.h"
#include "parser/tranches/irr_balance.h"

const char CMO_MSG_IRR_NAME_EXPECTED[] = "IRR name expected";
const char CMO_MSG_IRR_CLASS_NOT_DECLARED[] = "class \"%s\" not declared yet";
const char CMO_MSG_IRR_TOO_MANY_BLOCKS[] = "Limit for associated blocks of an IRR exceeded (%d)";
const char CMO_MSG_IRR_RATE_NOT_STDVAR[] =
    "%s used as IRR \"%s\" rate - must be a standardvar of IRR_RATE type";

namespace {

// The IRR keywords (index = code), matched as whole words.
const char *const irr_key_list[] = {
    "ANNUM",    // 0
    "BALANCE",  // 1
    "COMPOUND", // 2
    nullptr};

// The block keywords an IRR's block allows.
const int32_t irr_blk_keys[] = {BLK_KW_FREQ,         BLK_KW_DELAY,         BLK_KW_DATED,
                                BLK_KW_NEXT,         BLK_KW_DAYCOUNT,      BLK_KW_BUSINESS_DAY,
                                BLK_KW_BUSINESS_CENTER, BLK_KW_PAY_AT_PAYRULE_DATES, -1};

// Reads the quoted IRR name and finds or makes the IRR; NULL when there is none (an update file
// naming an IRR of no deal file) or the name error came back.
cmo_irr *pars_irr_name(cmop deal, int *created) {
  pars_skip_blanks(deal);
  if (*deal->rec_cursor != '"') {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_IRR_NAME_EXPECTED);
    return nullptr;
  }
  cmo_itemname field;
  cm_pars_item_name(deal, &field, 20, 1, "IRR");
  const std::string name = cm_longname(&field);
  cmo_free_embed_longname(deal, &field);
  return cm_name_irrp(deal, name.c_str(), 1, created);
}

// An IRR the deal file did not declare: its balance is read and dropped.
void skip_unknown_irr(cmop deal) {
  pars_maybe_word(deal, "OF");
  if (pars_maybe_word(deal, "BALANCE")) pars_dbl(deal);
}

// A later record of a declared IRR: the current balance (the schedule's entry for the update
// being parsed wins) and the accrual basis.
void update_irr(cmop deal, cmo_irr *irr) {
  pars_maybe_word(deal, "OF");
  if (pars_maybe_word(deal, "BALANCE")) irr->irr_cur_balance = pars_dbl(deal);
  if (irr->irr_addl_bals)
    cm_get_irrbal_from_addl_bal_list(deal, irr, deal->clock.cdu_date, &irr->irr_cur_balance);
  irr->irr_blk.blk_curbal = irr->irr_cur_balance;
  irr->irr_accrual_basis = irr->irr_cur_balance;
  if (pars_maybe_word(deal, "ACCRUAL_BASIS")) irr->irr_accrual_basis = pars_dbl(deal);
}

// Associates one block; false when the limit error came back.
bool associate(cmop deal, cmo_irr *irr, blkp b) {
  if (irr->irr_nblocks >= CMO_IRR_MAX_BLOCKS) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_IRR_TOO_MANY_BLOCKS, CMO_IRR_MAX_BLOCKS);
    return false;
  }
  irr->irr_blocks[irr->irr_nblocks++] = b;
  if (!b->blk_notional) irr->irr_blk.blk_origbal += b->blk_origbal;
  return true;
}

// One name of the OF list: a class (its blocks), a tranche (its linked blocks) or a block.
bool associate_name(cmop deal, cmo_irr *irr) {
  cm_pars_tmp_trname(deal);
  std::string name = cm_longname(&deal->items.tmp_trname);
  if (classp k = get_class_classp_choice(deal, name.c_str())) {
    if (!k->class_vblocks) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_IRR_CLASS_NOT_DECLARED, name.c_str());
      return false;
    }
    for (int32_t i = 0; i < k->class_nblocks; ++i)
      if (!associate(deal, irr, k->class_vblocks[i])) return false;
    return true;
  }
  if (trp t = get_tranche_trp_choice(deal, name.c_str())) {
    for (trblk *l = t->t_blocks; l; l = l->next) {
      blkp b = l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no);
      if (!b || !associate(deal, irr, b)) return false;
    }
    return true;
  }
  const int32_t no = trblkname_trno_blockno(deal, name.data(), 1);
  blkp b = no > 0 ? cmo_blockno_p(deal, no) : nullptr;
  return b && associate(deal, irr, b);
}

// The symbol variable of the slot is the deal's standard variable of type IRR_RATE.
bool is_irr_rate_stdvar(cmop deal, int32_t slot) {
  const cmoenv *env = deal->envp;
  if (!env || !env->stdtype_names || !deal->stdvar_slots) return false;
  for (int32_t t = 0; t < env->n_stdtype_names; ++t)
    if (env->stdtype_names[t] && std::strcmp(env->stdtype_names[t], "IRR_RATE") == 0)
      return deal->stdvar_slots[t] == slot && slot > 0;
  return false;
}

// AT: a standard variable of type IRR_RATE, or the fixed rate.
void pars_rate(cmop deal, cmo_irr *irr) {
  pars_exact_word(deal, "AT");
  pars_skip_blanks(deal);
  if (*deal->rec_cursor != '#') {
    irr->irr_rate = irr->irr_blk.blk_origcpn = pars_dbl(deal);
    return;
  }
  const int32_t slot = cm_pars_varname2(deal, 1, CMO_VARNAME_REFERENCE, 0, 0, 0);
  if (slot < 0) return;
  irr->irr_rate_var = slot;
  if (is_irr_rate_stdvar(deal, slot)) return;
  const symvar *v = deal->symtab.entries[static_cast<size_t>(slot)].get();
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_IRR_RATE_NOT_STDVAR, v ? v->sv_name.c_str() : "?",
             cm_longname(&irr->irr_name));
}

// The IRR keywords, until a word that is none.
void pars_irr_keys(cmop deal, cmo_irr *irr) {
  block &b = irr->irr_blk;
  for (;;) {
    switch (pars_ith_name_from_list2(deal, irr_key_list, 0, 0, 2, -1)) {
    case 0: irr->irr_compound = 2; break;
    case 1:
      cm_pars_irr_balance(deal, irr);
      b.blk_origbal = b.blk_curbal = b.blk_notional_bal = irr->irr_balance;
      break;
    case 2: irr->irr_compound = pars_true_false(deal); break;
    default: return;
    }
  }
}

// The coupon, index and clock defaults of the IRR's block.
void set_block_defaults(cmop deal, block &b) {
  b.blk_first_coupon = CMO_UNSET_AMOUNT;
  b.blk_index = CMO_INDEX_NONE;
  b.blk_base_stage.stage_index = CMO_INDEX_NONE;
  b.blk_base_stage.stage_ref_index = CMO_INDEX_NONE;
  cmo_release(deal, b.blk_base_stage.stage_index_subname);
  b.blk_base_stage.stage_index_subname = cmo_copy_text(deal, "NONAME");
  b.blk_index_lag = CMO_NO_INDEX_LAG;
  b.blk_tr_kind = CMO_TK_IRR;
  b.blk_factor = b.blk_cdi_factor = b.blk_upd_factor = 1.0;
  b.blk_settle_date = deal->settle_date;
}

// The block keywords an IRR allows. With stages, a FREQ of the IRR's own becomes every stage's;
// the base stage's day count and business-day rule are given to every stage.
void pars_irr_block_keys(cmop deal, cmo_irr *irr) {
  block &b = irr->irr_blk;
  stage &base = b.blk_base_stage;
  const bool staged = base.stage_next != nullptr;
  const uint8_t saved_freq = base.stage_freq;
  if (staged) base.stage_freq = 0;
  cmo_pars_blk_keys(deal, &b, irr_blk_keys, nullptr, BLK_KEYS_TO_END);
  if (!staged) return;
  if (base.stage_freq == 0) {
    base.stage_freq = saved_freq;
  } else {
    irr->irr_freq = base.stage_freq;
    for (stagep s = base.stage_next; s; s = s->stage_next) s->stage_freq = base.stage_freq;
  }
  for (stagep s = base.stage_next; s; s = s->stage_next) {
    if (base.stage_daycount) s->stage_daycount = std::make_unique<daycount>(*base.stage_daycount);
    if (base.stage_busday) s->stage_busday = std::make_unique<businessday>(*base.stage_busday);
  }
}

// A new IRR: full name, the blocks of the OF list, the first block's clock and stages, the rate,
// the balance, the keywords.
void declare_irr(cmop deal, cmo_irr *irr) {
  block &b = irr->irr_blk;
  b.blk_irrp = irr;
  if (pars_maybe_word(deal, "FULL_NAME"))
    cm_pars_quoted_string(deal, &irr->irr_full_name, 1, 1, "parsing IRR FULL_NAME", "");
  pars_exact_word(deal, "OF");
  do {
    if (!associate_name(deal, irr)) return;
  } while (pars_block_separator(deal));
  blkp first = irr->irr_blocks[0];
  copy_basic_block_info(deal, &b, first);
  b.blk_var_freq = first->blk_var_freq;
  cm_copy_stage_list(deal, &irr->irr_blk, *first, STAGE_COPY_UPDATE);
  pars_rate(deal, irr);
  irr->irr_compound = 1;
  irr->irr_balance = irr->irr_cur_balance = b.blk_origbal;
  b.blk_curbal = b.blk_notional_bal = b.blk_origbal;
  pars_irr_keys(deal, irr);
  irr->irr_accrual_basis = irr->irr_cur_balance;
  set_block_defaults(deal, b);
  pars_irr_block_keys(deal, irr);
}

} // namespace

void cm_pars_irr(cmop deal) {
  int created = 0;
  cmo_irr *irr = pars_irr_name(deal, &created);
  if (!irr) {
    skip_unknown_irr(deal);
    return;
  }
  if (!created) {
    update_irr(deal, irr);
    return;
  }
  declare_irr(deal, irr);
}

int cm_pars_irr_record(cmop deal, int32_t) {
  cm_pars_irr(deal);
  return 0;
}
