// Currencies and exchange rates: loading and merging currency records, the growing exchange
// table, rates from the caller's callback through ocmo_currency_set, date search, the deal's
// own rates and conversions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "api/ocmo_currency.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/currency_file.h"
#include "deal/runstate/forex.h"
#include "deal/items/group_record.h"
#include "deal/runstate/run_fixture.h"
#include "deal/threads/worker_threads.h"

namespace {

// Exercises currency records and exchange rates on a deal opened over a small currency file
// written for the test. The tests fetch records through get(), which adds them to the list in
// env()->run.currencies, and rates through cmo_forex_get_data; the exchange table in
// env()->run.forex is indexed by the two records' index fields. An index follows the order in
// which codes are first asked for, so the order of get() calls matters. Rates come from the
// Forecast callback, which answers through ocmo_currency_set, or from the deal's own updates.
struct Currencies : RunFixture {
  std::string dir;
  int32_t threads = 0; // thread count of the deal's settings
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    // Tests of one process share the name, so TearDown has to clear it.
    dir = "/tmp/ocmo_curr_" + std::to_string(::getpid()); // lower case: names are folded
    ::mkdir(dir.c_str(), 0700);
    write_currency_file(dir + "/currency.idl", "EUR,Euro,978\nGBP,Pound,826\nJPY,Yen,392\n");
    // The directory is named twice, so the same file can be met twice in one search. The READ ALL
    // test still expects four records, one for each code.
    const std::string dirs = dir + " " + dir;
    // Must be stored before d.setup, which receives the settings. ThreadedCurrencies changes
    // threads before it calls this SetUp.
    settings.ocmomisc_alteruse.altu_v_max_threads[0] = threads;
    ASSERT_EQ(d.setup(&settings, dirs.c_str()), 0) << d.msg();
    deal = d.deal;
    // A threaded deal keeps the control block's allocator hook (the tracking hook is not made
    // for several threads).
    if (!threads) deal->ctx.hooks = &hooks;
  }
  void TearDown() override {
    // The file goes first: std::remove takes a directory only when it is empty.
    std::remove((dir + "/currency.idl").c_str());
    std::remove(dir.c_str());
  }
  // The request runs inside d.run, so a raised error fails the test here, and a null result
  // without a failure means "not found". files and builtin switch the two sources separately:
  // get("USD", 0, 1) uses the built-in records alone.
  currency_rec *get(const char *code, int files = 1, int builtin = 1) {
    currency_rec *c = nullptr;
    EXPECT_EQ(d.run([&] { c = cmo_get_currency(deal, nullptr, code, files, builtin); }), 0) << d.msg();
    return c;
  }
  cmoenv *env() { return deal->envp; }
};

TEST_F(Currencies, TopAndChildDealsGetTheirFirstCurrency) {
  EXPECT_EQ(get("GET FIRST"), nullptr) << "nothing is loaded";
  currency_rec *eur = get("EUR");
  ASSERT_NE(eur, nullptr);
  EXPECT_EQ(eur->index, 0) << "a top deal's first request comes first";
  EXPECT_EQ(eur->number, 978);
  EXPECT_STREQ(eur->name, "Euro");
  EXPECT_EQ(get("CHF"), nullptr) << "in no file and not built in";
  // EUR already holds index 0 by now, and the request to put the dollar first ends in an internal
  // error.
  EXPECT_NE(d.run([&] { cmo_get_currency(deal, nullptr, "SET_FIRST_TO_USD", 0, 1); }), 0);
  EXPECT_NE(d.msg().find("Internal error: cmo_get_currency"), std::string::npos);
}

TEST_F(Currencies, ChildDealStartsWithTheDollar) {
  OpenedDeal top;
  ASSERT_EQ(top.setup(&settings), 0);
  // A parent makes this a child deal. Its first request then puts USD at index 0 ahead of the code
  // asked for, so EUR gets 1 where a top deal gives it 0.
  deal->parent = top.deal;
  currency_rec *eur = get("EUR");
  ASSERT_NE(eur, nullptr);
  EXPECT_EQ(eur->index, 1);
  EXPECT_STREQ(env()->run.currencies->code, "USD");
  EXPECT_STREQ(env()->run.currencies->symb_intl, "US$");
  // top is destroyed at the end of this body while the fixture's deal lives on, so the link is cut
  // first.
  deal->parent = nullptr;
}

