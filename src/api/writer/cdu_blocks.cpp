// The block records of the update-file writer.
//
// Each record is preceded by a "!" line of its own: the block reader of this library takes the
// record by its first line, " Block n name", so that line cannot be a comment.
#include "api/writer/cdu_blocks.h"

#include <cstring>
#include <string>

#include "api/writer/cdu_block_record.h"
#include "collateral/conversion/deal_balance_blocks.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/record/deal.h"
#include "parser/tranches/block_keywords.h"

namespace {

constexpr double kZeroBalance = 0.0005;
constexpr double kNoCoupon = -1e-10;

// Tranches of these kinds (class, expense, IRR and hedge pseudo tranches) get no block records.
bool blockless_kind(int8_t kind) {
  return kind == CMO_TK_CLASS || kind == CMO_TK_EXPENSE || kind == CMO_TK_IRR ||
         kind == CMO_TK_HEDGE;
}

// The block's name as the reader expects it: the tranche name for a single-block tranche, else
// the tranche name, "#" and the block's position, in double quotes.
std::string block_name(const tranche &t, int32_t pos) {
  std::string name = cm_longname(&t.t_name);
  if (t.t_nblocks != 1) name += "#" + std::to_string(pos);
  return "\"" + name + "\"";
}

// The accumulated shortfalls as ACCUM_SHORTFALL keywords; the hook may change each amount.
std::string shortfall_keywords(const cdu_write_state &w, block &b, int32_t trno) {
  std::string text;
  for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) {
    std::string tag = cdu_format("BLK_ACCUM_SHORTFALL:%d", trno);
    tag += '\0';
    tag += std::to_string(k);
    double amount = b.blk_accum_shortfall[k];
    w.ask(tag, &amount);
    if (amount >= 0.005)
      text += cdu_format(" %s%s %.2f", "ACCUM_SHORTFALL ", shortfall_name_list[k], amount);
  }
  return text;
}

// The coupon-cap rate the block's record carries: the block's own cap rate, as the coupon
// computation of its last period restated it on the block's day basis, when the deal tracks coupon
// caps and the rate is positive; else none. The rate an update file reported is not written back:
// the block's own rate is what the deal stands at.
double couponcap_rate(const cmo &deal, const block &b) {
  return deal.store.has_cpcap_tranches && b.b_cap_coupon > 0.0 ? b.b_cap_coupon : kNoCoupon;
}

// Fills the record of one block of tranche t at position pos.
void fill_record(cdu_write_state &w, block &b, const tranche &t, int32_t pos, bool first,
                 OCMO_WCDUBLK &r) {
  r = OCMO_WCDUBLK{};
  r.wcdublk_blockno = b.blk_no;
  std::snprintf(r.wcdublk_name, sizeof r.wcdublk_name, "%s", block_name(t, pos).c_str());
  r.wcdublk_trancheno = t.t_trno;
  if (b.blk_curbal < kZeroBalance) b.blk_curbal = 0.0;
  const bool amount = b.blk_origbal < kZeroBalance;
  r.wcdublk_cur_value = amount ? b.blk_curbal : b.blk_curbal / b.blk_origbal;
  r.wcdublk_accrete_rate = b.blk_accrete_rate;
  r.wcdublk_startbal_expr = b.blk_cdu_startbal_expr && !b.blk_cdu_startbal_override;
  if (r.wcdublk_accrete_rate != 0.0)
    r.wcdublk_accreted_value =
        r.wcdublk_cur_value * (r.wcdublk_accrete_rate / 100.0 * b.blk_cur_freq / 12.0 + 1.0);
  std::snprintf(r.wcdublk_extra, sizeof r.wcdublk_extra, "%s",
                shortfall_keywords(w, b, t.t_trno).c_str());
  // The previous update's factor as the last update file gave it.
  double prev = amount ? b.blk_cdi_factor : b.blk_cdi_factor * b.blk_origbal;
  if (prev < kZeroBalance) prev = 0.0;
  r.wcdublk_prev_value = amount ? prev : prev / b.blk_origbal;
  r.wcdublk_next_deal_paydate = w.next_paydate;
  r.wcdublk_next_block_paydate = b.blk_cdu_next_paydate;
  r.wcdublk_first = first ? 1 : 0;
  r.wcdublk_amount_mode = amount ? 1 : 0;
  r.wcdublk_origbal = b.blk_origbal;
  r.wcdublk_coupon = b.blk_cur_stage ? b.blk_curcpn : kNoCoupon;
  r.wcdublk_couponcap_rate = couponcap_rate(*w.deal, b);
  if (b.blk_intpay_when_expr) r.wcdublk_last_intpay_date = b.blk_last_intpay_date;
  // A block with NEXTSTAGE stages gets the description of its current stage.
  if (b.blk_base_stage.stage_next) r.wcdublk_stage = b.blk_cur_stage;
  r.wcdublk_accum_int_on_balred = b.blk_accum_int_on_balred;
}

} // namespace

void cm_wcdu_write_blocks(cdu_write_state &w) {
  w.block_bal = 0.0;
  bool first = true;
  for (block *b = w.deal->items.cmo_blkp_list; b; b = b->blk_next) {
    const tranche *t = b->blk_trp;
    if (!t || blockless_kind(t->t_kind)) continue;
    OCMO_WCDUBLK r;
    fill_record(w, *b, *t, b->blk_tr_pos, first, r);
    w.ask("WCDUBLKP:", &r);
    if (r.wcdublk_amount_mode && r.wcdublk_cur_value > 0.0) b->blk_curbal = r.wcdublk_cur_value;
    w.out.put("!\n");
    cm_write_cdu_1block(w.out, r);
    first = false;
    if (cm_blk_contribute_to_dealbal(w.deal, b, 0)) w.block_bal += b->blk_curbal;
  }
  w.out.putf("!\n!  Outstanding blocks balance = $%.2f\n!\n", w.block_bal);
}
