// DEFINE EXCHANGE: the two sides with their fractions, the options, the list of the deal's
// exchange records, the 50-entry limit, and the refusals.
#include "parser/define/define_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/define/define_fixture.h"

namespace {

// The deal's exchange records in list order.
std::vector<const cmo_exchange *> exchanges(const DefineDeal &d) {
  std::vector<const cmo_exchange *> out;
  for (const cmo_exchange *x = d.deal.pseudo.cmo_exchange_list; x; x = x->xd_next) out.push_back(x);
  return out;
}

} // namespace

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
    DefineDeal d(0);
    ASSERT_EQ(d.dispatch(c.record), 0) << c.reason << ": " << d.msg();
    const auto list = exchanges(d);
    ASSERT_EQ(list.size(), 1u) << c.reason;
    const cmo_exchange &x = *list[0];
    EXPECT_EQ(x.xd_vleft, c.left) << c.reason;
    EXPECT_EQ(x.xd_vleft_share, c.left_fracs) << c.reason;
    EXPECT_EQ(x.xd_vright, c.right) << c.reason;
    EXPECT_EQ(x.xd_vright_share, c.right_fracs) << c.reason;
    EXPECT_EQ(x.xd_kind, CMO_EXCHANGE_PLAIN) << c.reason;
    EXPECT_EQ(x.xd_ocmop, d.deal.ocmop) << c.reason;
    EXPECT_EQ(d.deal.define.exchange_defined, 1) << c.reason;
  }
}

TEST(DefineExchange, OptionsAndTheList) {
  DefineDeal d(0);
  ASSERT_EQ(d.dispatch("DEFINE EXCHANGE \"A\" = \"B\" MATURDATE 20300115.7 WRAPPED PRINC\n"
                       "DEFINE EXCHANGE \"B\" = \"A\" WRAPPED CF MATURDATE 20250101\n"),
            0)
      << d.msg();
  const auto list = exchanges(d);
  ASSERT_EQ(list.size(), 2u) << "appended in order";
  EXPECT_EQ(list[0]->xd_date, 20300115) << "the date truncated";
  EXPECT_EQ(list[0]->xd_wrapped, 2);
  EXPECT_EQ(list[1]->xd_wrapped, 3);
  EXPECT_EQ(list[1]->xd_date, 20250101);
}

TEST(DefineExchange, EntryLimit) {
  std::string side = "\"A\"";
  for (int i = 1; i < MAX_EXCHANGE_TRANCHES; ++i) side += " + \"B\"";
  DefineDeal d(0);
  ASSERT_EQ(d.dispatch("DEFINE EXCHANGE " + side + " = \"A\"\n"), 0) << d.msg();
  EXPECT_EQ(exchanges(d)[0]->xd_vleft.size(), 50u);
  DefineDeal over(0);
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
      {"DEFINE EXCHANGE \"A\" = \"B\" REFI 20200101\n",
       "Refinancing labels cm_label_refi_tranches is not supported yet"},
  };
  for (const Case &c : cases) {
    DefineDeal d(0);
    expect_refused(d, [&] { return d.dispatch(c.record); }, c.message, c.record);
  }
}
