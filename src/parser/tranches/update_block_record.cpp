// The BLOCK record of update files (see parser/tranches/update_block_record.h).
#include "parser/tranches/update_block_record.h"

#include <cstring>
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/irr_records.h"
#include "deal/items/lookups.h"
#include "deal/items/shortfall_ignore.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/driver/rectype.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/block_hist_stages.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/block_record.h"
#include "parser/tranches/block_stages.h"
#include "util/calendar.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_CDU_STARTBAL_WITHOUT_CDI[] =
    "For deal %.200s block %d STARTBAL_EXPR used in CDU while CDI has not";
const char CMO_MSG_CDU_COUPON_BAL_AMOUNT[] =
    "For notional COUPON_BAL block AMOUNT could not be reported in CDU for deal %.200s block %d";
const char CMO_MSG_CDU_NEGATIVE_FACTOR[] = "Block %d has negative factor of (%.12f)";
const char CMO_MSG_CDU_FACTOR_AFTER_PAID_DOWN[] =
    "Block %d has non-zero CDU factor of (%.12f) for %ld but deal is flagged as already paid "
    "down on %ld in CDI";

namespace {

// The keywords of line 2 (index = code), matched by prefix: an entry that is a prefix of a later
// one comes after it.
const char *const cdu_block_key_list[] = {
    "PREV",                           // 0
    "ACCRETING",                      // 1
    "ACCUM_INTSHORTFALL",             // 2
    "ACCUM_SHORTFALL",                // 3
    "ACCUM_NSINTSHORT",               // 4
    "COUPONCAPRATE",                  // 5
    "COUPON",                         // 6
    "LAST_INTPAY_DATE",               // 7
    "STAGE_INFO",                     // 8
    "ACCUM_INT_ON_BALANCE_REDUCTION", // 9
    "AUW",                            // 10
    nullptr};

enum : int32_t {
  CK_PREV, CK_ACCRETING, CK_ACCUM_INTSHORTFALL, CK_ACCUM_SHORTFALL, CK_ACCUM_NSINTSHORT,
  CK_COUPONCAPRATE, CK_COUPON, CK_LAST_INTPAY_DATE, CK_STAGE_INFO, CK_ACCUM_INT_ON_BALRED, CK_AUW,
};

// A balance below this counts as none: the factor is then the amount itself.
constexpr double kZeroBalance = 0.0005;

// The accumulated-shortfall slots every record clears (ALLOCATION and WDBALINT stay).
constexpr int32_t kClearedShortfallSlots = 10;

// The graded level of the block's value checks: LIGHT in an update file older than the stale
// cut-off (twelve months before the deal was opened), else SERIOUS.
int32_t level_l(cmop deal) {
  return deal->rec_file_kind == CMO_PARSE_UPDATE_FILE && deal->clock.cdu_date < deal->ref_date
             ? CMO_ERRCHK_LIGHT
             : CMO_ERRCHK_SERIOUS;
}

// The slot of a shortfall kind: NSINT shares NSINT_FULLPREPAY's.
int32_t shortfall_slot(int32_t kind) {
  return kind == CMO_SHORTFALL_NSINT ? CMO_SHORTFALL_NSINT_FULLPREPAY : kind;
}

// Amount to factor: over the original balance, or the amount itself without one.
double factor_of(const block &b, double amount) {
  return b.blk_origbal < kZeroBalance ? amount : amount / b.blk_origbal;
}

// Amounts of update files are on the block's reduced balance basis: divided by the ratio of the
// ORIGBAL_REDUCED_TO entry in force, then multiplied by the ratio of the entry first applied.
// A previous-period amount divides by the previous month's entry when the entry in force
// starts this period.
double converted(const block &b, double amount, bool previous_period) {
  const pbbr *divisor = b.b_pbbr_cdu;
  if (previous_period && divisor && divisor != b.b_pbbr_cdu_prev) divisor = b.b_pbbr_cdu_prev;
  if (divisor && divisor->pbbr_ratio > 0.0) amount /= divisor->pbbr_ratio;
  if (b.b_pbbr_applied && b.b_pbbr_applied->pbbr_balance > 0.0)
    amount *= b.b_pbbr_applied->pbbr_ratio;
  return amount;
}

// Line 1: the block number, replaced by the block a tranche name designates when anything but
// the end of the record follows it (a "!" comment ends the record: the number stands). -1 for a
// tranche the deal does not have or a block index it does not fit.
int32_t pars_block_designation(cmop deal) {
  const int32_t number = pars_longint(deal);
  if (!pars_data_remains(deal)) return number;
  cm_pars_tmp_trname(deal);
  std::string name = cm_longname(&deal->items.tmp_trname);
  return trblkname_trno_blockno(deal, name.data(), -1);
}

// Reads records until one begins with "!" (left current), or to the end of the data.
void skip_to_comment_line(cmop deal) {
  while (!cm_drive_next_record(deal))
    if (*deal->rec_cursor == '!') return;
}

// The block of the number, or NULL when the number is bad and the report came back.
blkp block_of(cmop deal, int32_t number) {
  const auto &items = deal->items;
  if (number < 1 || number > items.cmo_nblocks) {
    cm_block_errdieno(deal, number);
    return nullptr;
  }
  if (number < items.cmo_nblkp_vect && items.cmo_blkp_vect) return items.cmo_blkp_vect[number];
  return cmo_blockno_p(deal, number);
}

// The paid-down check of a positive factor: a deal file that flags the deal as paid down, an
// update of that month or later.
bool paid_down_check_applies(cmop deal, const block &b, double factor) {
  if (factor <= 0.0 || b.blk_notional || deal->paid_down_date == 0) return false;
  if (deal->parent && deal->rec_file_kind == CMO_PARSE_UPDATE_FILE &&
      deal->blocks.cmo_pricing_mode)
    return false;
  if (deal->hdr.simulating_paiddown) return false;
  return deal->clock.cdu_date / 100 >= deal->clock.paiddown_cdu_date / 100;
}

// A plain factor with its checks.
void plain_factor(cmop deal, blkp b, double factor) {
  b->blk_factor = b->blk_upd_factor = factor;
  if (factor < 0.0) {
    cm_graded_errdief(deal, level_l(deal), CMO_MSG_CDU_NEGATIVE_FACTOR, b->blk_no, factor);
    b->blk_factor = b->blk_upd_factor = 0.0;
  } else if (paid_down_check_applies(deal, *b, factor) &&
             cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) {
    // Cleared while the report runs: the error routine passes over the errors of a paid-down
    // deal, and this report is about that very flag.
    const long paid_down = deal->paid_down_date;
    const cm_restore_on_exit<int32_t> cleared(deal->paid_down_date, 0);
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CDU_FACTOR_AFTER_PAID_DOWN, b->blk_no,
                      factor, static_cast<long>(deal->clock.cdu_date), paid_down);
  }
  if (b->blk_origbal < kZeroBalance && !b->blk_notional)
    b->blk_cdi_factor = b->blk_factor = b->blk_upd_factor = 0.0;
}

