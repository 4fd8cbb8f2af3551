// USE clauses of block links, and the blocks of expenses and credit enhancements.
#include "parser/tranches/block_use.h"

#include <string>

#include "deal/items/credits.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/expense_records.h"

const char CMO_MSG_USE_NO_EXPENSE[] = "EXPENSE \"%s\" not defined yet";
const char CMO_MSG_USE_NO_ECE[] = "ECE \"%s\" not defined yet";
const char CMO_MSG_USE_NOTIONAL_AMT[] =
    "Can't use notional original balance for BLOCK USE $amt syntax. Try BLOCK USE PCT .. ..";
const char CMO_MSG_USE_NO_TRANCHE[] =
    "For deal %.200s block %s: USE needs the tranche that links the block";
const char CMO_MSG_USE_ZERO_AMT[] =
    "Can't use $0 original balance for BLOCK USE $amt syntax. Try BLOCK USE PCT .. ..";

namespace {

// Share words; the index is the code.
const char *const kShareWords[] = {"PO", "IO", "PCT", "ALL", nullptr};
enum : int32_t { SHARE_PO = 0, SHARE_IO = 1, SHARE_PCT = 2, SHARE_ALL = 3 };

constexpr int32_t kPrefix = 0;
constexpr double kZeroBalance = 0.0005;
constexpr int8_t kExpenseKind = 10;
constexpr int8_t kCreditKindBase = 5;

void apply_share(cmop deal, trblk &link, int32_t code) {
  switch (code) {
  case SHARE_PO: link.int_share = 0.0; return;
  case SHARE_IO: link.prin_share = 0.0; return;
  case SHARE_PCT:
    link.prin_share = pars_dbl_pctfrac(deal);
    link.int_share = pars_dbl_pctfrac(deal);
    return;
  default: return;
  }
}

// The scratch name read at the cursor, as text.
std::string scratch_name(cmop deal) {
  cm_pars_tmp_trname(deal);
  return cm_longname(&deal->items.tmp_trname);
}

// USE OF EXPENSE and USE OF ECE take the unmodified coupon for optimal interest, as the deal
// setting USE_UNMODIFIED_COUPON_FOR_OPTINT does, on the top deal.
void mark_optint(cmop deal) {
  cmop top = deal->matriarch ? deal->matriarch : deal;
  top->run.use_unmodified_coupon_for_optint = 1;
}

// The source after OF: the link takes its block's number; 0 when an error was passed over.
int32_t source_blockno(cmop deal) {
  if (pars_maybe_len(deal, "EXPENSE")) {
    mark_optint(deal);
    const std::string name = scratch_name(deal);
    expp e = cm_name_expp(deal, name.c_str(), 0, nullptr);
    if (!e) return cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_USE_NO_EXPENSE, name.c_str()), 0;
    blkp b = e->exp_blkp ? e->exp_blkp : cm_build_expense_blkp(deal, e);
    return b ? b->blk_no : 0;
  }
  if (pars_maybe_len(deal, "ECE")) {
    mark_optint(deal);
    const std::string name = scratch_name(deal);
    credp cr = get_credit_credp_choice(deal, name.c_str());
    if (!cr) return cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_USE_NO_ECE, name.c_str()), 0;
    blkp b = cr->cr_block ? cr->cr_block : cm_build_cred_blkp(deal, cr);
    return b ? b->blk_no : 0;
  }
  std::string name = scratch_name(deal);
  return trblkname_trno_blockno(deal, name.data(), 1);
}

// A dollar amount: both shares scaled by the amount over the linked block's original balance.
void scale_by_amount(cmop deal, trblk &link, double amount) {
  const blkp b = cmo_blockno_p(deal, link.blk_no);
  if (!b) return;
  if (b->blk_notional != 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_USE_NOTIONAL_AMT);
    return;
  }
  if (b->blk_origbal < kZeroBalance) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_USE_ZERO_AMT);
    return;
  }
  const double f = amount / b->blk_origbal;
  link.prin_share *= f;
  link.int_share *= f;
}

