// Bond-value information: the per-group records (`bvinfo`) that the deal file's bond-value
// records fill, one per group and scenario, and the deal's bond-value settings (reinvestment
// days and rates, the additional bond-value definitions, the POCKET and PAY_TO values).
//
// A group owns its records: they are made zero-filled at parse time by `cm_get_group_bvip`
// with the create switch, only read during runs, and released with the group
// (`cm_free_group_bvinfos`, called by the group teardown).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct cmo;
struct group;

// Override values of a bond-value record.
constexpr double CMO_BV_ASIS = -1.0;      // the pool's own value (gross, net, servicing fee)
constexpr double CMO_BV_NET_GROSS = -2.0; // net rate: the gross rate
constexpr int32_t CMO_BV_TERM_ASIS = -1;  // remaining term: the pool's own
// Frequency of a DAILY discount rate.
constexpr int32_t CMO_BV_FREQ_DAILY = 366;

// One bond-value information record of a group, fields in their order.
struct bvinfo {
  bvinfo *next = nullptr;
  int32_t scenario = 0;      // 0: the group's own; k >= 1: additional definition k
  int32_t zero_ppy = 0;      // bond values come from a zero-prepayment run
  int32_t freq = 0;          // compounding periods per year (366 DAILY); 0 none given
  double rate = 0.0;         // discount rate, percent per year
  int32_t plus_fee = 0;      // PLUS_FEE: the servicing fee is added to the discount rate
  int32_t cmp = -1;          // LT LE GT GE EQ NE: 0..5; -1 none
  double threshold = 0.0;    // compared with the pool's net rate
  double gross_override = 0.0;
  double net_override = 0.0;
  double servfee_override = 0.0;
  int32_t remterm_override = 0;
  int32_t pair_given = 0;    // the optional TRUE/FALSE before the coupon-to-coupon flag
  int32_t pair_value = 0;
  int32_t cpn_to_cpn = 0;    // coupon-to-coupon cap
  double basis = 0.0;        // BASIS
  int32_t no_sentinel = 0;   // the start value 9999 is not used
  double explicit_value = 0.0; // EXPLICIT
  int32_t last_flag = 0;     // the TRUE/FALSE flag after PAY_DIFF / PAY_TO / POCKET
  int32_t amort_fact = 0;    // AMORT_FACT given
  int32_t amort_freq = 0;    // its payments per year
  double amort_rate = 0.0;
};

// The deal's bond-value settings.
struct cmo_bond_value_fields {
  int32_t reinv_days = -1;    // bond-value reinvestment days; -1 unset
  int32_t reinv_agency = -1;  // the agency code they apply to; -1 every agency
  double reinv_rates[3] = {}; // fractions per year: periods 1-12, 13-24, 25 on
  uint8_t option_flag = 0;    // the bond-value option flag (no record sets it yet)
  std::vector<std::string> bvdef_list; // ADDL_BVINFO names; definition k is scenario k + 1
  uint8_t has_bvinfo = 0;      // a bond-value information record was read
  uint8_t has_addl_bvinfo = 0; // an additional bond-value definition was read
  double cmo_bv_pocket = 0.0;  // POCKET amount
  uint8_t cmo_bv_pay_to = 0;   // PAY_TO given
  uint8_t cmo_bv_pay_diff = 0; // PAY_DIFF given
  // The caller's bond-value switch (ocmo_use_bv_coll): bond-value collateral in use, and which
  // of the two collateral period counts of the set-up is current (0 the remaining-term one,
  // 1 the life-term one).
  uint8_t bv_coll_on = 0;
  uint8_t bv_second_count = 0;
  // Whether the period's distributions stop at the cash when the cash cannot cover the
  // collateral bond value: 0 no, else the block keyword's letter 'S', 'I' or 'A'.
  uint8_t bv_limit_mode = 0;
};

// The record of the scenario in the group `g`. Create switch 0: found in the group or else in
// its parent groups (depth first, first hit wins), NULL when none; a parent number that is not
// a group raises "can't find GROUP# %d " and, when that returns, the parent is passed over.
// Create switch set: the group's own record, appended zero-filled when it has none. A group
// number that is not a group raises the same error (NULL when it returns).
bvinfo *cm_get_group_bvip(cmo *deal, int32_t g, int32_t scenario, int32_t create);

// Releases every bond-value record of the group and clears its list.
void cm_free_group_bvinfos(cmo *deal, group *g);
