// The block record of an update file. Each fragment goes to the sink as soon as it is formatted;
// line breaks come only from the fragments themselves. Every keyword written is one that the
// update-file block reader accepts (PREV, ACCRETING, ACCUM_SHORTFALL, COUPONCAPRATE, COUPON,
// LAST_INTPAY_DATE, ACCUM_INT_ON_BALANCE_REDUCTION).
#include "api/writer/cdu_block_record.h"

#include "api/foundation/entry_shell.h"
#include "deal/errors/errdie.h"

const char CMO_MSG_WCDU_STAGE_INFO[] =
    "Stage descriptions (STAGE_INFO) in update-file block records are not supported yet";

const char *format_freq(int32_t payments_per_year) {
  switch (payments_per_year) {
  case 1: return "A";
  case 2: return "S";
  case 4: return "Q";
  case 6: return "B";
  case 12: return "M";
  default: return "??";
  }
}

void cm_write_cdu_1block(cdu_sink &out, const OCMO_WCDUBLK &b) {
  out.putf(" Block %d %s\n", b.wcdublk_blockno, b.wcdublk_name);
  if (b.wcdublk_amount_mode && b.wcdublk_cur_value >= 0.00005)
    out.putf(" AMT %.12f", b.wcdublk_cur_value);
  else if (b.wcdublk_startbal_expr)
    out.put(" STARTBAL_EXPR");
  else
    out.putf("  %.12f", b.wcdublk_cur_value);
  if (b.wcdublk_accrete_rate != 0.0)
    out.putf(" ACCRETING %.5f  %.12f", b.wcdublk_accrete_rate, b.wcdublk_accreted_value);
  if (b.wcdublk_extra[0]) out.put(b.wcdublk_extra);
  if (b.wcdublk_accum_int_on_balred > 0.0)
    out.putf(" ACCUM_INT_ON_BALANCE_REDUCTION %.2f", b.wcdublk_accum_int_on_balred);
  // A previous factor of exactly 0 under a live block is written as 1e-20: the block reader of
  // agency pool deals takes a plain 0 as factor 1.
  if (b.wcdublk_amount_mode && b.wcdublk_prev_value >= 0.00005)
    out.putf("  PREV AMT %.12f", b.wcdublk_prev_value);
  else if (b.wcdublk_cur_value > 0.0 && b.wcdublk_prev_value == 0.0)
    out.put("  PREV 1e-20");
  else
    out.putf("  PREV %.12f", b.wcdublk_prev_value);
  if (b.wcdublk_coupon >= 0.0)
    out.put(" COUPON " + cdu_trimmed(cdu_format("%.9f", b.wcdublk_coupon)));
  if (b.wcdublk_couponcap_rate >= 0.0)
    out.putf(" {#VERCOMP}{3.3h}{COUPONCAPRATE %.9f}{ }", b.wcdublk_couponcap_rate);
  if (b.wcdublk_last_intpay_date != 0) out.putf("  LAST_INTPAY_DATE %d", b.wcdublk_last_intpay_date);
  if (b.wcdublk_stage) {
    cm_errdie(out.deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_WCDU_STAGE_INFO, "", "");
    return;
  }
  if (b.wcdublk_first) out.put("   !  Current and previous factors ");
  out.putf("\n  %ld", static_cast<long>(b.wcdublk_next_deal_paydate));
  if (b.wcdublk_next_block_paydate > 0 && b.wcdublk_next_block_paydate != 99999999)
    out.putf("  %ld", static_cast<long>(b.wcdublk_next_block_paydate));
  out.put(b.wcdublk_first ? "     !  Next payment date \n" : "\n");
}

extern "C" OCMO_API void ocmo_write_cdu_1block(OCMO *ocmop, FILE *fp, char *mem, OCMO_WCDUBLK *blk,
                                               int32_t, int32_t) {
  ocmo_entry(ocmop, "OCMO_WRITE_CDU_1BLOCK", [&] {
    cdu_sink out{ocmop->ocmo_cmop, fp, mem};
    cm_write_cdu_1block(out, *blk);
  });
}