// The new block at the tail of the deal's list, numbered after the last, with the basic clock
// information of `source` (the deal's first block when NULL).
blkp new_tail_block(cmop deal, blkp source) {
  blkp b = cmo_append_block(deal);
  if (!b) return nullptr;
  b->blk_no = deal->items.cmo_nblocks;
  copy_basic_block_info(deal, b, source);
  b->blk_delay = 0;
  return b;
}

} // namespace

void pars_blk_use(cmop deal, trblk *link, int32_t with_of) {
  double amount = 0.0;
  const int32_t code = pars_ith_name_from_list2(deal, kShareWords, 0, 0, kPrefix, -1);
  if (code >= 0) {
    apply_share(deal, *link, code);
  } else {
    amount = pars_dbl(deal);
    const int32_t after = pars_ith_name_from_list2(deal, kShareWords, 0, 0, kPrefix, -1);
    if (after == SHARE_PO || after == SHARE_IO) apply_share(deal, *link, after);
  }
  if (with_of) {
    pars_exact(deal, "OF");
    pars_skip_blanks(deal);
    const int32_t no = source_blockno(deal);
    if (no <= 0) return;
    link->blk_no = no;
  }
  if (amount > 0.0) scale_by_amount(deal, *link, amount);
}

void cm_pars_blk_keyword_use(cmop deal, blkp block, trp tranche) {
  trblk *link = tranche ? tranche->t_blocks : nullptr;
  while (link && link->blk_no != block->blk_no) link = link->next;
  if (!link) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_USE_NO_TRANCHE, deal->deal_name.c_str(),
               dbgname_from_blockno(deal, block->blk_no).c_str());
    return;
  }
  pars_blk_use(deal, link, 0);
}

blkp cm_build_expense_blkp(cmop deal, cmo_expense *e) {
  blkp source = nullptr;
  if (e->exp_ref_trancheno >= 1) {
    const trp t = cmo_trancheno_p(deal, e->exp_ref_trancheno);
    if (!t) return nullptr;
    const trblk *first = t->t_blocks;
    source = first ? (first->blk ? first->blk : cmo_blockno_p(deal, first->blk_no)) : nullptr;
  } else {
    source = cmo_blockno_p(deal, 1);
  }
  if (!source) return nullptr;
  blkp b = new_tail_block(deal, source);
  if (!b) return nullptr;
  b->blk_groupno = static_cast<int16_t>(e->exp_groupno);
  b->blk_base_stage.stage_busday =
      cm_cpymalloc_businessday(deal, source->blk_base_stage.stage_busday.get());
  b->blk_base_stage.stage_daycount =
      cm_cpymalloc_daycount(deal, source->blk_base_stage.stage_daycount.get());
  b->blk_daycount_method = source->blk_daycount_method;
  const cmo_clock &k = deal->clock;
  b->blk_pay_at_payrule_dates =
      e->exp_ref_trancheno >= 1 ? source->blk_pay_at_payrule_dates : (k.abs_clock_set ? 1 : 0);
  b->blk_tr_kind = kExpenseKind;
  cm_init_current_stagep(deal, b);
  if (b->blk_pay_at_payrule_dates) {
    // Paid on the pay-rule dates: the block's frequency follows the deal clock.
    b->blk_var_freq = 1;
    b->blk_base_stage.stage_freq = static_cast<uint8_t>(k.clock_payrule_freq);
    b->blk_cur_freq = static_cast<uint8_t>(k.max_clock_months);
  }
  e->exp_blkp = b;
  return b;
}

blkp cm_build_cred_blkp(cmop deal, cmo_credit *credit) {
  blkp b = new_tail_block(deal, cmo_blockno_p(deal, 1));
  if (!b) return nullptr;
  b->blk_groupno = 0;
  b->blk_tr_kind = static_cast<int8_t>(kCreditKindBase + credit->cr_kind);
  cm_init_current_stagep(deal, b);
  credit->cr_block = b;
  return b;
}
