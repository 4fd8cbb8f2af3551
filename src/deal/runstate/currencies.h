// Currencies and the foreign-exchange table of a deal environment. Every currency a deal or
// the caller names is held once, in the environment's list, read from the currency reference
// files (the first is "CURRENCY" with the extension "IDL" in the deal-file directory) or, for
// the US dollar, from a built-in table. A record's position in the list is its currency index,
// the row and column of the square foreign-exchange table, which grows with the list.
#pragma once

#include <cstdint>

#include "api/ocmo_currency.h"
#include "datapipe/datapipe.h"
#include "deal/record/deal.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

// Holds the currency mutex for a scope, the global lock taken first. An error raised while the
// mutex is held calls the caller's error callback under the global lock, and a foreign-exchange
// callback, which runs under the global lock, sets its rates under the mutex: taking the two in
// one order everywhere keeps the threads of a deal from waiting on each other for ever.
struct cm_currency_hold {
  explicit cm_currency_hold(cmop deal) : global(deal), mutex(deal, CMOTH_MUTEX_CURRENCY) {}
  cmoth_global_lock_hold global;
  cmoth_resource_guard mutex;
};

struct currency_rec {
  currency_rec *next;
  char *name;            // CURR_NAME
  char *code;            // CURR_CODE: the key of every look-up (exact)
  int32_t number;        // CURR_NUM
  char *symb_local;      // CURR_SYMB_LOCAL
  char *symb_intl;       // CURR_SYMB_INTL
  int8_t symb_precedes;  // CURR_SYMB_PRECEDES
  int32_t index;         // position in the environment's list
};

// A currency file descriptor.
struct currfile {
  currfile *next;
  char *fname;
  dpp dp;                // NULL while closed
  int32_t f_code, f_num, f_name, f_symb_local, f_symb_intl; // field numbers; < 0 absent
  int32_t reserved[2];
  int32_t f_symb_precedes;
};

struct forex_data;
struct forex_table {
  int32_t dim;           // the currency count when the table was last built
  int32_t npairs;        // exchange-rate records created so far
  forex_data ***rows;    // [from][to]
};

currency_rec *cmo_get_currency(cmop deal, cmoenv *env, const char *code, int search_files,
                               int builtin);
// A worker's request for a currency its environment copy does not count yet: made on the shared
// environment under the currency mutex, then the copy's currency list refreshed.
currency_rec *cm_thread_get_currency(cmop deal, cmoenv *copy, const char *code, int search_files,
                                     int builtin);
currency_rec *cm_currencyno_p(cmop deal, int32_t index, int error_flag);
void cmo_merge_currency_list(cmop deal, currency_rec **head);
currency_rec *cm_currdata_search(cmop deal, currfile *file, const char *code, int keep_open);
currency_rec *cm_create_currency_from_dp(cmop deal, currfile *file, dpp dp);
int cm_qwiksort_currencyp(void *context, const void *a, const void *b);
forex_table *cmo_build_forex(cmop deal);
// Sets up the environment's currency file descriptors once: the deal-file directory's
// "CURRENCY.IDL", then each of the caller's additional currency files
// (altu_addl_currency_files, a NULL-terminated list of names), in list order.
void cm_init_currdata(cmop deal);
// Closes the currency files left open.
void cm_close_currdata(cmop deal);

void cm_free_currencyp(cmop deal, currency_rec **slot);
// Frees the environment's currency list, file descriptors and foreign-exchange table.
void cm_free_env_currencies(cmop deal, cmoenv *env);