TEST_F(Currencies, MergeAppendsNewCodesInOrderAndGrowsTheTable) {
  get("USD", 0, 1);
  get("EUR");
  ASSERT_EQ(d.run([&] { cmo_build_forex(deal); }), 0);
  // The table is built while only USD (0) and EUR (1) are listed. The marker planted at [0][1]
  // must survive the growth to four, when READ ALL adds GBP as 2 and JPY as 3 without adding EUR
  // again.
  forex_data *marker = cm_alloc_forex_data(deal, env()->run.currencies, env()->run.currencies->next);
  env()->run.forex->rows[0][1] = marker;
  get("READ ALL");
  EXPECT_EQ(env()->run.n_currencies, 4);
  std::vector<std::string> codes;
  for (currency_rec *c = env()->run.currencies; c; c = c->next) codes.push_back(c->code);
  EXPECT_EQ(codes, (std::vector<std::string>{"USD", "EUR", "GBP", "JPY"}));
  EXPECT_EQ(env()->run.forex->dim, 4);
  EXPECT_EQ(env()->run.forex->rows[0][1], marker) << "old entries keep their place";
  EXPECT_EQ(env()->run.forex->rows[3][3], nullptr);
  EXPECT_EQ(cm_currencyno_p(deal, 3, 0)->code, std::string("JPY"));
  EXPECT_EQ(cm_currencyno_p(deal, -1, 0), nullptr);
}

// The caller's callback answers with the rates of the pair asked for.
struct Forecast {
  // The callback is a plain function pointer and carries no state, so its switches are static.
  // They outlive a test: whoever changes them must put them back or reset them before use.
  static inline int calls = 0;
  static inline bool answer = true;
  static void fcn(OCMO *h, currencyp from, currencyp to) {
    ++calls;
    if (!answer) return;
    const int32_t dates[] = {0, 20240101, 20250101};
    const double rates[] = {1.1, 1.2, 1.3};
    // The count passed is the index of the last entry, not the length: 2 for three dates. Entry 0
    // has date 0 and gives the rate for days before the first real date.
    ocmo_currency_set(h, from, to, 2, dates, rates);
  }
};

TEST_F(Currencies, RatesFromTheCallbackAndTheirDates) {
  currency_rec *usd = get("USD", 0, 1);
  currency_rec *eur = get("EUR");
  // A currency against itself has no record; the conversion from usd to usd below leaves 100.0 as
  // it is.
  EXPECT_EQ(cmo_forex_get_data(deal, nullptr, usd, usd, 1), nullptr);
  EXPECT_NE(d.run([&] { cmo_forex_get_data(deal, nullptr, usd, eur, 0); }), 0);
  EXPECT_NE(d.msg().find("but no forex function is registered"), std::string::npos) << d.msg();
  deal->run.ocmo_forex_fcn = Forecast::fcn;
  forex_data *fd = nullptr;
  ASSERT_EQ(d.run([&] { fd = cmo_forex_get_data(deal, nullptr, usd, eur, 0); }), 0) << d.msg();
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(fd->fd_pending, 0);
  struct Case {
    int32_t date;
    double rate;
  } cases[] = {{20231231, 1.1}, {20240101, 1.2}, {20240615, 1.2}, {20250101, 1.3}, {20300101, 1.3}};
  // The rate is that of the last entry dated on or before the day: 20231231 falls to entry 0
  // (1.1), 20240615 to entry 1 (1.2), and 20300101 stays on the last (1.3).
  for (const Case &c : cases) EXPECT_EQ(cm_forex_exchange_rate(deal, fd, c.date, 1), c.rate) << c.date;
  EXPECT_DOUBLE_EQ(cm_forex_exchange(deal, 100.0, usd, eur, 20240615), 120.0);
  EXPECT_EQ(cm_forex_exchange(deal, 100.0, usd, usd, 20240615), 100.0);
  const int32_t single[] = {0};
  // The second argument is again the last index. A day before the first entry gives -1; in the
  // four-entry vector 12 lies between 10 and 20, which gives index 2.
  EXPECT_EQ(cm_forex_search_date(single, 0, 5), 0);
  EXPECT_EQ(cm_forex_search_date(single, 0, -1), -1);
  const int32_t four[] = {0, 5, 10, 20};
  EXPECT_EQ(cm_forex_search_date(four, 3, 12), 2);

  Forecast::answer = false;
  currency_rec *gbp = get("GBP");
  EXPECT_NE(d.run([&] { cmo_forex_get_data(deal, nullptr, usd, gbp, 0); }), 0);
  EXPECT_NE(d.msg().find("You must call ocmo_currency_set()"), std::string::npos) << d.msg();
  forex_data *pending = nullptr;
  // The last argument decides what a record without rates means: with 0 it was an error above,
  // with 1 the record comes back still marked pending.
  ASSERT_EQ(d.run([&] { pending = cmo_forex_get_data(deal, nullptr, gbp, usd, 1); }), 0) << d.msg();
  EXPECT_EQ(pending->fd_pending, 1) << "an existing pending record is no error";
  Forecast::answer = true;
  deal->run.ocmo_forex_fcn = nullptr;

  const int32_t dates[] = {0};
  const double rates[] = {1.0};
  // The arguments are valid (one entry, date 0), so the refusal comes only from being outside a
  // callback.
  EXPECT_NE(ocmo_currency_set(&d.handle, usd, eur, 0, dates, rates), 0);
  EXPECT_NE(d.msg().find("May be called only within forex callback function"), std::string::npos);
}

