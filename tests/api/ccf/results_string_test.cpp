// The per-tranche results string of ocmo_spstr: the text written after the statistics of a
// tranche checked item by item and record by record, read back into another deal, the
// settlement-date variant, and the refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analytics/stats/statsparam_fill.h"
#include "api/ccf/results_string.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_ccf.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"

namespace {

// The e2e pass-through (one tranche "A", update month 2024-01) run at 6 CPR; with `stats`, the
// statistics parameter record of tranche A filled by ocmo_stats.
struct SpstrDeal : OpenedDeal {
  explicit SpstrDeal(bool stats = true) : OpenedDeal("PASSTHRU", std::string(OCMO_TEST_DATA) + "/e2e") {
    double speeds[2] = {0.0, 6.0};
    if (!h) return;
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    if (stats) ocmo_stats(h, 1, 0.0, OCMOPY_FILL_STATSPARAM, 0.0);
  }
  ocmot_statsparam *own() const { return deal()->stats.statsparamp.get(); }
};

// A text taken apart: the "=ENV" items by name (in order too), the other head lines, and the
// records after "=END".
struct ParsedText {
  std::vector<std::string> item_names;
  std::map<std::string, std::string> items;
  std::vector<std::string> head, records;
  explicit ParsedText(const std::string &text) {
    std::istringstream in(text);
    std::string line;
    bool ended = false;
    while (std::getline(in, line)) {
      if (ended) {
        records.push_back(line);
      } else if (line.rfind("=ENV ", 0) == 0) {
        const size_t space = line.find(' ', 5);
        item_names.push_back(line.substr(5, space - 5));
        items[item_names.back()] = line.substr(space + 1);
      } else {
        head.push_back(line);
        ended = line == "=END";
      }
    }
  }
};

std::string g14(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.14g", v);
  return b;
}

std::string write(OCMO *h, int flags) {
  SPSTR_INFO w{1, flags, nullptr};
  if (ocmo_spstr(h, &w) != 0 || !w.text) return "(failed)";
  return w.text;
}

int read(OCMO *h, int flags, const std::string &text) {
  SPSTR_INFO r{2, flags, const_cast<char *>(text.c_str())};
  return ocmo_spstr(h, &r);
}

// The text with an item's value replaced.
std::string with_item(std::string text, const std::string &name, const std::string &value) {
  const size_t at = text.find("=ENV " + name + " ");
  const size_t from = at + 6 + name.size();
  return text.replace(from, text.find('\n', at) - from, value);
}

const std::vector<std::string> kFormatHead = {
    "=N_DATA_FIELDS 5",
    "=MAX_RECORD_LENGTH 60",
    "=END_WITH_NEWLINE",
    "=SOFT_FLDPOS",
    "=FORMAT",
    " SNAME_____ SPOSMARK EPOSMARK REPTYPE_",
    " CASHFLOW   \"\"       \"|\"      FLOAT",
    " PRINCIPAL  :\"|\"     \"|\"      FLOAT",
    " PAYDATE    :\"|\"     \"|\"      YYYYMMDD",
    " IDXDATE    :\"|\"     \"|\"      YYYYMMDD",
    " DAYCOUNT   :\"|\"     \"|\"      INT",
    "=END",
};

TEST(ResultsString, WrittenAfterTheStatisticsItemByItem) {
  SpstrDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_EQ(d.h->ocmot_trancheno, 1) << d.last_error();
  const OCMO &h = *d.h;
  const ocmot_statsparam &rec = *d.own();
  ASSERT_EQ(h.ocmot_statsparam, &rec);
  // The fixed pass-through depends on no index; the caller's margin setting is back.
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(rec.sp_dm_indextype, -1);
  EXPECT_EQ(h.ocmo_calc_disc_margin, 0);
  ASSERT_GT(rec.sp_nper, 12);
  // The statistics date the factors by the update the deal stands at.
  EXPECT_EQ(h.ocmot_factor_date, 20240101);

  const ParsedText t(write(d.h, SPSTR_FULL_RESULTS | SPSTR_PRINCIPAL | SPSTR_INDEX_VALUES));
  const std::vector<std::string> names = {
      "SETTLE_DATE", "SETTLE_DATE_ORIG", "ADJ_NDAYS_PREV", "ADJ_NDAYS_NEXT", "N_CASHFLOWS",
      "DAYCOUNT", "ACTACT_AEND", "PYBASIS", "ACCRUEDINT", "PSEUDOTYPE", "DM_INDEXTYPE",
      "MAX_INDEXLAG", "OCMOT_DAYS_TILL_NXTPAY", "OCMOT_MATURES", "OCMOT_WAL",
      "OCMOT_DAYS_ACCRUED", "OCMOT_FACTOR_DATE", "OCMOT_ACTUAL_FACTOR", "OCMOT_NETMONEY_FACTOR",
      "OCMOT_FACE", "OCMOT_FACE_CURBAL", "OCMOT_ACCRUED", "OCMOT_ACCRUED_SURPLUS",
      "OCMOT_ACCRUED100", "OCMOT_WAL_INT", "OCMOT_WAL_PRINC", "OCMOT_WAL_IMPLIED_BALANCE",
      "OCMOT_LOCKOUT", "OCMOT_PRINC_MATURES"};
  // The pass-through has no index with history: no index items.
  EXPECT_EQ(t.item_names, names);
  const std::map<std::string, std::string> expected = {
      {"SETTLE_DATE", std::to_string(rec.sp_start_date)},
      {"SETTLE_DATE_ORIG", std::to_string(rec.sp_settle_date)},
      {"ADJ_NDAYS_PREV", std::to_string(rec.sp_adj_ndays_prev)},
      {"ADJ_NDAYS_NEXT", std::to_string(rec.sp_adj_ndays_next)},
      {"N_CASHFLOWS", std::to_string(rec.sp_nper)},
      {"DAYCOUNT", std::to_string(rec.sp_daycount)},
      {"ACTACT_AEND", std::to_string(rec.sp_year_basis)},
      {"PYBASIS", g14(rec.sp_pybasis)},
      {"ACCRUEDINT", g14(rec.sp_accruedint)},
      {"PSEUDOTYPE", std::to_string(rec.sp_pseudotype)},
      {"DM_INDEXTYPE", std::to_string(rec.sp_dm_indextype)},
      {"MAX_INDEXLAG", std::to_string(rec.sp_index_lag)},
      {"OCMOT_DAYS_TILL_NXTPAY", std::to_string(h.ocmot_delay_days)},
      {"OCMOT_MATURES", std::to_string(h.ocmot_matures)},
      {"OCMOT_WAL", g14(h.ocmot_wal)},
      {"OCMOT_DAYS_ACCRUED", std::to_string(h.ocmot_accrued_days)},
      {"OCMOT_FACTOR_DATE", "20240101"},
      {"OCMOT_ACTUAL_FACTOR", g14(h.ocmot_py_factor)},
      {"OCMOT_NETMONEY_FACTOR", g14(h.ocmot_factor)},
      {"OCMOT_FACE", g14(h.ocmot_orig_face)},
      {"OCMOT_FACE_CURBAL", g14(h.ocmot_balance)},
      {"OCMOT_ACCRUED", g14(h.ocmot_accrued)},
      {"OCMOT_ACCRUED_SURPLUS", g14(h.ocmot_alt_accrued)},
      {"OCMOT_ACCRUED100", g14(h.ocmot_accrued_pct)},
      {"OCMOT_WAL_INT", g14(h.ocmot_wal_2)},
      {"OCMOT_WAL_PRINC", g14(h.ocmot_wal_3)},
      {"OCMOT_WAL_IMPLIED_BALANCE", g14(h.ocmot_wal_net)},
      {"OCMOT_LOCKOUT", std::to_string(h.ocmot_lockout)},
      {"OCMOT_PRINC_MATURES", std::to_string(h.ocmot_last_prin_per)}};
  EXPECT_EQ(t.items, expected);
  // The statistics of a fresh pass-through: a 400 million face at factor 1, a WAL of years.
  EXPECT_EQ(t.items.at("OCMOT_FACE"), "400000000");
  EXPECT_GT(h.ocmot_wal, 1.0);
  EXPECT_EQ(t.head, kFormatHead);

  // One record per period 0 to N, every value followed by "|".
  ASSERT_EQ(t.records.size(), static_cast<size_t>(rec.sp_nper) + 1);
  ASSERT_EQ(rec.sp_index_lag, 0);
  for (int32_t i = 0; i <= rec.sp_nper; ++i) {
    const std::string want = g14(rec.sp_vcashflow[i]) + "|" + g14(rec.sp_vprincipal[i]) + "|" +
                             std::to_string(rec.sp_vdates[i]) + "|" +
                             std::to_string(rec.sp_vreset_dates[i]) + "||";
    ASSERT_EQ(t.records[i], want) << "period " << i;
  }
  EXPECT_GT(rec.sp_vcashflow[1], 0.0);
  EXPECT_GT(rec.sp_vdates[1], 20240101);

  // Without bit 2 the PRINCIPAL column stays empty, and the short results go without bit 1.
  const ParsedText plain(write(d.h, 0));
  EXPECT_EQ(plain.item_names.size(), 12u);
  ASSERT_EQ(plain.records.size(), t.records.size());
  EXPECT_EQ(plain.records[1], g14(rec.sp_vcashflow[1]) + "||" + std::to_string(rec.sp_vdates[1]) +
                                  "|" + std::to_string(rec.sp_vreset_dates[1]) + "||");
  const ParsedText shorts(write(d.h, SPSTR_PRINCIPAL));
  EXPECT_EQ(shorts.item_names.size(), 15u);
  EXPECT_EQ(shorts.item_names.back(), "OCMOT_WAL");
}

// A record made by hand as the handle's current one: 10 periods, an index lag of 3 and two
// index vectors.
struct HandRecord {
  ocmot_statsparam rec;
  std::vector<double> cf, pr;
  HandRecord(int32_t nper, int32_t lag, int32_t nindex) {
    rec.sp_start_date = rec.sp_settle_date = 20240115;
    rec.sp_nper = nper;
    rec.sp_index_lag = lag;
    rec.sp_daycount = 7;
    for (int32_t i = 0; i <= nper; ++i) {
      cf.push_back(1000.5 + i);
      pr.push_back(900.25 + i);
      rec.sp_vdates.push_back(20240125 + 100 * i);
      rec.sp_vreset_dates.push_back(20240101 + 100 * i);
      rec.sp_vdaycount.push_back(i % 2 ? 1 : 3);
    }
    rec.sp_vcashflow = cf.data();
    rec.sp_vprincipal = pr.data();
    std::unique_ptr<ocmot_index_values> *tail = &rec.sp_index_list;
    for (int32_t k = 1; k <= nindex; ++k) {
      *tail = std::make_unique<ocmot_index_values>();
      (*tail)->iv_index = k == 1 ? 3 : 9990;
      (*tail)->iv_values.assign(static_cast<size_t>(nper) + 1, 5.0 + k / 8.0);
      tail = &(*tail)->iv_next;
    }
  }
};

TEST(ResultsString, LagPeriodsIndexColumnsAndTheSettlementVariant) {
  SpstrDeal d(false);
  ASSERT_NE(d.h, nullptr);
  HandRecord hand(10, 3, 2);
  d.h->ocmot_statsparam = &hand.rec;
  const ParsedText t(write(d.h, SPSTR_PRINCIPAL | SPSTR_INDEX_VALUES));
  EXPECT_EQ(t.items.at("N_IDXVALP"), "2");
  EXPECT_EQ(t.items.at("IDXVAL_1_TYPE"), "3");
  EXPECT_EQ(t.items.at("IDXVAL_2_TYPE"), "9990");
  EXPECT_EQ(t.head.front(), "=N_DATA_FIELDS 7");
  EXPECT_EQ(t.head[11], " IDXVAL_1   :\"|\"     \"|\"      FLOAT");
  ASSERT_EQ(t.records.size(), 11u);
  EXPECT_EQ(t.records[0], "1000.5|900.25|20240125|20240101|3|5.125|5.25|");
  EXPECT_EQ(t.records[7], "1007.5|907.25|20240825|20240801|1|5.125|5.25|");
  // Periods 8 to 10 (above N minus the lag) carry no cash-flow data, but their index values.
  for (int i : {8, 9, 10}) EXPECT_EQ(t.records[i], "|||||5.125|5.25|") << i;

  // Without index values the lag periods are five bars and the record ends at DAYCOUNT.
  const ParsedText bare(write(d.h, SPSTR_PRINCIPAL));
  EXPECT_EQ(bare.records[10], "|||||");
  EXPECT_EQ(bare.records[0], "1000.5|900.25|20240125|20240101|3|");

  // The settlement-date variant: the items and the format, five fields even with bit 8.
  const ParsedText head(write(d.h, SPSTR_SETTLE_VARIANT | SPSTR_INDEX_VALUES));
  EXPECT_EQ(head.head, kFormatHead);
  EXPECT_TRUE(head.records.empty());
  EXPECT_EQ(head.items.count("N_IDXVALP"), 0u);
}

TEST(ResultsString, IndexFieldLinesKeepTheNameColumnWidth) {
  SpstrDeal d(false);
  ASSERT_NE(d.h, nullptr);
  HandRecord hand(1, 0, 100);
  d.h->ocmot_statsparam = &hand.rec;
  const ParsedText t(write(d.h, SPSTR_INDEX_VALUES));
  const std::vector<std::pair<int, std::string>> cases = {
      {9, " IDXVAL_9   :"}, {10, " IDXVAL_10  :"}, {99, " IDXVAL_99  :"}, {100, " IDXVAL_100 :"}};
  for (const auto &[k, start] : cases)
    EXPECT_EQ(t.head[10 + k], start + "\"|\"     \"|\"      FLOAT") << k;
  EXPECT_EQ(t.head.front(), "=N_DATA_FIELDS 105");
}

TEST(ResultsString, ReadBackIntoAnotherDeal) {
  SpstrDeal a;
  SpstrDeal b(false);
  ASSERT_NE(a.h, nullptr);
  ASSERT_NE(b.h, nullptr);
  const int flags = SPSTR_FULL_RESULTS | SPSTR_PRINCIPAL | SPSTR_INDEX_VALUES;
  const std::string text = write(a.h, flags);
  ASSERT_EQ(read(b.h, flags, text), 0) << b.last_error();
  // The reading deal's own record is the handle's, and the text it writes is the one it read.
  ASSERT_NE(b.own(), nullptr);
  EXPECT_EQ(b.h->ocmot_statsparam, b.own());
  EXPECT_EQ(write(b.h, flags), text);
  EXPECT_EQ(b.h->ocmot_factor_date, 20240101);
  EXPECT_DOUBLE_EQ(b.h->ocmot_orig_face, a.h->ocmot_orig_face);
  EXPECT_NEAR(b.h->ocmot_wal, a.h->ocmot_wal, 1e-12);
  const ocmot_statsparam &r = *b.own();
  EXPECT_EQ(r.sp_nper, a.own()->sp_nper);
  EXPECT_NEAR(r.sp_vprincipal[5], a.own()->sp_vprincipal[5], 1e-6);
  EXPECT_EQ(r.sp_vdates[5], a.own()->sp_vdates[5]);

  // A deal reads its own text back (the text is taken before its buffer is released).
  ASSERT_EQ(write(a.h, flags), text);
  SPSTR_INFO own{2, flags, a.own()->sp_work1.data()};
  EXPECT_EQ(ocmo_spstr(a.h, &own), 0);
  EXPECT_EQ(write(a.h, flags), text);

  // A text without SETTLE_DATE_ORIG dates both from SETTLE_DATE; read with bit 2, a text
  // written without bit 2 gives a principal of zeros.
  std::string plain = write(a.h, 0);
  const size_t orig = plain.find("=ENV SETTLE_DATE_ORIG");
  plain.erase(orig, plain.find('\n', orig) + 1 - orig);
  ASSERT_EQ(read(b.h, SPSTR_PRINCIPAL, plain), 0);
  EXPECT_EQ(b.own()->sp_settle_date, b.own()->sp_start_date);
  EXPECT_EQ(b.own()->sp_start_date, a.own()->sp_start_date);
  ASSERT_NE(b.own()->sp_vprincipal, nullptr);
  for (int32_t i = 0; i <= b.own()->sp_nper; ++i) ASSERT_EQ(b.own()->sp_vprincipal[i], 0.0) << i;

  // The statistics of a record read value its stream as those of the tranche do.
  ASSERT_EQ(read(b.h, flags, text), 0);
  ASSERT_EQ(ocmo_stats(a.h, 1, 0.0, OCMOPY_PRICE, 101.0), 0) << a.last_error();
  ASSERT_EQ(ocmo_stats(b.h, OCMO_TRANCHE_STATSPARAM, 0.0, OCMOPY_PRICE, 101.0), 0)
      << b.last_error();
  ASSERT_GT(a.h->ocmot_yield, 0.0);
  ASSERT_LT(a.h->ocmot_yield, 100.0);
  EXPECT_NEAR(b.h->ocmot_yield, a.h->ocmot_yield, 1e-9);
}

TEST(ResultsString, LagPeriodsReadBackAsZeros) {
  SpstrDeal d(false);
  SpstrDeal other(false);
  ASSERT_NE(d.h, nullptr);
  ASSERT_NE(other.h, nullptr);
  HandRecord hand(10, 3, 2);
  d.h->ocmot_statsparam = &hand.rec;
  const int flags = SPSTR_PRINCIPAL | SPSTR_INDEX_VALUES;
  ASSERT_EQ(read(other.h, flags, write(d.h, flags)), 0);
  const ocmot_statsparam &r = *other.own();
  EXPECT_EQ(r.sp_index_lag, 3);
  ASSERT_EQ(r.sp_vdaycount.size(), 11u);
  EXPECT_EQ(r.sp_vcashflow[7], 1007.5);
  EXPECT_EQ(r.sp_vdaycount[7], 1);
  EXPECT_EQ(r.sp_vcashflow[8], 0.0);
  EXPECT_EQ(r.sp_vdates[10], 0);
  EXPECT_EQ(r.sp_vdaycount[9], 0);
  ASSERT_NE(r.sp_index_list, nullptr);
  EXPECT_EQ(r.sp_index_list->iv_index, 3);
  EXPECT_EQ(r.sp_index_list->iv_n, 11);
  EXPECT_EQ(r.sp_index_list->iv_values[10], 5.125);
  ASSERT_NE(r.sp_index_list->iv_next, nullptr);
  EXPECT_EQ(r.sp_index_list->iv_next->iv_index, 9990);
}

// The text of the settlement-date variant for another date with `nper` periods.
std::string settle_text(OCMO *h, int32_t date, int32_t nper, int32_t days) {
  std::string text = write(h, SPSTR_SETTLE_VARIANT | SPSTR_FULL_RESULTS);
  text = with_item(text, "SETTLE_DATE", std::to_string(date));
  text = with_item(text, "SETTLE_DATE_ORIG", std::to_string(date));
  text = with_item(text, "N_CASHFLOWS", std::to_string(nper));
  return with_item(text, "OCMOT_DAYS_TILL_NXTPAY", std::to_string(days));
}

int32_t chain_length(const ocmot_statsparam *own) {
  int32_t n = 0;
  for (; own; own = own->sp_next.get()) ++n;
  return n;
}

TEST(ResultsString, SettlementVariantSharesTheLoadedCashFlows) {
  SpstrDeal d;
  ASSERT_NE(d.h, nullptr);
  ocmot_statsparam &own = *d.own();
  const int32_t n = own.sp_nper;
  const int flags = SPSTR_SETTLE_VARIANT | SPSTR_PRINCIPAL;
  ASSERT_EQ(read(d.h, flags, settle_text(d.h, 20240315, n - 2, 7)), 0);
  ASSERT_EQ(chain_length(&own), 2);
  const ocmot_statsparam &added = *own.sp_next;
  EXPECT_EQ(added.sp_start_date, 20240315);
  EXPECT_EQ(added.sp_nper, n - 2);
  EXPECT_EQ(*added.sp_days_till_nxtpayp, 7);
  EXPECT_EQ(added.sp_vcashflow, own.sp_vcashflow + 2);
  EXPECT_EQ(added.sp_vprincipal, own.sp_vprincipal + 2);
  ASSERT_EQ(added.sp_vdates.size(), static_cast<size_t>(n - 1));
  EXPECT_EQ(added.sp_vdates[1], own.sp_vdates[3]);
  EXPECT_EQ(d.h->ocmot_statsparam, &own);

  // The same date again replaces the record; another date adds one.
  ASSERT_EQ(read(d.h, flags, settle_text(d.h, 20240315, n - 1, 8)), 0);
  ASSERT_EQ(chain_length(&own), 2);
  EXPECT_EQ(own.sp_next->sp_nper, n - 1);
  EXPECT_EQ(*own.sp_next->sp_days_till_nxtpayp, 8);
  ASSERT_EQ(read(d.h, flags, settle_text(d.h, 20240415, n - 2, 9)), 0);
  EXPECT_EQ(chain_length(&own), 3);
  // The statistics' choice of a released record does not outlive it.
  own.sp_override = own.sp_next.get();
  ASSERT_EQ(read(d.h, flags, settle_text(d.h, 20240315, n - 1, 8)), 0);
  EXPECT_EQ(own.sp_override, nullptr);
  EXPECT_EQ(chain_length(&own), 3);
  // More periods than the loaded cash flows would reach before their start: refused, and the
  // chain stays as it was.
  EXPECT_EQ(read(d.h, flags, settle_text(d.h, 20240515, n + 1, 9)), 1);
  EXPECT_EQ(chain_length(&own), 3);
}

TEST(ResultsString, RefusalsAndOtherModes) {
  {
    // Nothing to write before a statistics run, and nothing to add a settlement date to.
    SpstrDeal fresh(false);
    ASSERT_NE(fresh.h, nullptr);
    SPSTR_INFO w{1, 3, nullptr};
    EXPECT_EQ(ocmo_spstr(fresh.h, &w), 1);
    EXPECT_EQ(w.text, nullptr);
    EXPECT_EQ(read(fresh.h, SPSTR_SETTLE_VARIANT, "=END\n"), 1);
    EXPECT_EQ(fresh.own(), nullptr);
    EXPECT_EQ(fresh.last_error(), "");
    EXPECT_EQ(ocmo_spstr(fresh.h, nullptr), 1);
  }
  SpstrDeal d;
  ASSERT_NE(d.h, nullptr);
  char mark[] = "untouched";
  for (int mode : {0, 3, -1}) {
    SPSTR_INFO other{mode, 15, mark};
    EXPECT_EQ(ocmo_spstr(d.h, &other), 0) << mode;
    EXPECT_EQ(other.text, mark) << mode;
  }
  const std::string good = write(d.h, SPSTR_PRINCIPAL);
  auto without = [&](const std::string &line) {
    std::string t = good;
    const size_t at = t.find(line);
    return t.erase(at, line.size());
  };
  const size_t records_start = good.find("=END\n") + 5;
  struct Case {
    const char *why;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"not a datapipe text", "this is no format\n"},
      {"no CASHFLOW column", without(" CASHFLOW   \"\"       \"|\"      FLOAT\n")},
      {"no PAYDATE column", without(" PAYDATE    :\"|\"     \"|\"      YYYYMMDD\n")},
      {"no IDXDATE column", without(" IDXDATE    :\"|\"     \"|\"      YYYYMMDD\n")},
      {"day-count code 7 without its column",
       with_item(without(" DAYCOUNT   :\"|\"     \"|\"      INT\n"), "DAYCOUNT", "7")},
      {"a record short", good.substr(0, good.rfind('\n', good.size() - 2) + 1)},
      {"more periods than the text has characters", with_item(good, "N_CASHFLOWS", "2000000000")},
      {"a negative period count", with_item(good, "N_CASHFLOWS", "-3")},
  };
  for (const Case &c : cases) {
    SpstrDeal r(false);
    ASSERT_NE(r.h, nullptr);
    EXPECT_EQ(read(r.h, SPSTR_PRINCIPAL, c.text), 1) << c.why;
    EXPECT_EQ(r.last_error(), "") << c.why;
  }
  SPSTR_INFO none{2, 0, nullptr};
  EXPECT_EQ(ocmo_spstr(d.h, &none), 1);

