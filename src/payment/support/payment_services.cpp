/*
 * Connects the payment layer's functions to the hooks through which other layers call them, so
 * those callers need no direct dependency on this layer. Some functions go straight into slots of
 * the engine's service table, the child-run group is reached through one pointer in that table,
 * and the rest are handed to installers declared by the layers that use them. Nothing is computed
 * here; control comes back later through the stored pointers, so the installation has to run
 * before any caller relies on a hook.
 */
#include "payment/support/payment_services.h"

#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_fees.h"
#include "collateral/groups/coll_losses.h"
#include "collateral/groups/coll_queries.h"
#include "collateral/groups/coll_rate_weights.h"
#include "collateral/groups/coll_rates.h"
#include "collateral/run/child_runs.h"
#include "deal/runstate/engine_services.h"
#include "payment/classes/excess_subordination.h"
#include "payment/enhancement/credit_availability.h"
#include "payment/period/period_loop.h"
#include "payment/period/period_steps.h"
#include "payment/period/run_init.h"
#include "payment/interest/block_coupons.h"
#include "payment/interest/block_earnings.h"
#include "payment/interest/combo_record.h"
#include "payment/interest/face_fraction.h"
#include "payment/interest/tranche_store.h"
#include "payment/interest/index_values.h"
#include "payment/forecasts/drs_forecast_info.h"
#include "payment/redemption/optredeem_conditions.h"
#include "payment/rules/expectations.h"
#include "payment/support/class_tree_refresh.h"
#include "payment/support/pay_rule_class.h"
#include "symbols/functions/block_interest_services.h"
#include "symbols/functions/drsf_info.h"
#include "symbols/functions/group_fcn_services.h"
#include "symbols/functions/optredeem_symbols.h"

void cm_install_payment_services() {
  cm_engine_services_table().refresh_class_trees = cm_refresh_class_trees;
  cm_engine_services_table().default_from_class = cm_default_from_class;
  // The same cm_payinit also goes into the child-run group below, so replacing the run
  // initialisation means changing both places.
  cm_engine_services_table().payinit = cm_payinit;
  cm_engine_services_table().calc_excess_sub_amt = cm_calc_excess_sub_amt;
  cm_engine_services_table().credit_available = cm_credit_available;
  // Static storage is required because the service table keeps this object's address after the
  // function returns; a local object would leave the slot dangling. Designated initialisers must
  // follow the member order of the struct, and a member left out without a default of its own
  // becomes null.
  static const cm_child_run_services child{.payinit = cm_payinit,
                                           .services_built = cm_period_services_built,
                                           .pay_1_period = cm_pay_1_period,
                                           .payloop = cm_payloop,
                                           .payfini = cm_payfini,
                                           .read_tranche = cm_read_tranche_extended,
                                           .face_to_frac = cmo_face_to_frac_of_tranche,
                                           .recalc_combo = cmo_recalc_combo_tranche};
  cm_engine_services_table().child_run = &child;
  cm_install_index_values();
  cm_install_block_coupons();
  cm_install_optredeem_test(cm_optredeem_can_redeem);
  cm_install_drsf_info(cmo_eval_drsf_info);
  // Static for the same lifetime reason: the installer receives an address, and the object stays
  // valid however long that address is kept.
  static const cm_block_interest_services block_interest{
      .earnings_on_block = cmo_earnings_on_block,
      .earnings_if_due = cm_block_earnings_if_due,
      .couponcap_shortfall = cm_calc_block_shortfall_couponcap,
      .block_coupon = cmo_get_block_coupon,
      .block_is_due = cm_block_is_due};
  cm_install_block_interest_services(&block_interest);
  // These entries let group functions query collateral balances, rates, losses and fees, but
  // set_loss_accum is bound to a setter, so the group is not purely read-only.
  static const cm_group_fcn_services group_queries{.loss_accum = cm_coll_loss_accum,
                                                   .set_loss_accum = cm_set_coll_loss_accum,
                                                   .loss_limit = cm_coll_loss_limit,
                                                   .excessint = cm_coll_excessint,
                                                   .prev_bal = cm_coll_prev_bal,
                                                   .min_rate = cm_coll_min_rate,
                                                   .rate_misc_lagmon = cm_coll_rate_misc_lagmon,
                                                   .coll_rate = cmsymblfunc_coll_rate,
                                                   .masttrust_fee = cm_coll_masttrust_fee,
                                                   .coll_i_misc = cm_coll_i_misc,
                                                   .grp_cash = cm_grp_cash};
  cm_install_group_fcn_services(&group_queries);
}
