// Exchange-rate records, their filling through the caller's callback, rates by date and
// collateral period, the deal's own rates and the conversions.
#include "deal/runstate/forex.h"

#include <cstring>
#include <optional>
#include <string>

#include "deal/record/deal_alloc.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"
#include "deal/errors/user_callback.h"
#include "deal/threads/shared_env.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "util/calendar.h"

const char CMO_MSG_FOREX_DUPLICATE[] =
    "CURR_EXCHANGE_RATE[%s,%s] or its inverse is already defined.  Remove duplicate definition.";

namespace {


constexpr const char *kNoFcnFmt =
    "CM_FOREX_GET_DATA: Deal requires foreign exchange conversion between %.100s and %.100s, but "
    "no forex function is registered";
constexpr const char *kNoSetMsg =
    "CM_FOREX_GET_DATA: You must call ocmo_currency_set() within your exchange rate forecasting "
    "function";
constexpr const char *kEarlyFmt =
    "CM_FOREX_EXCHANGE_RATE: asof date %ld earlier than any date for which conversion rates are "
    "provided";
constexpr const char *kNoRatesMsg = "CM_FOREX_EXCHANGE_RATE: conversion rates not provided in CDI/CDU";

cmop top_of(cmop deal) { return cm_thread_get_matriarch_cmop(deal); }

forex_data *&entry(forex_table *t, const currency_rec *from, const currency_rec *to) {
  return t->rows[from->index][to->index];
}

bool in_table(const forex_table *t, const currency_rec *from, const currency_rec *to) {
  return t && t->dim > from->index && t->dim > to->index;
}

void drop_vectors(cmop deal, forex_data *fd) {
  cmo_release(deal, fd->fd_dates);
  cmo_release(deal, fd->fd_rates);
}

// True while the shared table has no rates for the pair.
bool still_pending(cmop deal, currency_rec *from, currency_rec *to) {
  cm_currency_hold hold(deal);
  forex_table *t = deal->envp->run.forex;
  const forex_data *fd = in_table(t, from, to) ? entry(t, from, to) : nullptr;
  return !fd || fd->fd_pending;
}

// Calls the caller's callback for the pair as a user callback; the callback answers through
// ocmo_currency_set, which must be called. Threads that asked for the same pair at once wait for
// the global lock of the bracket in turn: a thread finding the rates there already asks no
// more, so that rates another thread reads are never replaced. The expectation that
// ocmo_currency_set is called is a flag of the top deal, set and read only inside the bracket.
void ask_callback(cmop deal, currency_rec *from, currency_rec *to, bool had_entry) {
  const cmop top = top_of(deal);
  bool not_set = false;
  cm_call_user_callback(deal, [&] {
    if (!still_pending(deal, from, to)) return;
    top->run.currency_set_expected = 1;
    top->run.ocmo_forex_fcn(deal->ocmop, from, to);
    not_set = top->run.currency_set_expected != 0;
    top->run.currency_set_expected = 0;
  });
  if (not_set && !had_entry) cm_graded_errdief(deal, CMO_ERRCHK_FATAL, "%s", kNoSetMsg);
}

forex_deal_node *&deal_list(cmop deal, int32_t selector) {
  const int32_t i = selector == 1 ? 0 : selector == 2 ? 1 : 2;
  return deal->run.forex_deal_lists[i];
}

} // namespace

forex_data *cm_alloc_forex_data(cmop deal, currency_rec *from, currency_rec *to) {
  auto *fd = cmo_alloc_record<forex_data>(deal);
  fd->fd_from = from;
  fd->fd_to = to;
  return fd;
}

namespace {

// What the locked part of a look-up left to do outside the lock.
struct forex_lookup {
  forex_data *known = nullptr; // the pair's record when its rates are known: nothing left to do
  bool had_entry = false;      // the shared table had a record before the look-up
  bool has_record = false;     // it has one now
  bool pending = false;        // without rates yet: the callback is to be asked
  bool duplicate = false;      // a deal file defines the pair a second time
};

// The look-up on the shared table, grown and the record created when asked. The caller holds the
// currency mutex.
forex_lookup look_up(cmop deal, cmoenv *env, currency_rec *from, currency_rec *to, int create) {
  const cmop top = top_of(deal);
  forex_lookup r;
  if (forex_table *t = env->run.forex; in_table(t, from, to)) {
    forex_data *fd = entry(t, from, to);
    if (fd && !top->run.ocmo_forex_fcn && fd->fd_pending) {
      drop_vectors(deal, fd);
      fd->fd_pending = 0;
    }
    if (fd && !fd->fd_pending) {
      r.known = fd;
      return r;
    }
  }
  if (!env->run.forex || !in_table(env->run.forex, from, to)) cmo_build_forex(deal);
  forex_table *t = env->run.forex;
  forex_data *&slot = entry(t, from, to);
  r.had_entry = slot != nullptr;
  if (create) {
    if (!slot) {
      slot = cm_alloc_forex_data(deal, from, to);
      slot->fd_pending = 1;
      slot->fd_seq = t->npairs++;
    } else {
      r.duplicate = !deal->parent && deal->rec_file_kind == CMO_PARSE_DEAL_FILE;
    }
  }
  r.has_record = slot != nullptr;
  r.pending = !slot || slot->fd_pending;
  return r;
}

} // namespace