// Line 2's balance item: the start-balance formula, an amount or a factor.
void pars_balance_item(cmop deal, blkp b) {
  if (pars_maybe_word(deal, "STARTBAL_EXPR")) {
    b->blk_factor = CMO_STARTBAL_EXPR_FACTOR;
    b->blk_upd_factor = 0.0;
    if (b->blk_cdu_startbal_expr) return;
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_CDU_STARTBAL_WITHOUT_CDI,
                      deal->deal_name.c_str(), b->blk_no);
    b->blk_factor = 0.0;
    return;
  }
  pars_skip_blanks(deal);
  if (pars_maybe_char(deal, '$') || pars_maybe_word(deal, "AMT")) {
    if (b->blk_cpnbal_notional)
      cm_graded_errdief(deal, level_l(deal), CMO_MSG_CDU_COUPON_BAL_AMOUNT,
                        deal->deal_name.c_str(), b->blk_no);
    const double amount = converted(*b, pars_dbl(deal), false);
    b->blk_factor = b->blk_upd_factor = factor_of(*b, amount);
    return;
  }
  plain_factor(deal, b, pars_dbl(deal));
}

// The per-month state every record of the block resets.
void reset_month_state(blkp b) {
  b->blk_curbal = b->blk_origbal < kZeroBalance ? b->blk_factor : b->blk_factor * b->blk_origbal;
  b->blk_last_intpay_date = 0;
  b->blk_auw = 0.0;
  for (int32_t k = 0; k < kClearedShortfallSlots; ++k) b->blk_accum_shortfall[k] = 0.0;
}

