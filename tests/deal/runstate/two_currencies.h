// Test support: a deal fixture that also knows the US dollar (built in) and the euro (as a
// currency file would add it), and releases the deal's currency lists, its rate lists and the
// environment's currencies and exchange-rate table at the end.
#pragma once

#include <utility>

#include "deal/record/deal_alloc.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/forex.h"
#include "util/alloc.h"

template <class Deal> struct TwoCurrencies : Deal {
  currency_rec *usd = nullptr;
  currency_rec *eur = nullptr;
  template <class... Args>
  explicit TwoCurrencies(Args &&...args) : Deal(std::forward<Args>(args)...) {
    this->deal.accept_currency = 1;
    usd = cmo_get_currency(&this->deal, nullptr, "USD", 0, 1);
    currency_rec *head = cmo_alloc_vector<currency_rec>(&this->deal, 1);
    head->code = orvexsys_cpymalloc("EUR", &this->deal.ctx);
    eur = head;
    cmo_merge_currency_list(&this->deal, &head);
  }
  ~TwoCurrencies() {
    for (int32_t *&v : this->deal.run.cmo_vcurrencies) cmo_release(&this->deal, v);
    cm_free_forex_deal_lists(&this->deal);
    cm_free_env_currencies(&this->deal, &this->env);
  }
};
