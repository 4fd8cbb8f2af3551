// The CURR_EXCHANGE_RATE record through the dispatcher: the rate lists of the deal file, the base
// and the latest update file, the environment's pair numbers, and the refusals.
#include "parser/records/exchange_rate_record.h"

#include <gtest/gtest.h>

#include "deal/runstate/forex.h"
#include "deal/runstate/two_currencies.h"
#include "parser/records/records_fixture.h"

namespace {

// A deal with two currencies, a settlement date and the base and latest update dates, which
// between them decide where a rate is stored and how it is dated.
struct ForexDeal : TwoCurrencies<RecordDeal> {
  ForexDeal() {
    deal.hdr.deal_file_settle_date = 20240115;
    deal.clock.base_cdu_date = 20240501;
    deal.clock.latest_cdu_date = 20240701;
  }
  // Looks up a stored rate by direction and list: 1 is the deal file's, 2 the base update's, 3 the
  // latest update's. The result is null when that list has no rate in that direction.
  forex_data *rate(currency_rec *from, currency_rec *to, int32_t list) {
    return cm_forex_get_dealdata(&deal, from, to, 0, list);
  }
};

} // namespace

TEST(ExchangeRateRecord, RatesByFile) {
  ForexDeal d;
  ASSERT_EQ(d.dispatch("CURR_EXCHANGE_RATE [EUR,USD] 1.08\n"), 0) << d.msg();
  struct Step {
    int32_t cdu_date;
    const char *record;
  };
  const Step updates[] = {
      {20240501, "CURR_EXCHANGE_RATE [EUR,USD] 1.1 WEIGHT 3\n"},  // the base update file
      {20240601, "CURR_EXCHANGE_RATE [EUR,USD] 9.9\n"},           // neither: passed over
      {20240701, "CURR_EXCHANGE_RATE [USD,EUR] 0.95\n"},          // the latest update file
  };
  for (const Step &s : updates) {
    // The clock date must change before the dispatch, since comparing it with the base and latest
    // dates picks the list. 20240601 equals neither, so its 9.9 is dropped.
    d.deal.clock.cdu_date = s.cdu_date;
    ASSERT_EQ(d.dispatch(s.record, CMO_PARSE_UPDATE_FILE), 0) << s.record << d.msg();
  }
  struct Case {
    currency_rec *from, *to;
    int32_t list;
    double rate;
    int32_t weight, date;
    const char *reason;
  };
  // The deal file's rate is dated to the first of the settlement month, 20240115 giving 20240101,
  // while update rates carry their file's date. A record without WEIGHT gets weight 1.
  const Case cases[] = {
      {d.eur, d.usd, 1, 1.08, 1, 20240101, "the deal file's, dated by its settlement month"},
      {d.eur, d.usd, 2, 1.1, 3, 20240501, "the base update file's, with its weight"},
      {d.usd, d.eur, 3, 0.95, 1, 20240701, "the latest update file's"},
  };
  for (const Case &c : cases) {
    const forex_data *fd = d.rate(c.from, c.to, c.list);
    // A missing rate must stop the test here, because the next lines dereference the pointer.
    ASSERT_NE(fd, nullptr) << c.reason;
    EXPECT_DOUBLE_EQ(fd->fd_deal_rate, c.rate) << c.reason;
    EXPECT_EQ(fd->fd_deal_weight, c.weight) << c.reason;
    EXPECT_EQ(fd->fd_deal_date, c.date) << c.reason;
  }
  EXPECT_EQ(d.rate(d.usd, d.eur, 2), nullptr) << "the base file named the other direction";

  // The environment's table numbers the pairs in the order the records named them.
  EXPECT_EQ(cm_forexname_no(&d.deal, "EUR_USD"), 0);
  // The two directions of a pair are separate names with their own numbers, so USD_EUR gets 1
  // after EUR_USD got 0.
  EXPECT_EQ(cm_forexname_no(&d.deal, "USD_EUR"), 1);
  EXPECT_LT(cm_forexname_no(&d.deal, "USD_GBP"), 0) << "an unknown currency";
  EXPECT_LT(cm_forexname_no(&d.deal, "USDEUR"), 0) << "no \"_\"";
}

TEST(ExchangeRateRecord, Refusals) {
  struct Case {
    const char *records;
    const char *message;
  };
  // Within one file a pair may be given once, in either direction. The inverse is accepted only in
  // another file's list, as the latest update's [USD,EUR] shows in the test above.
  const Case cases[] = {
      {"CURR_EXCHANGE_RATE [EUR,USD] 1.08\nCURR_EXCHANGE_RATE [EUR,USD] 1.09\n",
       "CURR_EXCHANGE_RATE[EUR,USD] or its inverse is already defined."},
      {"CURR_EXCHANGE_RATE [EUR,USD] 1.08\nCURR_EXCHANGE_RATE [USD,EUR] 0.9\n",
       "CURR_EXCHANGE_RATE[USD,EUR] or its inverse is already defined."},
      {"CURR_EXCHANGE_RATE [EURO,USD] 1.08\n", "Invalid currency code"},
      {"CURR_EXCHANGE_RATE EUR,USD 1.08\n", "Expecting: \"[\""},
  };
  for (const Case &c : cases) {
    ForexDeal d;
    expect_refused(d, [&] { return d.dispatch(c.records); }, c.message, c.records);
  }
  ForexDeal unsettled;
  // Clears the date the fixture set. A deal-file rate takes its date from the settlement month, so
  // without one the record is refused.
  unsettled.deal.hdr.deal_file_settle_date = 0;
  expect_refused(unsettled,
                 [&] { return unsettled.dispatch("CURR_EXCHANGE_RATE [EUR,USD] 1.08\n"); },
                 "CURR_EXCHANGE_RATE needs the deal's SETTLEMENT DATE record before it",
                 "no settlement date");
}