TEST_F(Currencies, CurrencySetChecksItsArguments) {
  currency_rec *usd = get("USD", 0, 1);
  currency_rec *eur = get("EUR");
  const int32_t bad0[] = {1, 2}, unordered[] = {0, 5, 5};
  const double rates[] = {1, 2, 3};
  // Each row passes the checks that come before the one it is meant for. The last has dates 0, 5,
  // 5, where the repeated 5 breaks the strict order.
  struct Case {
    int32_t n;
    const int32_t *dates;
    const double *rates;
    const char *msg;
  } cases[] = {
      {1, nullptr, rates, "Requires a non-NULL date vector"},
      {1, bad0, nullptr, "Requires a non-NULL exchange rate vector"},
      {1, bad0, rates, "Element [0] of date vector must hold 0"},
      {-1, unordered, rates, "must be non-negative"},
      {2, unordered, rates, "strictly ascending order"},
  };
  for (const Case &c : cases) {
    // Stands in for being inside the callback; without it the call is refused before its arguments
    // are looked at. It is set for each row so that none relies on what the previous call left.
    deal->run.currency_set_expected = 1;
    EXPECT_NE(ocmo_currency_set(&d.handle, usd, eur, c.n, c.dates, c.rates), 0);
    EXPECT_NE(d.msg().find(c.msg), std::string::npos) << d.msg();
  }
  deal->run.currency_set_expected = 0;
}

