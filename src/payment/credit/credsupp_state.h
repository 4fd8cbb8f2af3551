// The run state of the credit-support computation that the deal's item records do not carry:
// per class its support percentages, bases and the split of its tree's balance into
// subordinate, pari passu and senior amounts; per collateral group its block balances, its
// subordinate balances and its overcollateralisation; the deal's period of the last full
// computation. The state hangs on the deal's credit model, is made on first use and released
// with the model.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/credit_support.h"
#include "deal/record/deal.h"

// Per class, by class number. The three slots of every amount follow the as-of modes: original
// (mode bit 1), latest update file (bit 4) and current.
struct cm_class_support {
  double class_support_pct = 0.0;        // current support percentage
  double class_orig_support_pct = 0.0;   // original support percentage
  double class_latest_support_pct = 0.0; // as of the latest update file
  double class_support_basis_orig = 0.0; // the original basis
  double class_total_orig = 0.0, class_total_latest = 0.0, class_total_cur = 0.0;    // A
  double class_subord_orig = 0.0, class_subord_latest = 0.0, class_subord_cur = 0.0; // B
  double class_paripassu_orig = 0.0, class_paripassu_latest = 0.0,
         class_paripassu_cur = 0.0;                                                  // C
  double class_senior_orig = 0.0, class_senior_latest = 0.0, class_senior_cur = 0.0; // D
  double class_grp_subord_orig = 0.0, class_grp_subord_latest = 0.0, class_grp_subord_cur = 0.0;
  double class_grp_paripassu_orig = 0.0, class_grp_paripassu_latest = 0.0,
         class_grp_paripassu_cur = 0.0;
  double class_prorata_junior_cur = 0.0, class_prorata_junior_orig = 0.0;
  double class_prorata_extra_cur = 0.0, class_prorata_extra_orig = 0.0;
  double class_sub_share = 0.0;             // share of the parent's balance
  double class_sub_share_seq = 0.0;         // share among the children included in sequence
  uint8_t class_in_sub_share = 0;           // included in the sequential sub-share
  classp class_weakest_component = nullptr; // combined class with the lowest percentage
};

// Per collateral group, by group number.
struct cm_group_oc {
  double grp_blockbal_orig = 0.0, grp_blockbal_cur = 0.0;
  double grp_subord_bal_orig = 0.0, grp_subord_bal_latest = 0.0, grp_subord_bal_cur = 0.0;
  double grp_pbg_subord_bal_orig = 0.0, grp_pbg_subord_bal_latest = 0.0,
         grp_pbg_subord_bal_cur = 0.0;
  double grp_oc_orig = 0.0, grp_oc_latest = 0.0, grp_oc_cur = 0.0;
  // The OC value and OC target after parsing (payment/credit/oc_value_target.h).
  double grp_oc_value = 0.0, grp_oc_target = 0.0;
  // The group's own principal collection account balance at issue and as of the latest update
  // file. No record the parser reads sets them yet, so they stay 0 until the collateral set-up
  // of the account is built.
  double grp_pca_orig = 0.0, grp_pca_latest = 0.0;
};

struct cm_credsupp_state {
  std::vector<cm_class_support> classes; // by class number; entry 0 unused
  std::vector<cm_group_oc> groups;       // by group number
  cm_group_oc scratch_group;             // read for a group number outside the deal's
  int32_t cmo_credsupp_per = -1;         // period of the last mode-16 computation; -1 none
  // Index 1 of the pari passu and senior amounts reads current instead of latest values.
  uint8_t cmo_credsupp_use_current = 0;
  // The pari passu tranches of each tranche (by number), without and with the group flag, kept
  // from the first question on.
  std::vector<std::vector<int32_t>> t_paripassu_list, t_grp_paripassu_list;
  cmo_credsupp template_record; // handed out for no tranche under limited reporting
  double cmo_csb_latest = 0.0;  // the FORMULA basis as of the latest update file
  uint8_t cmo_csb_latest_set = 0;
  // From this collateral period on group 0's principal collection account is the deal's, less
  // the account cash; unset (0) like the group accounts above.
  int32_t cmo_pca_start_per = 0;
  double cmo_pca_cash = 0.0;
  // Switches of the POOL_REMIC basis, off unless a caller sets them (the collateral and
  // child-deal code that would set them from the deal is not built): the deal's pool-balance
  // switch (a top deal's child-backed pools count their own balance), its two child-result
  // switches (a child-backed pool counts the child's balance as it stands), and, on a child deal,
  // the flag that leaves it out of its parents' bases.
  uint8_t pool_remic_pool_bal = 0;
  uint8_t pool_remic_child_results[2] = {};
  uint8_t pool_remic_skipped = 0;
};

// The deal's state, made (sized for its classes and groups) on first use.
cm_credsupp_state &cm_credsupp(cmop deal);
// The class's amounts; a class without a number in the deal reads a zero record that is reset
// on every call.
cm_class_support &cm_class_cs(cmop deal, const cmo_class *c);
// The group's amounts; a number outside the deal's groups raises the group error and reads a
// zero record.
cm_group_oc &cm_group_cs(cmop deal, int32_t groupno);
