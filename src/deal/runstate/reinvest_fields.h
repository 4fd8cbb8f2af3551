// The collection account's part of a deal's period run (the income of the period itself is the
// deal's reinv_income): the rate the account last earned at, what of the income is not yet
// allocated to the groups, each group's share of the account's balance and income (by group
// number, group 0 the whole deal), and the switch that keeps negative reinvestment rates and
// amounts negative (set through the additional-info service). The run initialisation clears the
// rate, the unallocated income and the shares.
#pragma once

#include <cstdint>
#include <vector>

struct cmo_reinvest_run {
  double cf_reinv_rate = 0.0;     // the period's rate of the balance's interest, percent per year
  double cf_reinv_to_alloc = 0.0; // cmo_cf_reinv_to_alloc: income not yet allocated to groups
  std::vector<double> grp_coll_acct_bal; // by group number
  std::vector<double> grp_coll_acct_int; // by group number
  int8_t allow_negative_reinv = 0; // cmo_allow_negative_reinv
};
