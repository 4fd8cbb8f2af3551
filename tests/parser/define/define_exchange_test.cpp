// DEFINE EXCHANGE: the two sides with their fractions, the options, the list of the deal's
// exchange records, the 50-entry limit, and the refusals.
#include "parser/define/define_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "parser/define/define_fixture.h"

namespace {

// The deal's exchange records in list order.
std::vector<const cmo_exchange *> exchanges(const DefineDeal &d) {
  // The pointers still belong to the deal, which frees its exchange list when it is destroyed, so
  // the vector must not outlive the DefineDeal. A deal without exchange records gives an empty
  // vector.
  std::vector<const cmo_exchange *> out;
  for (const cmo_exchange *x = d.deal.pseudo.cmo_exchange_list; x; x = x->xd_next) out.push_back(x);
  return out;
}

} // namespace

// Takes a record through dispatch and then compares the stored tranche numbers and fractions of
// both sides. A name without an amount counts as 1, a PCT amount is divided by 100 (50 PCT gives
// 0.5), and a bare number is already a fraction (0.25 stays 0.25).
TEST(DefineExchange, SidesAndFractions) {
  struct Case {
    const char *record;
    std::vector<int32_t> left;
    std::vector<double> left_fracs;
    std::vector<int32_t> right;
    std::vector<double> right_fracs;
    const char *reason;
  };
  // The fixture's tranches: A is tranche 1, B tranche 2.
  const Case cases[] = {
      {"DEFINE EXCHANGE \"A\" + \"B\" = \"A\"\n", {1, 2}, {1, 1}, {1}, {1}, "quoted names"},
      {"DEFINE EXCHANGE 50 PCT OF A, 50 PCT OF \"B\" = \"A\"\n", {1, 2}, {0.5, 0.5}, {1}, {1},
       "percentages of bare and quoted names"},
      {"DEFINE EXCHANGE 0.25 OF A & 1 B = 40 PCT A\n", {1, 2}, {0.25, 1}, {1}, {0.4},
       "fractions, OF optional"},
  };
  for (const Case &c : cases) {
    // A fresh deal per row: records are appended to the deal's list, so a shared deal would break
    // the size check of 1 from the second row on.
    DefineDeal d(0);
    ASSERT_EQ(d.dispatch(c.record), 0) << c.reason << ": " << d.msg();
    const auto list = exchanges(d);
    // An ASSERT, because list[0] is dereferenced next and an empty list would have no such
    // element.
    ASSERT_EQ(list.size(), 1u) << c.reason;
    const cmo_exchange &x = *list[0];
    EXPECT_EQ(x.xd_vleft, c.left) << c.reason;
    // The fractions are compared exactly, so 40 PCT has to yield the same double as the literal
    // 0.4. A change in how the parser scales percentages can fail here through rounding alone.
    EXPECT_EQ(x.xd_vleft_share, c.left_fracs) << c.reason;
    EXPECT_EQ(x.xd_vright, c.right) << c.reason;
    EXPECT_EQ(x.xd_vright_share, c.right_fracs) << c.reason;
    // Without REFI the record is of the plain kind; the REFI kind is checked in RefinancingLabels.
    EXPECT_EQ(x.xd_kind, CMO_EXCHANGE_PLAIN) << c.reason;
    EXPECT_EQ(x.xd_ocmop, d.deal.ocmop) << c.reason;
    EXPECT_EQ(d.deal.define.exchange_defined, 1) << c.reason;
    EXPECT_EQ(d.deal.blocks.cmo_has_exchange, 1) << c.reason << ": the exchanges are validated";
  }
}

// Both records give the same two options, but in opposite order, which shows that MATURDATE and
// WRAPPED may come either way round.
TEST(DefineExchange, OptionsAndTheList) {
  DefineDeal d(0);
  ASSERT_EQ(d.dispatch("DEFINE EXCHANGE \"A\" = \"B\" MATURDATE 20300115.7 WRAPPED PRINC\n"
                       "DEFINE EXCHANGE \"B\" = \"A\" WRAPPED CF MATURDATE 20250101\n"),
            0)
      << d.msg();
  const auto list = exchanges(d);
  ASSERT_EQ(list.size(), 2u) << "appended in order";
  // Rounding 20300115.7 would give 20300116, so this value tells truncation from rounding.
  EXPECT_EQ(list[0]->xd_date, 20300115) << "the date truncated";
  // WRAPPED PRINC is stored as 2 and WRAPPED CF, in the second record, as 3.
  EXPECT_EQ(list[0]->xd_wrapped, 2);
  EXPECT_EQ(list[1]->xd_wrapped, 3);
  EXPECT_EQ(list[1]->xd_date, 20250101);
}

TEST(DefineExchange, EntryLimit) {
  std::string side = "\"A\"";
  // The side already holds one entry, so starting at 1 adds MAX_EXCHANGE_TRANCHES - 1 more and
  // ends exactly at the limit.
  for (int i = 1; i < MAX_EXCHANGE_TRANCHES; ++i) side += " + \"B\"";
  DefineDeal d(0);
  ASSERT_EQ(d.dispatch("DEFINE EXCHANGE " + side + " = \"A\"\n"), 0) << d.msg();
  // The literal 50 pins the limit itself: a changed constant would still build a side that parses,
  // but this check would fail.
  EXPECT_EQ(exchanges(d)[0]->xd_vleft.size(), 50u);
  DefineDeal over(0);
  // The full side plus one more "A" makes the 51st entry; the limit is counted on entries, not on
  // distinct tranches, since the side repeats B throughout.
  expect_refused(over, [&] { return over.dispatch("DEFINE EXCHANGE " + side + " + \"A\" = \"A\"\n"); },
                 "MAX_EXCHANGE_TRANCHES exceeded", "a 51st entry");
}

