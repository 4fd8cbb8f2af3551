// The sub-records of the master pool list record: ARM entries, geographic entries and balloon
// extensions. Every list is singly linked through its first member and every entry is created
// zero-filled.
#pragma once

#include <cstdint>

// Step-up rates of an ARM entry: `n` months at which the steps take effect, n + 1 dates
// (yyyymmdd, the last 20990101), n rate increments and n + 1 spreads; the schedule owns them.
struct mpl_arm_stepup {
  int32_t n;
  int32_t *months;
  int32_t *dates;
  double *rates;
  double *spreads;
};

// One ARM stage or sub-pool. Members named by a POOLPIPE keyword hold that keyword's value.
struct mpl_arm_entry {
  mpl_arm_entry *next;
  int32_t arm_stage_month;       // months after issue at which the stage starts
  int32_t arm_first_reset_month; // month number of the first reset of a next stage
  int32_t arm_index_code;        // index code; 9000-9013 the unlisted FNMA indexes; -1 step-up
  const char *arm_index_name;    // owned only when arm_index_name_owned is 1
  int32_t arm_index_name_owned;
  char *arm_index_subname;       // owned
  int32_t GROSSUSED;             // margin, caps, floors and next coupon are gross rates
  double MARGIN;                 // 8888888.0 when not given
  double MULTIPLIER;
  int32_t RESETPER;
  double INITRESETCAP;
  double RESETCAP;
  double RESETFLR;
  double LIFECAP;
  double LIFEFLR;
  int32_t INITRESETPER;
  int32_t arm_carried_period;
  int32_t ROUNDINGMETH;
  int32_t LOOKBACK;
  double ARMORIGRATE;
  double ARMORIGSERV;
  double ARMORIGINDEX;
  int32_t PAYMRESETPER;
  double PAYMRESETCAP;
  double ARMORIGPMT;
  int32_t arm_negam_flag;
  double MAXNEGAM;
  int32_t CONVERTABLE;
  int32_t MONTHTORESET;
  int32_t MONTHTOPAYMRESET;
  int32_t INTEASER;
  double INDEXVAL;
  double arm_netcpn;
  double arm_serv;
  double arm_carried_rate;
  double NEXTWAC;
  double arm_carried_fraction;
  double arm_sub_pct;
  int32_t RECASTPER;
  int32_t INITRECASTPER;
  double ROUND_WAC_UNIT;
  uint8_t ROUND_WAC_METHOD;
  double ROUND_INDEX_UNIT;
  uint8_t ROUND_INDEX_METHOD;
  uint8_t NEGAM_LIMIT_ACTION;
  mpl_arm_stepup *arm_stepup;            // owned
  char *arm_nextstage_margin_formula;    // owned expression handle (exprp)
};

// One slice of a pool's geographic distribution; owns nothing.
struct mpl_geo_entry {
  mpl_geo_entry *next;
  int32_t GEO_TYPE;       // 0 by state, 1 by origination year
  int32_t GEO_ORIG_YEAR;
  char GEO_STATE[3];
  int32_t GEO_LOAN_COUNT;
  double GEO_CURBAL;
  double GEO_CURBAL_PCT;
  double GEO_LOAN_COUNT_PCT;
};

// One balloon extension; owns nothing.
struct mpl_balloon_ext_entry {
  mpl_balloon_ext_entry *next;
  int32_t BALLOON_EXT_MONTH;
  int32_t amort_kind; // 99 default, 0 regular, 2 none
  double BALLOON_EXT_COUP_INC;
};

// The whole-loan status of a pool read with a delinquency code; owns nothing.
struct mpl_wl_status {
  int32_t wl_present;
  int32_t wl_mos_delinq;       // months delinquent
  int32_t wl_mos_since_payoff;
  int32_t wl_loan_state;       // 1-3 delinquent by months, 4 foreclosure, 5 REO, 6-8 closed, ...
  double wl_balance;           // -1e29 when not given
};

// Marker of a margin or factor that was not given.
constexpr double kMplNotGiven = 8888888.0;

// Release a whole list and clear the reference; null references and empty lists are accepted.
// Always 0.
int32_t pool_free_armp(mpl_arm_entry **ref);
int32_t pool_free_geop(mpl_geo_entry **ref);
int32_t pool_free_balloon_extensionp(mpl_balloon_ext_entry **ref);
