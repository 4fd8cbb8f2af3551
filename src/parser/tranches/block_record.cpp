// The BLOCK record of deal files (the old one-value-per-line block declaration).
#include "parser/tranches/block_record.h"

#include "deal/errors/errdie.h"
#include "deal/items/block_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/driver/deal_drive.h"
#include "parser/driver/rectype.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/tranches/block_floaters.h"
#include "parser/tranches/update_block_record.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

const char CMO_MSG_BLOCK_OUT_OF_SEQUENCE[] = "Block # is out of sequence";

namespace {

// The coupon types of line 5, by prefix: C a fixed coupon, F a floating one.
const char *const interest_method_list[] = {"C", "F", nullptr};

// A balance below this counts as none.
constexpr double kZeroBalance = 0.0005;

// Reads the record that holds the next value.
void next_line(cmop deal) { cm_drive_next_record(deal); }

// Creation defaults of a deal-file block.
void set_creation_defaults(cmop deal, blkp b) {
  b->blk_index_lag = CMO_NO_INDEX_LAG;
  b->blk_first_coupon = CMO_UNSET_AMOUNT;
  b->blk_index = CMO_INDEX_NONE;
  b->blk_base_stage.stage_index = CMO_INDEX_NONE;
  b->blk_base_stage.stage_ref_index = CMO_INDEX_NONE;
  b->blk_base_stage.stage_index_subname = cmo_copy_text(deal, "NONAME");
  b->blk_base_stage.stage_ceiling.value = CMO_NO_CEILING; // no ceiling, as every declarer sets
}

// Line 1: the block number, which must be the next in sequence, and the payment markers.
void pars_number_and_markers(cmop deal, blkp b) {
  b->blk_no = pars_longint(deal);
  if (b->blk_no != deal->items.cmo_nblocks) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_BLOCK_OUT_OF_SEQUENCE, "", "");
    return;
  }
  if (trp t = trp_from_blockno(deal, b->blk_no)) b->blk_declared = t->t_declared;
  b->blk_collection = pars_maybe_len(deal, "COLLECTION") ? 1 : 0;
  b->blk_fungible = pars_maybe_len(deal, "FUNGIBLE") ? 1 : 0;
  b->blk_nonfungible = pars_maybe_len(deal, "NONFUNGIBLE") ? 1 : 0;
}

// Lines 2 to 4: coupon, original balance, factor; a block without balance has factors of 0.
void pars_balance_lines(cmop deal, blkp b) {
  next_line(deal);
  b->blk_origcpn = pars_dbl(deal);
  next_line(deal);
  b->blk_origbal = pars_dbl(deal);
  next_line(deal);
  const double factor = pars_dbl(deal);
  b->blk_factor = b->blk_upd_factor = factor;
  b->blk_cdi_factor = 1.0;
  if (b->blk_origbal < kZeroBalance) b->blk_factor = b->blk_upd_factor = b->blk_cdi_factor = 0.0;
  if (b->blk_origbal > 0.0 && b->blk_factor != 1.0) {
    deal->blocks.cmo_all_factors_one = 0;
    deal->blocks.cmo_factor_blockno = b->blk_no;
  }
}

// Line 5: the coupon type; a floating block reads its floater lines.
void pars_coupon_type(cmop deal, blkp b) {
  next_line(deal);
  const int32_t kind = pars_ith_name_from_list2(deal, interest_method_list, 0, 1, 1, -1);
  if (kind != 1) return;
  b->blk_float = 1;
  pars_blk_floater(deal, b, deal->index_forecast_resolution == 2 ? b->blk_trp : nullptr);
}

// Lines 6 and 7: the pay frequency, which the deal clock's pay-rule frequency follows down, and
// the optional reset frequency after an ignored first word.
void pars_frequency_lines(cmop deal, blkp b) {
  next_line(deal);
  const int32_t months = 12 / pars_freq_mos(deal, 0);
  b->blk_base_stage.stage_freq = static_cast<uint8_t>(months);
  cm_init_current_stagep(deal, b);
  cmo_clock &c = deal->clock;
  if (months < c.clock_payrule_freq) {
    c.clock_payrule_freq = months;
    if (c.max_clock_months < months) c.max_clock_months = months;
  }
  if (months > 1) c.has_nonmonthly_blocks = 1;
  next_line(deal);
  pars_freq_mos(deal, 0);
  if (pars_data_remains(deal)) b->blk_reset_freq = pars_freq_mos(deal, 1);
}

// Lines 8 to 12: an ignored integer, the delay, the dated date, the next pay date and an ignored
// date. The deal's earliest block pay date is 0 until the first block sets it, so an unset date
// takes the block's as well as a later one does.
void pars_date_lines(cmop deal, blkp b) {
  next_line(deal);
  pars_longint(deal);
  next_line(deal);
  b->blk_delay = pars_longint(deal);
  next_line(deal);
  b->blk_dated_date = pars_date_chk_errlevel(deal, 0);
  next_line(deal);
  const int32_t next = pars_date_chk_errlevel(deal, 0);
  b->blk_base_stage.stage_nextpay = next;
  next_line(deal);
  pars_date_chk_errlevel(deal, 0);
  cm_note_block_paydate(deal, next);
}

} // namespace

void cm_note_block_paydate(cmop deal, int32_t next) {
  cmo_block_fields &f = deal->blocks;
  if (f.cmo_first_block_paydate == 0 || f.cmo_first_block_paydate > next) {
    f.cmo_first_block_paydate = next;
    if (deal->clock.clock_first_paydate <= 0)
      f.cmo_first_idx_need_date = addmo_yyyymmdd(next, -deal->clock.dci.dci_idx_deal_offset);
  }
}

void cm_set_block_pay_lag(cmop deal, blkp b) {
  const int32_t next = b->blk_base_stage.stage_nextpay;
  int32_t lag = b->blk_cur_freq;
  if (b->blk_delay != 0)
    lag += modiff_yyyymmdd(
        next, add_yyyymmdd_standard(next, -b->blk_delay, 1, 1, nullptr, nullptr, nullptr));
  b->blk_pay_lag_months = lag;
  if (deal->blocks.cmo_max_pay_lag_months < lag) deal->blocks.cmo_max_pay_lag_months = lag;
}

void cm_pars_block(cmop deal, int32_t) {
  blkp b = cmo_append_block(deal);
  if (!b) return;
  set_creation_defaults(deal, b);
  pars_number_and_markers(deal, b);
  pars_balance_lines(deal, b);
  pars_coupon_type(deal, b);
  pars_frequency_lines(deal, b);
  pars_date_lines(deal, b);
  cm_set_block_pay_lag(deal, b);
  cm_pars_start_blockpay(deal, b);
}

void cm_pars_start_blockpay(cmop deal, blkp) {
  if (cm_drive_next_record(deal)) return;
  pars_skip_blanks(deal);
  if (*deal->rec_cursor == '!') return;
  pars_dbl(deal);
  pars_dbl(deal);
  cm_drive_next_record(deal);
}

int cm_pars_block_record(cmop deal, int32_t) {
  if (deal->blocks.cmo_cdu_blocks_read != 0) {
    if (cm_cdu_pars_block(deal) >= 0) ++deal->blocks.cmo_cdu_blocks_read;
    return 1;
  }
  cm_pars_block(deal, 0);
  return 1;
}