// The tables are shared by every thread of the deal: they are read and changed under the
// currency mutex while threads run. The caller's callback is asked outside it, since its
// ocmo_currency_set changes the table under the same mutex.
forex_data *cmo_forex_get_data(cmop deal, cmoenv *env, currency_rec *from, currency_rec *to,
                               int create) {
  if (from == to) return nullptr;
  if (!env) env = cm_thread_get_cmoenvp(deal);
  if (cm_thread_is_env_copy(deal, env))
    return cm_thread_forex_get_data(deal, env, from, to, create);
  forex_lookup r;
  {
    cm_currency_hold hold(deal);
    r = look_up(deal, env, from, to, create);
  }
  if (r.known) return r.known;
  if (r.duplicate) cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_FOREX_DUPLICATE, from->code, to->code);
  if (r.pending) {
    const bool has_fcn = top_of(deal)->run.ocmo_forex_fcn != nullptr;
    if (!has_fcn && !r.has_record)
      cm_graded_errdief(deal, CMO_ERRCHK_FATAL, kNoFcnFmt, from->code, to->code);
    if (has_fcn) ask_callback(deal, from, to, r.had_entry || r.has_record);
  }
  cm_currency_hold hold(deal);
  forex_table *t = env->run.forex;
  return in_table(t, from, to) ? entry(t, from, to) : nullptr;
}

// The request runs on the shared table with the currency mutex held throughout (the caller's
// callback, which sets its rates on this thread, takes it again as a no-op); the copy's own
// table is refreshed before the mutex is freed.
forex_data *cm_thread_forex_get_data(cmop deal, cmoenv *copy, currency_rec *from, currency_rec *to,
                                     int create) {
  cmoth_global_lock_hold global(deal);
  return cm_thread_guarded(deal, copy, CMOTH_MUTEX_CURRENCY, CMOTH_PART_FOREX,
                           [&](cmoenv *shared) {
                             return cmo_forex_get_data(deal, shared, from, to, create);
                           });
}

// Halving search keeping dates[high] > date; when the interval cannot shrink any more (mid is
// the low end) the date lies before the first date.
int32_t cm_forex_search_date(const int32_t *dates, int32_t n, int32_t date) {
  if (date >= dates[n]) return n;
  int32_t low = 0, high = n;
  for (;;) {
    const int32_t mid = (low + high) / 2;
    if (dates[mid] <= date && dates[mid + 1] > date) return mid;
    if (mid == low) return -1;
    if (dates[mid] <= date)
      low = mid;
    else
      high = mid;
  }
}

double cm_forex_exchange_rate(cmop deal, forex_data *fd, int32_t date, int error_flag) {
  if (!fd->fd_rates) return cm_forex_exchange_rate_known(deal, fd, error_flag);
  const int32_t k = cm_forex_search_date(fd->fd_dates, fd->fd_last, date);
  if (k >= 0) return fd->fd_rates[k];
  if (error_flag) cm_graded_errdief(deal, 1, kEarlyFmt, static_cast<long>(date));
  return fd->fd_rates[0];
}

double cm_forex_exchange_rate_collatper(cmop deal, forex_data *fd, int32_t collatper) {
  const int32_t date = addmo_yyyymmdd(deal->clock.coll_per1_paydate, collatper - 1);
  return cm_forex_exchange_rate(deal, fd, date, 1);
}

double cm_forex_exchange_rate_known(cmop deal, forex_data *fd, int error_flag) {
  const uint8_t kind = deal->rec_file_kind;
  if (kind != CMO_PARSE_INTERFACE_EXPR && (!deal->rec_fname || kind == CMO_PARSED) &&
      fd->fd_deal_date >= 1)
    return fd->fd_deal_rate;
  if (kind == CMO_PARSE_INTERFACE_EXPR || (deal->rec_fname && kind != CMO_PARSED)) {
    const double r = cm_deal_forex_exchange_rate_known(deal, fd->fd_from, fd->fd_to, 4);
    if (r > 0.0) return r;
  }
  if (error_flag) {
    cmo_error_checking_scope scope(deal); // reported as the checks report, whatever the level
    cm_errdief(deal, 0, "%s", kNoRatesMsg);
  }
  return 0.0;
}

double cm_deal_forex_exchange_rate_known(cmop deal, currency_rec *from, currency_rec *to,
                                         int32_t selector) {
  if (forex_data *fd = cm_forex_get_dealdata(deal, from, to, 0, selector))
    if (fd->fd_deal_date > 0) return fd->fd_deal_rate;
  if (forex_data *fd = cm_forex_get_dealdata(deal, to, from, 0, selector))
    if (fd->fd_deal_date > 0) return 1.0 / fd->fd_deal_rate;
  return 0.0;
}

