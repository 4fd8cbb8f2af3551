// The public entry point through which the caller's foreign-exchange callback hands the engine
// the rates of a currency pair.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_currency.h"
#include "deal/record/deal_alloc.h"
#include "deal/errors/errdie.h"
#include "deal/runstate/forex.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

constexpr const char *kOutsideMsg =
    "OCMO_CURRENCY_SET: May be called only within forex callback function";
constexpr const char *kNoDatesMsg = "OCMO_CURRENCY_SET: Requires a non-NULL date vector";
constexpr const char *kNoRatesMsg = "OCMO_CURRENCY_SET: Requires a non-NULL exchange rate vector";
constexpr const char *kDate0Msg = "OCMO_CURRENCY_SET: Element [0] of date vector must hold 0";
constexpr const char *kNegativeMsg =
    "OCMO_CURRENCY_SET: The number of exchange rates must be non-negative";
constexpr const char *kOrderMsg = "OCMO_CURRENCY_SET: Dates must be in strictly ascending order";

// The first fault of the arguments, or NULL.
const char *check(int32_t n, const int32_t *dates, const double *rates) {
  if (!dates) return kNoDatesMsg;
  if (!rates) return kNoRatesMsg;
  if (dates[0] != 0) return kDate0Msg;
  if (n < 0) return kNegativeMsg;
  for (int32_t k = 1; k <= n; ++k)
    if (dates[k] <= dates[k - 1]) return kOrderMsg;
  return nullptr;
}

void set_rates(cmop deal, currency_rec *from, currency_rec *to, int32_t n, const int32_t *dates,
               const double *rates) {
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  if (!top->run.currency_set_expected) {
    cm_errdie(deal, 0, nullptr, kOutsideMsg, "", "");
    return;
  }
  if (const char *fault = check(n, dates, rates)) {
    cm_errdie(deal, 0, nullptr, fault, "", "");
    return;
  }
  top->run.currency_set_expected = 0;
  // The table is shared by every thread of the deal (see cmo_forex_get_data).
  cm_currency_hold hold(deal);
  cmoenv *env = deal->envp;
  if (!env->run.forex || env->run.forex->dim <= from->index || env->run.forex->dim <= to->index)
    cmo_build_forex(deal);
  forex_table *t = env->run.forex;
  forex_data *&fd = t->rows[from->index][to->index];
  if (!fd) {
    fd = cm_alloc_forex_data(deal, from, to);
    fd->fd_pending = 1;
    fd->fd_seq = t->npairs++;
  }
  cmo_release(deal, fd->fd_dates);
  cmo_release(deal, fd->fd_rates);
  fd->fd_dates = orvexsys_cpymalloc_intvect(n + 1, dates, &deal->ctx);
  fd->fd_rates = orvexsys_cpymalloc_dblvect(n + 1, rates, &deal->ctx);
  fd->fd_last = n;
  fd->fd_pending = 0;
}

} // namespace

int32_t ocmo_currency_set(OCMO *handle, currencyp from, currencyp to, int32_t n,
                          const int32_t *dates, const double *rates) {
  const int rc = ocmo_entry(handle, "OCMO_CURRENCY_SET",
                            [&] { set_rates(handle->ocmo_cmop, from, to, n, dates, rates); });
  return rc == 0 ? 0 : -1;
}
