// The state of one call of the block keyword parser, shared by the keyword families: the block
// and its tranche, what earlier keywords of the call gave, and the names of the block for
// messages. Internal to the tranche declarations.
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

struct blk_keys_call {
  cmop deal;
  blkp b;
  trp t;                              // the owning tranche or NULL
  bool reset_given = false;           // FLOAT RESET was read
  bool cpncap_daycount_given = false; // COUPONCAP named a day-count method
  bool include_in_credsupp = false;   // INCLUDE_IN_CREDSUPP was read
  char *bdcenter = nullptr;           // BUSINESS_CENTER name (a temporary buffer)
  char *keyword_start = nullptr;      // where the current keyword begins

  const char *dealname() const { return deal->deal_name.c_str(); }
  std::string blockname() const;
  const char *trname() const; // the tranche's name, or NULL
  bool ordinary() const;      // not pseudo, its tranche ordinary or EXCHANGE
};

// The clock and pay-date keywords and their completion steps.
void blk_clock_keyword(blk_keys_call &c, int32_t code);
void blk_delayed_busday_check(blk_keys_call &c);
void blk_var_freq_check(blk_keys_call &c);
void blk_attach_holiday_centres(blk_keys_call &c);
void blk_max_float_delay(blk_keys_call &c);

// ORIGBAL_REDUCED_TO and ORIGBAL_CHANGED_TO (codes 55, 56): the block's schedule of reduced
// or changed original balances.
void cm_pars_block_origbal_reduced_to(blk_keys_call &c, int32_t blk_key);

// The balance, notional and flag keywords and their completion steps.
void blk_balance_keyword(blk_keys_call &c, int32_t code);
void blk_intbal_delay_check(blk_keys_call &c);
void blk_credit_support_bits(blk_keys_call &c);
void blk_supplemental_check(blk_keys_call &c);

// The coupon keywords and their completion steps.
void blk_coupon_keyword(blk_keys_call &c, int32_t code);
void blk_cpncap_daycount_completion(blk_keys_call &c);
void blk_cpncap_busday_check(blk_keys_call &c);
void blk_multiplier_default(stagep s);