void kw_prev(cmop deal, blkp b) {
  pars_skip_blanks(deal);
  if (pars_maybe_char(deal, '$') || pars_maybe_word(deal, "AMT")) {
    b->blk_cdi_factor = factor_of(*b, converted(*b, pars_dbl(deal), true));
    return;
  }
  b->blk_cdi_factor = pars_dbl(deal);
  if (b->blk_origbal < kZeroBalance && !b->blk_notional)
    b->blk_cdi_factor = 0.0;
  else if (b->blk_cdi_factor == 0.0 && b->blk_factor > 0.0 && deal->hdr.agency_pool_deal)
    b->blk_cdi_factor = 1.0;
}

void kw_coupon(cmop deal, blkp b) {
  const double rate = pars_dbl(deal);
  b->blk_cdu_coupon = rate == 0.0 ? CMO_EXPLICIT_ZERO : rate;
  b->blk_cdu_idx_date = pars_maybe_word(deal, "IDXDATE") ? pars_date_chk_errlevel(deal, 0)
                                                         : addmo_yyyymmdd(deal->clock.cdu_date, -1);
}

// Marks the triggered WHEN stages of the block's list in the target's list as triggered too, by
// stage name.
void share_triggers(const block &source, block &target) {
  for (const stage *s = source.blk_base_stage.stage_next; s; s = s->stage_next) {
    if (!s->stage_when_expr || s->stage_triggered != 1 || !s->stage_name) continue;
    for (stagep t = target.blk_base_stage.stage_next; t; t = t->stage_next)
      if (t->stage_name && std::strcmp(t->stage_name, s->stage_name) == 0) t->stage_triggered = 1;
  }
}

// Adds a copy of the update stage to the history of the IRR's block or of the IRR's tranche's
// block, with the IRR's own frequency, day count and business-day rule where it has them (the
// tracked block's own stage keeps its terms).
void add_irr_stage_copy(cmop deal, blkp target, const stage &added, const cmo_irr &irr) {
  stagep copy = cmo_alloc_record<stage>(deal);
  if (!copy) return;
  cm_copy_block_stage(deal, copy, &added, STAGE_COPY_UPDATE);
  if (irr.irr_freq != 0) copy->stage_freq = static_cast<uint8_t>(irr.irr_freq);
  const stage &irr_base = irr.irr_blk.blk_base_stage;
  if (irr_base.stage_daycount)
    copy->stage_daycount = std::make_unique<daycount>(*irr_base.stage_daycount);
  if (irr_base.stage_busday)
    copy->stage_busday = std::make_unique<businessday>(*irr_base.stage_busday);
  cm_init_block_hist_stages(deal, target);
  if (!target->blk_hist_stages) {
    cm_free_stage(deal, &copy);
    return;
  }
  cm_add_block_hist_stage(deal, target, copy);
}

// The IRR blocks that follow the block's stages: the IRR's own block and the first block of a
// tranche that bears the IRR's name take the update stage too, and the WHEN stages triggered in
// the block are triggered in them by name.
void follow_in_irrs(cmop deal, blkp b, const stage &added) {
  for (cmo_irr *irr = deal->items.irrs; irr; irr = irr->irr_next) {
    if (irr->irr_nblocks < 1 || irr->irr_blocks[0] != b) continue;
    blkp second = nullptr;
    if (trp t = get_tranche_trp_choice(deal, cm_longname(&irr->irr_name))) {
      const int32_t no = t->t_blocks ? t->t_blocks->blk_no : 0;
      if (no < 1 || no > deal->items.cmo_nblocks) {
        if (!cm_block_errdieno(deal, no)) continue;
      } else {
        second = cmo_blockno_p(deal, no);
      }
    }
    share_triggers(*b, irr->irr_blk);
    if (second) share_triggers(*b, *second);
    add_irr_stage_copy(deal, &irr->irr_blk, added, *irr);
    if (second) add_irr_stage_copy(deal, second, added, *irr);
  }
}

// STAGE_INFO: the update file's stage joins the history of a block with stages.
void kw_stage_info(cmop deal, blkp b) {
  b->blk_cdu_stage_seen |= deal->clock.cdu_date == deal->clock.latest_cdu_date ? 1 : 2;
  pars_maybe_word(deal, "ASOF");
  stagep added = nullptr;
  cmo_pars_blk_stages(deal, b, b->blk_trp, &added, STAGES_UPDATE_FILE);
  if (!added) return;
  if (!b->blk_base_stage.stage_next) {
    cmo_free_stages_list(deal, added);
    return;
  }
  cm_init_block_hist_stages(deal, b);
  if (!b->blk_hist_stages) {
    cmo_free_stages_list(deal, added);
    return;
  }
  cm_add_block_hist_stage(deal, b, added);
  follow_in_irrs(deal, b, *added);
}

