// The class payments' state: per class (`cmo_class::class_pay`) what the class received in the
// period and the payments it queues for passing down its tree, and per deal
// (`deal->items.rules.classes`) the pending-class list, the FROM CLASS source that the pass-down
// and the account distribution pay from, the stage of the period's class allocations (the
// "bucket") and the settings the class pay actions read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct cmo_class;

// Pay-what kinds (paywhat_list), the length of a class's queue of pending payments.
constexpr int32_t CMO_N_PAYWHAT_KINDS = 29;
// Collateral principal kinds of the class allocations (coll_p_list and one unnamed slot).
constexpr int32_t CMO_N_ALLOC_P_KINDS = 17;

// cl_pending_flag.
enum : uint8_t { CMO_PENDING_NONE = 0, CMO_PENDING_QUEUED = 1, CMO_PENDING_PASSED = 2 };

struct cmo_class_pay {
  double class_int_recv = 0.0;          // interest-type amounts received this period
  double class_prin_recv = 0.0;         // principal-type amounts received this period
  double class_accreted = 0.0;          // interest accreted to the class's balance this period
  double class_alloc_princ_saved = 0.0; // the allocation as last set by the allocation steps
  double class_alloc_princ_sum = 0.0;   // changed by the same amounts as the allocation
  double class_pending[CMO_N_PAYWHAT_KINDS] = {}; // queued for pass-down, by pay-what kind
  int8_t class_pending_max = -1;        // highest queued kind; -1 none
  uint8_t class_pending_flag = CMO_PENDING_NONE;
  uint8_t class_shiftint_opt = 0;       // shifting-interest option, copied to dummy subclasses
};

// The synthetic FROM CLASS clause of a deal (payment/classes/class_passdown.cpp).
struct cmo_class_from_source;

struct cmo_class_run {
  std::vector<cmo_class *> pending_classes; // classes with payments queued for pass-down
  std::shared_ptr<cmo_class_from_source> class_from; // built on first use, kept for the run
  uint8_t bucket_phase = 0;      // 0 none, 1 allocated, 2 bucket tipped, 3 default section ended
  uint8_t writedowns_paid = 0;   // a class WRITEDOWN or WRITEUP was paid
  uint8_t rules_cleanup_phase = 0; // 1 while the end of the default section cleans up
  uint8_t custom_alloc_negam_amount = 0; // DEFINE SETTINGS CUSTOM_ALLOC_NEGAM_AMOUNT
  uint8_t writedown_prorata_asis = 0;    // DEFINE SETTINGS PAYRULE_WRITEDOWN_PRORATA_ASIS
  uint8_t shiftint_limit_allow_negative = 0; // deal option #_SHIFTINT_LIMIT_ALLOW_NEGTIVE
  int32_t run_mode = 0;          // the run's mode (1, 2 update-file runs; 12 widens tolerances)
  int8_t root_group_kind = 0;    // 1 the root group was declared ROOT, 5 ROOT_LIST
  double run_start_deal_bal = 0.0; // the deal's balance total at the start of the run
  double excess_sub_total = 0.0; // excess subordination collected by the current traversal
  uint8_t alloc_pct_high = 0;    // the period's rate figure exceeds 5.0 under REDUCE_WHEN
  double calc_slots[CMO_N_ALLOC_P_KINDS] = {}; // principal allocated per kind to ground classes
  uint8_t calc_slot_set[CMO_N_ALLOC_P_KINDS] = {};

  // The end of the default section and the period's surplus.
  uint8_t int_by_rules = 0;      // interest is paid by the rules (pay: COUPON)
  uint8_t matur_by_credit = 0;   // a credit enhancement covers maturity balances
  int8_t dealport_kind = 0;
  double coll_buy_cash = 0.0;    // cash spent on buying collateral since the last section end
  uint8_t surplus_hold = 0;      // the rules hold the surplus in the period
  // The residual's cash flow by period: the current scenario's surplus vector, attached by the
  // scenario switch and the store set-up; empty while none is attached.
  std::span<double> residual_cf;
  double residual_tol = 0.0;     // the caller's residual tolerance
  double ds_cash_left = 0.0;     // the period's cash not yet shown in the debt-service report
};
