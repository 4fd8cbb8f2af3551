/*
 * Fills part of the process-wide collateral symbol table with the group aggregation's queries, so
 * code calling through that table reaches the functions declared in the group headers. Each slot
 * is simply overwritten, so running the installer again leaves the same entries.
 */
#include "collateral/groups/query_slots.h"

#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_fees.h"
#include "collateral/groups/coll_losses.h"
#include "collateral/groups/coll_queries.h"
#include "collateral/groups/coll_rates.h"
#include "symbols/collateral/coll_slots.h"

void cm_install_group_query_slots() {
  cmo_coll_slots &s = cm_coll_engine_slots();
  s.cm_coll_p_misc_mb = [](cmop deal, int32_t code, int32_t group, int32_t lag, mb *block) {
    return cm_coll_p_misc_mb(deal, code, group, lag, block);
  };
  s.cm_coll_i_misc_mb = [](cmop deal, int32_t code, int32_t group, int32_t lag, mb *block) {
    return cm_coll_i_misc_mb(deal, code, group, lag, block);
  };
  // The setter's result is cast to int32_t here, so the slot keeps one fixed signature whatever
  // integral type the setter itself returns.
  s.cm_set_coll_i_misc_mb = [](cmop deal, int32_t code, int32_t group, double value, mb *block) {
    return static_cast<int32_t>(cm_set_coll_i_misc_mb(deal, code, group, value, block));
  };
  s.cm_coll_cf = cm_coll_cf;
  s.cm_set_coll_cf = cm_set_coll_cf;
  s.cm_coll_bal_lagmon = cm_coll_bal_lagmon;
  s.cm_coll_part_prepay_lagmon = cm_coll_part_prepay_lagmon;
  s.cm_coll_vectval = cm_coll_vectval;
  s.cm_coll_serv_fee = cm_coll_serv_fee;
  s.cm_coll_liquidate_accum = cm_coll_liquidate_accum;
  s.cm_coll_default_accum = cm_coll_default_accum;
  s.cm_coll_rate_misc_lagmon = cm_coll_rate_misc_lagmon;
}