void kw_accum_shortfall(cmop deal, blkp b) {
  const int32_t kind = pars_ith_name_from_list2(deal, shortfall_name_list, 0, 1, 1, -1);
  const double amount = converted(*b, pars_dbl(deal), false);
  if (kind >= 0 && kind < CMO_N_SHORTFALL_KINDS)
    b->blk_accum_shortfall[shortfall_slot(kind)] = amount;
}

// One keyword of line 2.
void cdu_block_keyword(cmop deal, blkp b, int32_t code) {
  switch (code) {
  case CK_PREV: kw_prev(deal, b); return;
  case CK_ACCRETING:
    b->blk_accrete_rate = pars_dbl(deal);
    b->blk_upd_factor = pars_dbl(deal);
    return;
  case CK_ACCUM_INTSHORTFALL:
    b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = converted(*b, pars_dbl(deal), false);
    return;
  case CK_ACCUM_SHORTFALL: kw_accum_shortfall(deal, b); return;
  case CK_ACCUM_NSINTSHORT: pars_dbl(deal); return;
  case CK_COUPONCAPRATE: b->blk_cdu_couponcap_rate = pars_dbl(deal); return;
  case CK_COUPON: kw_coupon(deal, b); return;
  case CK_LAST_INTPAY_DATE: b->blk_last_intpay_date = pars_date_chk_errlevel(deal, 0); return;
  case CK_STAGE_INFO: kw_stage_info(deal, b); return;
  case CK_ACCUM_INT_ON_BALRED:
    b->blk_accum_int_on_balred = converted(*b, pars_dbl(deal), false);
    return;
  case CK_AUW: {
    const double amount = pars_dbl(deal);
    b->blk_auw = converted(*b, amount == 0.0 ? CMO_EXPLICIT_ZERO : amount, false);
    return;
  }
  default: return;
  }
}

// The keywords of line 2, up to the first text that is none (the trailing comment, the end).
void pars_cdu_block_keys(cmop deal, blkp b) {
  for (;;) {
    const int32_t code = pars_ith_name_from_list2(deal, cdu_block_key_list, 0, 0, 1, -1);
    if (code < 0) return;
    cdu_block_keyword(deal, b, code);
  }
}

// The shortfall kinds the caller's settings ignore are dropped.
void drop_ignored_shortfalls(cmop deal, blkp b) {
  if (!deal->altu || deal->altu->altu_ignore_block_accum_shortfalls == 0) return;
  for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k)
    if (cm_ignore_accum_shortfall(deal, k, 0)) b->blk_accum_shortfall[k] = 0.0;
}

// Line 3: an ignored date and the optional next pay date, then the start-payment line.
void pars_date_line(cmop deal, blkp b) {
  if (cm_drive_next_record(deal)) return;
  pars_date_chk_errlevel(deal, 0);
  if (*deal->rec_cursor == '!') {
    // The line ends with its comment: it is done, and the dispatcher goes on after it.
    cm_drive_next_record(deal);
    return;
  }
  if (pars_data_remains(deal)) b->blk_cdu_next_paydate = pars_date_chk_errlevel(deal, 0);
  cm_pars_start_blockpay(deal, b);
}

} // namespace

int32_t cm_cdu_pars_block(cmop deal) {
  const int32_t number = pars_block_designation(deal);
  if (cm_drive_next_record(deal)) return number < 0 ? number : -1;
  blkp b = number < 0 ? nullptr : block_of(deal, number);
  if (!b) {
    if (*deal->rec_cursor != '!') skip_to_comment_line(deal);
    return number < 0 ? number : -1;
  }
  b->blk_cdi_factor = 1.0;
  pars_balance_item(deal, b);
  reset_month_state(b);
  pars_cdu_block_keys(deal, b);
  drop_ignored_shortfalls(deal, b);
  if (b->blk_origbal > 0.0 && b->blk_factor != 1.0) {
    deal->blocks.cmo_all_factors_one = 0;
    deal->blocks.cmo_factor_blockno = b->blk_no;
  }
  pars_date_line(deal, b);
  return b->blk_no;
}