TEST(DefineExchange, Refusals) {
  struct Case {
    const char *record;
    const char *message;
  };
  const Case cases[] = {
      {"DEFINE EXCHANGE 150 PCT OF A = \"B\"\n", "EXCHANGE tranche pct can't exceed 100%"},
      {"DEFINE EXCHANGE 1.5 A = \"B\"\n", "EXCHANGE tranche pct can't exceed 100%"},
      {"DEFINE EXCHANGE \"A\" \"B\"\n", "Expecting: \"=\""},
      {"DEFINE EXCHANGE \"A\" = \"B\" WRAPPED BOTH\n", "Not a valid keyword"},
      {"DEFINE EXCHANGE \"A\" = \"B\" MATURITY 2030\n", "Not a valid keyword"},
      {"DEFINE EXCHANGE \"A\" = \"NOSUCH\"\n", "NOSUCH"},
  };
  // The record text doubles as the label of the row, so a failure names the record that caused it.
  for (const Case &c : cases) {
    DefineDeal d(0);
    expect_refused(d, [&] { return d.dispatch(c.record); }, c.message, c.record);
  }
}

// REFI labels each tranche of both sides with the date and its side; a tranche on both sides of
// one date is labelled both, and a lone tranche refinanced into itself before the month after
// the latest update (20240301) takes the right-hand fraction as its share, multiplied on
// repetition.
TEST(DefineExchange, RefinancingLabels) {
  using labels = std::vector<std::pair<int32_t, int16_t>>;
  // Pairs of date and side, where 0 is left, 1 is right and 2 is both. In the second row the first
  // record gives A side 0 and B side 1; the swapped record of the same date turns both into 2
  // instead of adding a second pair.
  struct Case {
    const char *records;
    labels a, b;
    // Stays 0.0 when the self-refinancing rule does not apply. Where it applies twice the
    // fractions multiply: 40 PCT and then 50 PCT give 0.4 * 0.5 = 0.2.
    double a_share;
    const char *reason;
  };
  const Case cases[] = {
      {"DEFINE EXCHANGE \"A\" = \"B\" REFI 20240115\n", {{20240115, 0}}, {{20240115, 1}}, 0.0,
       "one label per side"},
      {"DEFINE EXCHANGE \"A\" = \"B\" REFI 20240115\nDEFINE EXCHANGE \"B\" = \"A\" REFI 20240115\n",
       {{20240115, 2}}, {{20240115, 2}}, 0.0, "both sides of one date"},
      {"DEFINE EXCHANGE \"A\" = \"B\" REFI 20240115\nDEFINE EXCHANGE \"A\" = \"B\" REFI 20250115\n",
       {{20240115, 0}, {20250115, 0}}, {{20240115, 1}, {20250115, 1}}, 0.0, "labels accumulate"},
      {"DEFINE EXCHANGE \"A\" = 40 PCT OF A REFI 20240315\n", {{20240315, 2}}, {}, 0.4,
       "refinanced into itself"},
      {"DEFINE EXCHANGE \"A\" = 40 PCT OF A REFI 20240315\n"
       "DEFINE EXCHANGE \"A\" = 50 PCT OF A REFI 20240201\n",
       {{20240315, 2}, {20240201, 2}}, {}, 0.2, "the share multiplied"},
      {"DEFINE EXCHANGE \"A\" = 40 PCT OF A REFI 20240401\n", {{20240401, 2}}, {}, 0.0,
       "after the month past the latest update"},
      {"DEFINE EXCHANGE \"A\" = 40 PCT OF A + \"B\" REFI 20240115\n", {{20240115, 2}},
       {{20240115, 1}}, 0.0, "not alone on the right"},
  };
  for (const Case &c : cases) {
    DefineDeal d(0);
    // Set before dispatch, since the share is worked out while the record is read. With this date
    // 20240315 still counts for the share, while 20240401 gets its label but leaves the share at
    // 0.0.
    d.deal.clock.latest_cdu_date = 20240301;
    ASSERT_EQ(d.dispatch(c.records), 0) << c.reason << ": " << d.msg();
    const trp a = cmo_trancheno_p(&d.deal, 1);
    const trp b = cmo_trancheno_p(&d.deal, 2);
    labels got_a, got_b;
    // Dates and sides are parallel vectors: entry i of one belongs to entry i of the other, so
    // they have to grow together.
    for (size_t i = 0; i < a->t_refi_dates.size(); ++i) got_a.emplace_back(a->t_refi_dates[i], a->t_refi_sides[i]);
    for (size_t i = 0; i < b->t_refi_dates.size(); ++i) got_b.emplace_back(b->t_refi_dates[i], b->t_refi_sides[i]);
    EXPECT_EQ(got_a, c.a) << c.reason;
    EXPECT_EQ(got_b, c.b) << c.reason;
    // Compared with a tolerance because the share can be a product of fractions.
    EXPECT_NEAR(a->t_refi_share, c.a_share, 1e-12) << c.reason;
    EXPECT_EQ(exchanges(d).back()->xd_kind, CMO_EXCHANGE_REFI) << c.reason;
  }
}