  // A record short: the periods before it are filled.
  SpstrDeal r(false);
  ASSERT_NE(r.h, nullptr);
  ASSERT_EQ(read(r.h, SPSTR_PRINCIPAL, good.substr(0, records_start) + "12.5|3.5|20240225|0||\n"), 1);
  ASSERT_GT(r.own()->sp_nper, 1);
  ASSERT_NE(r.own()->sp_vcashflow, nullptr);
  ASSERT_NE(r.own()->sp_vprincipal, nullptr);
  EXPECT_EQ(r.own()->sp_vcashflow[0], 12.5);
  EXPECT_EQ(r.own()->sp_vprincipal[0], 3.5);
  EXPECT_EQ(r.own()->sp_vdates[0], 20240225);
  EXPECT_EQ(r.own()->sp_vcashflow[1], 0.0);
}

// A handle that is no open deal's (its magic number cleared, as a closed handle's is) makes the
// fatal stop with the entry point's name.
TEST(ResultsStringDeathTest, AHandleWithoutTheMagicNumberStops) {
  SpstrDeal d;
  ASSERT_NE(d.h, nullptr);
  OCMO stale = *d.h;
  stale.ocmo_magic = 0;
  SPSTR_INFO w{1, 0, nullptr};
  EXPECT_EXIT((::dup2(STDERR_FILENO, STDOUT_FILENO), ocmo_spstr(&stale, &w)),
              ::testing::ExitedWithCode(1), "OCMO_SPSTR: bad ocmop");
}

TEST(ResultsString, RecordsLongerThanTheSizingGrowTheBuffer) {
  SpstrDeal d(false);
  ASSERT_NE(d.h, nullptr);
  // 1001 records of 21-character values: over 70 characters each where 60 are reserved.
  HandRecord hand(1000, 0, 0);
  for (double &v : hand.cf) v = -1.2345678901234e+100;
  for (double &v : hand.pr) v = -1.2345678901234e-100;
  for (int32_t &v : hand.rec.sp_vdaycount) v = -2147483647;
  d.h->ocmot_statsparam = &hand.rec;
  const std::string text = write(d.h, SPSTR_PRINCIPAL);
  const ocmot_statsparam &own = *d.own();
  EXPECT_GT(text.size(), static_cast<size_t>(3000 + 60 * 1001));
  EXPECT_GE(static_cast<size_t>(own.sp_work_n), text.size() + 1);
  EXPECT_EQ(own.sp_work1.size(), static_cast<size_t>(own.sp_work_n));
  const ParsedText t(text);
  ASSERT_EQ(t.records.size(), 1001u);
  EXPECT_EQ(t.records[1000], "-1.2345678901234e+100|-1.2345678901234e-100|20340125|20340101|-2147483647|");
}

} // namespace