TEST_F(Currencies, DealRatesAndGroupFactors) {
  currency_rec *usd = get("USD", 0, 1);
  currency_rec *eur = get("EUR");
  // The rate is stored from eur to usd and asked for the other way round, so the answer is the
  // inverse, 1 / 1.25 = 0.8. It is stored under 4; asking under 1 finds nothing, which is reported
  // as 0.0.
  cm_forex_update_data(deal, eur, usd, 20240101, 1.25, 1, 4);
  EXPECT_DOUBLE_EQ(cm_deal_forex_exchange_rate_known(deal, usd, eur, 4), 0.8);
  EXPECT_EQ(cm_deal_forex_exchange_rate_known(deal, usd, eur, 1), 0.0);
  ASSERT_EQ(d.run([&] { cmo_build_forex(deal); }), 0);
  // A reference into the table, so the assignment below plants the record where cmo_forex_get_data
  // looks. The table must be built first.
  forex_data *&slot = env()->run.forex->rows[usd->index][eur->index];
  slot = cm_alloc_forex_data(deal, usd, eur);
  slot->fd_pending = 1;
  forex_data *fd = nullptr;
  ASSERT_EQ(d.run([&] { fd = cmo_forex_get_data(deal, nullptr, usd, eur, 0); }), 0);
  EXPECT_EQ(fd->fd_pending, 0) << "no callback: known, its rate the deal rate";
  EXPECT_NE(d.run([&] { cm_forex_exchange_rate(deal, fd, 20240101, 1); }), 0);
  EXPECT_NE(d.msg().find("conversion rates not provided in CDI/CDU"), std::string::npos);

  group a{}, b{};
  group *table[2] = {&a, &b};
  deal->v_groups = table;
  deal->top_groupno = deal->max_groupno = 1;
  EXPECT_EQ(cm_group_currency_convert_frac_collatper(deal, 0, 1, 3), 1.0) << "no currencies";
  // The table and its groups are locals, so the deal must let go of them before they go out of
  // scope; -1 is the highest group number of an empty table.
  deal->v_groups = nullptr;
  deal->top_groupno = deal->max_groupno = -1;
}

// The same files on a deal with four threads. The currency list and the exchange table belong to
// the deal's shared environment; workers reach them through their environment copies.
struct ThreadedCurrencies : Currencies {
  void SetUp() override {
    threads = 4;
    Currencies::SetUp();
  }
};

// Four workers ask at once for the same new currencies, each in its own order, and for the rates
// of the same pair: every currency is added once (one record, one index) and the caller's
// callback is asked once for the pair, whose rates every worker then shares.
TEST_F(ThreadedCurrencies, WorkersAddEachCurrencyOnceAndShareTheRates) {
  constexpr int kWorkers = 4;
  const char *const codes[kWorkers] = {"EUR", "GBP", "JPY", "USD"};
  currency_rec *seen[kWorkers][kWorkers] = {};
  forex_data *rates[kWorkers] = {};
  double rate[kWorkers] = {};
  deal->run.ocmo_forex_fcn = Forecast::fcn;
  Forecast::calls = 0;
  run_on_workers(deal, kWorkers, [&](int w) {
    for (int k = 0; k < kWorkers; ++k) {
      // Each worker starts at a different code: worker 0 asks EUR, GBP, JPY, USD and worker 1 GBP,
      // JPY, USD, EUR. Each writes only its own row of seen, so the arrays need no lock.
      const int c = (k + w) % kWorkers;
      seen[w][c] = cmo_get_currency(deal, nullptr, codes[c], 1, 1);
    }
    rates[w] = cmo_forex_get_data(deal, nullptr, seen[w][3], seen[w][0], 0);
    // A failed request is left for the checks after the run to report, instead of reading through
    // a null pointer here.
    if (rates[w]) rate[w] = cm_forex_exchange_rate(deal, rates[w], 20240615, 1);
  });
  deal->run.ocmo_forex_fcn = nullptr;
  EXPECT_EQ(env()->run.n_currencies, kWorkers);
  // Which currency gets which index depends on timing, so only the set is checked: four different
  // values within 0 to 3.
  bool index_taken[kWorkers] = {};
  for (int c = 0; c < kWorkers; ++c) {
    ASSERT_NE(seen[0][c], nullptr) << codes[c];
    EXPECT_STREQ(seen[0][c]->code, codes[c]);
    for (int w = 1; w < kWorkers; ++w) EXPECT_EQ(seen[w][c], seen[0][c]) << codes[c] << " " << w;
    ASSERT_GE(seen[0][c]->index, 0);
    ASSERT_LT(seen[0][c]->index, kWorkers);
    EXPECT_FALSE(index_taken[seen[0][c]->index]) << "one index per currency";
    index_taken[seen[0][c]->index] = true;
  }
  EXPECT_EQ(Forecast::calls, 1) << "the pair's rates are asked for once";
  for (int w = 0; w < kWorkers; ++w) {
    ASSERT_NE(rates[w], nullptr) << w;
    EXPECT_EQ(rates[w], rates[0]) << w;
    EXPECT_EQ(rate[w], 1.2) << w;
  }
}

} // namespace
