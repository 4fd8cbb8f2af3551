// Exchange rates: one record per ordered currency pair in the environment's foreign-exchange
// table, filled on demand through the caller's foreign-exchange callback (which answers with
// ocmo_currency_set), the rate of a pair at a date or a collateral period, the deal's own
// rates from its deal and update files as the fallback, and the conversion of amounts and of
// group cash flows.
#pragma once

#include <cstdint>

#include "deal/runstate/currencies.h"
#include "deal/record/deal.h"

struct group;

// A second deal-file rate of a pair or of its inverse: "CURR_EXCHANGE_RATE[%s,%s] or its inverse
// is already defined.  Remove duplicate definition."
extern const char CMO_MSG_FOREX_DUPLICATE[];

struct forex_data {
  int32_t fd_seq;          // creation order in the environment
  currency_rec *fd_from;
  currency_rec *fd_to;
  int32_t fd_pending;      // 1 until rates are supplied
  int32_t fd_last;         // n: the vectors hold n + 1 entries
  int32_t *fd_dates;       // ascending; entry 0 holds 0
  double *fd_rates;        // rates[k] applies from dates[k]
  int32_t fd_deal_weight;
  double fd_deal_rate;
  int32_t fd_deal_date;    // update date of the deal rate; 0 while none is known
  int32_t fd_deal_file;    // the deal rate came from the top deal's own files
};

// A node of one of the deal's three lists of rates from its files.
struct forex_deal_node {
  forex_deal_node *next;
  forex_data *fd;
};

forex_data *cmo_forex_get_data(cmop deal, cmoenv *env, currency_rec *from, currency_rec *to,
                               int create);
// A worker's request on behalf of its environment copy: made on the shared table under the
// currency mutex, then the copy's own table refreshed.
forex_data *cm_thread_forex_get_data(cmop deal, cmoenv *copy, currency_rec *from, currency_rec *to,
                                     int create);
forex_data *cm_alloc_forex_data(cmop deal, currency_rec *from, currency_rec *to);
int32_t cm_forex_search_date(const int32_t *dates, int32_t n, int32_t date);
double cm_forex_exchange_rate(cmop deal, forex_data *fd, int32_t date, int error_flag);
double cm_forex_exchange_rate_collatper(cmop deal, forex_data *fd, int32_t collatper);
double cm_forex_exchange_rate_known(cmop deal, forex_data *fd, int error_flag);
double cm_deal_forex_exchange_rate_known(cmop deal, currency_rec *from, currency_rec *to,
                                         int32_t selector);
double cm_forex_exchange(cmop deal, double amount, currency_rec *from, currency_rec *to,
                         int32_t date);
// The currency a group's amounts are in: its own, or the deal currency when it has none or is a
// subset group whose CURRENCY is information only; a deal that named a currency without a
// DEAL_CURRENCY stops. NULL for a deal without currencies.
currency_rec *cm_group_currency(cmop deal, const group *g);
// The exchange data from group a's currency to group b's; NULL when either group is missing or
// both are in one currency (or the deal has none). Asks the caller's foreign-exchange callback for
// rates not yet known; makes no new record of the pair.
forex_data *cm_group_pair_forex(cmop deal, int32_t group_a, int32_t group_b);
double cm_group_currency_convert_frac_collatper(cmop deal, int32_t group_a, int32_t group_b,
                                                int32_t collatper);

// The deal's rate lists (1 deal file, 2 base update date, other latest): the record of the pair
// in the chosen list, created when asked; and the recording of a rate read from a file.
forex_data *cm_forex_get_dealdata(cmop deal, currency_rec *from, currency_rec *to, int create,
                                  int32_t selector);
void cm_forex_update_data(cmop deal, currency_rec *from, currency_rec *to, int32_t date,
                          double rate, int32_t weight, int32_t selector);

void cm_free_forex_data(cmop deal, forex_data **slot);
void cm_free_forex_table(cmop deal, forex_table *table, int free_records);
void cm_free_forex(cmop deal, forex_table **slot);
// Frees the deal's three rate lists.
void cm_free_forex_deal_lists(cmop deal);

// The number (creation order) of the exchange-rate record of the pair named "FROM_TO" in the
// environment's table; negative when the table has no record for that pair or the name is not
// two currency codes joined by "_".
int32_t cm_forexname_no(cmop deal, const char *name);
