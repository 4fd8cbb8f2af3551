// The MBSPOOL record: the deal's MBSPOOL code, then the pass-through set-up in place of the
// collateral parser.
#include "collateral/agencypools/mbspool_record.h"

#include "collateral/agencypools/mbspool_connection.h"
#include "collateral/agencypools/passthrough_deal.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "parser/collateral/group_accumulation.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"

namespace {

// Codes below this one are not agency pool families: codes 0 and 1 stand for no MBSPOOL deal.
constexpr int32_t kFirstPoolCode = 2;
constexpr int32_t kLastCode = 255;

} // namespace

const char CMO_MSG_MBSPOOL_BEFORE_TRANCHE[] =
    "MBSPOOL record needs the TRANCHE and BLOCK it fills, declared before it";

int cm_pars_mbspool_record(cmop deal, int32_t) {
  pars_skip_blanks(deal);
  const int32_t code = pars_longint(deal);
  if (code < kFirstPoolCode || code > kLastCode) {
    cm_errdief(deal, 0, CMO_MSG_UNKNOWN_MBSPOOL_CODE, deal->deal_name.c_str());
    return 0;
  }
  // The set-up fills the first tranche and block; declared after the record they would keep the
  // deal file's balances and coupon beside the pool.
  if (!cm_mbspool_first_tranche(deal) || !deal->items.cmo_blkp_list) {
    cm_errdief(deal, 0, "%s", CMO_MSG_MBSPOOL_BEFORE_TRANCHE);
    return 0;
  }
  cm_deal_mbspool(deal).mbspool_code = static_cast<uint8_t>(code);
  cm_pars_mbspool(deal, 1);
  // The loaded pool is the deal's collateral: its group takes it as it would a collateral line,
  // so that the group counts as holding collateral when the group tree is checked.
  for (const pool *p = deal->run.pools; p; p = p->pi_next) cmo_update_group_from_pip(deal, p);
  return 0;
}