double cm_forex_exchange(cmop deal, double amount, currency_rec *from, currency_rec *to,
                         int32_t date) {
  forex_data *fd = cmo_forex_get_data(deal, nullptr, from, to, 0);
  if (!fd) return amount;
  return amount * cm_forex_exchange_rate(deal, fd, date, 1);
}

currency_rec *cm_group_currency(cmop deal, const group *g) {
  currency_rec *own = g->run.gp_currency;
  if (own && !(deal->run.subset_currency_info_only && g->gp_formula)) return own;
  if (deal->run.deal_currency) return deal->run.deal_currency;
  if (deal->run.first_currency) cm_deal_currency_errdie(deal);
  return nullptr;
}

forex_data *cm_group_pair_forex(cmop deal, int32_t group_a, int32_t group_b) {
  group *a = cm_resolve_groupno(deal, group_a);
  group *b = cm_resolve_groupno(deal, group_b);
  if (!a || !b) return nullptr;
  currency_rec *ca = cm_group_currency(deal, a);
  currency_rec *cb = cm_group_currency(deal, b);
  if (ca == cb || !ca || !cb) return nullptr;
  return cmo_forex_get_data(deal, nullptr, ca, cb, 0);
}

double cm_group_currency_convert_frac_collatper(cmop deal, int32_t group_a, int32_t group_b,
                                                int32_t collatper) {
  forex_data *fd = cm_group_pair_forex(deal, group_a, group_b);
  if (!fd) return 1.0;
  return collatper >= 0 ? cm_forex_exchange_rate_collatper(deal, fd, collatper)
                        : cm_forex_exchange_rate_known(deal, fd, 1);
}

forex_data *cm_forex_get_dealdata(cmop deal, currency_rec *from, currency_rec *to, int create,
                                  int32_t selector) {
  forex_deal_node *&head = deal_list(deal, selector);
  for (forex_deal_node *n = head; n; n = n->next)
    if (n->fd->fd_from == from && n->fd->fd_to == to) return n->fd;
  if (!create) return nullptr;
  auto *n = cmo_alloc_record<forex_deal_node>(deal);
  n->fd = cm_alloc_forex_data(deal, from, to);
  n->next = head;
  head = n;
  return n->fd;
}

void cm_forex_update_data(cmop deal, currency_rec *from, currency_rec *to, int32_t date,
                          double rate, int32_t weight, int32_t selector) {
  forex_data *fd = cm_forex_get_dealdata(deal, from, to, 1, selector);
  fd->fd_deal_rate = rate;
  fd->fd_deal_weight = weight;
  fd->fd_deal_date = date;
  fd->fd_deal_file = !deal->parent && deal->rec_file_kind == CMO_PARSE_DEAL_FILE;
}

void cm_free_forex_data(cmop deal, forex_data **slot) {
  if (!slot || !*slot) return;
  drop_vectors(deal, *slot);
  cmo_release(deal, *slot);
}

void cm_free_forex_table(cmop deal, forex_table *table, int free_records) {
  if (!table || !table->rows) return;
  for (int32_t i = 0; i < table->dim; ++i) {
    if (free_records && table->rows[i])
      for (int32_t j = 0; j < table->dim; ++j) cm_free_forex_data(deal, &table->rows[i][j]);
    cmo_release(deal, table->rows[i]);
  }
  cmo_release(deal, table->rows);
}

void cm_free_forex(cmop deal, forex_table **slot) {
  if (!slot || !*slot) return;
  cm_free_forex_table(deal, *slot, 1);
  cmo_release(deal, *slot);
}

void cm_free_forex_deal_lists(cmop deal) {
  for (forex_deal_node *&head : deal->run.forex_deal_lists)
    while (forex_deal_node *n = head) {
      head = n->next;
      cm_free_forex_data(deal, &n->fd);
      cmo_release(deal, n);
    }
}

namespace {

// The environment's currency of that code (exact), or NULL; nothing is created.
currency_rec *known_currency(const cmoenv *env, const std::string &code) {
  // A copy counts its records and does not read the last one's link: the shared list may be
  // growing behind it.
  const int32_t n = env->run.n_currencies;
  for (currency_rec *c = !env->reduced || n ? env->run.currencies : nullptr; c;
       c = !env->reduced || c->index + 1 < n ? c->next : nullptr)
    if (c->code && code == c->code) return c;
  return nullptr;
}

} // namespace

int32_t cm_forexname_no(cmop deal, const char *name) {
  const char *sep = name ? std::strchr(name, '_') : nullptr;
  if (!sep) return -1;
  // A worker reads its own copy, which only it changes; the shared environment is read under the
  // currency mutex.
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  std::optional<cm_currency_hold> hold;
  if (!env->reduced) hold.emplace(deal);
  currency_rec *from = known_currency(env, std::string(name, static_cast<size_t>(sep - name)));
  currency_rec *to = known_currency(env, sep + 1);
  forex_table *t = env->run.forex;
  if (!from || !to || !in_table(t, from, to)) return -1;
  const forex_data *fd = entry(t, from, to);
  return fd ? fd->fd_seq : -1;
}
