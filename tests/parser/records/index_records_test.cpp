// INITIAL INDEX and TAX_INDEX records through the dispatcher: values on indexes and on their
// sub-series, TRIGGER, FOR and PROXY, the duplicate check; and spare MISC_ names that register
// extended indexes of their own.
#include "parser/records/index_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deal/record/index_env_fixture.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "parser/records/records_fixture.h"
#include "parser/reference/index_refs.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kLibor1mo = 0, kLibor3mo = 1, kCmt1yr = 5, kPrime = 10;

struct IndexRecordDeal : RecordDeal {
  IndexEnv index_env;
  explicit IndexRecordDeal(int32_t level = 0, bool extended = true)
      : RecordDeal(level), index_env(deal, extended) {}
  cmo_vindex_info &index(int32_t n) { return *deal.vindex_info[n]; }
  const cmihist *sub(int32_t n, const char *name) {
    for (const cmihist *h = index(n).use.cmi_histp; h; h = h->cmihist_next)
      if (std::strcmp(h->cmihist_name, name) == 0) return h;
    return nullptr;
  }
};

// The example of the deal-language document's INITIAL INDEX and TAX_INDEX section.
TEST(IndexRecords, InitialAndTaxValues) {
  IndexRecordDeal d;
  ASSERT_EQ(d.dispatch("INITIAL INDEX LIBOR_1MO = 5.25\n"
                       "INITIAL INDEX LIBOR_3MO(\"LOOKBK\") 4.5\n"
                       "INITIAL INDEX LIBOR_3MO(\"RDELAY\") 4.75\n"
                       "INITIAL INDEX CMT_1YR TRIGGER\n"
                       "INITIAL INDEX PRIME 8 FOR 12\n"
                       "TAX_INDEX LIBOR_1MO = 3.5\n"
                       "TAX_INDEX CMT_1YR(\"IAC\") 2.25\n"),
            0)
      << d.msg();
  struct Case {
    int32_t index;
    double init, tax;
    int32_t given;
    uint8_t trigger;
    const char *reason;
  } cases[] = {
      {kLibor1mo, 5.25, 3.5, 1, 0, "plain value with \"=\", then its tax value"},
      {kLibor3mo, 4.5, 0.0, 1, 0, "the first sub-series value also became the index's"},
      {kCmt1yr, CMO_NO_INIT_INDEX_VALUE, 2.25, 0, 1, "TRIGGER: marked, no value"},
      {kPrime, 8.0, 0.0, 1, 0, "FOR 12 read and ignored"},
  };
  for (const Case &c : cases) {
    const cmo_vindex_info &rec = d.index(c.index);
    EXPECT_EQ(rec.cmi_init_value, c.init) << c.reason;
    EXPECT_EQ(rec.cmi_tax_value, c.tax) << c.reason;
    EXPECT_EQ(rec.cmi_init_given, c.given) << c.reason;
    EXPECT_EQ(rec.cmi_init_from_trigger, c.trigger) << c.reason;
  }
  ASSERT_NE(d.sub(kLibor3mo, "LOOKBK"), nullptr);
  EXPECT_EQ(d.sub(kLibor3mo, "LOOKBK")->cmihist_init_val, 4.5);
  ASSERT_NE(d.sub(kLibor3mo, "RDELAY"), nullptr);
  EXPECT_EQ(d.sub(kLibor3mo, "RDELAY")->cmihist_init_val, 4.75) << "the entry's own value";
  ASSERT_NE(d.sub(kLibor1mo, "NONAME"), nullptr) << "TAX_INDEX registers NONAME without a sub-name";
  ASSERT_NE(d.sub(kCmt1yr, "IAC"), nullptr);
  EXPECT_EQ(d.sub(kCmt1yr, "IAC")->cmihist_tax_val, 2.25) << "and the sub-series' tax value";
  EXPECT_EQ(d.sub(kLibor1mo, "NONAME")->cmihist_tax_val, 0.0) << "no sub-name: the index only";
}

// The checks of level 12: reported at 12, passed over below with the value kept.
TEST(IndexRecords, GradedChecks) {
  struct Case {
    const char *text, *message;
    int32_t index;
    double kept;
  } cases[] = {
      {"TAX_INDEX LIBOR_1MO 1\nINITIAL INDEX LIBOR_1MO 5\nINITIAL INDEX LIBOR_1MO 6\n",
       "For deal TESTDEAL duplicated INITIAL INDEX for LIBOR_1MO", kLibor1mo, 6.0},
      {"INITIAL INDEX LIBOR_3MO 5 PROXY\n", "Proxy index not allowed for INITIAL INDEX.", kLibor3mo,
       5.0},
  };
  for (const Case &c : cases) {
    IndexRecordDeal strict(12);
    expect_refused(strict, [&] { return strict.dispatch(c.text); }, c.message, c.text);
    IndexRecordDeal lenient(10);
    ASSERT_EQ(lenient.dispatch(c.text), 0) << lenient.msg();
    EXPECT_EQ(lenient.index(c.index).cmi_init_value, c.kept) << c.text;
  }
}

// The duplicate check wants exactly one sub-series, the unnamed one, and a deal that takes
// extended indexes.
TEST(IndexRecords, SecondValuesThatAreNoDuplicates) {
  struct Case {
    const char *text;
    bool extended;
    const char *reason;
  } cases[] = {
      {"INITIAL INDEX LIBOR_1MO 5\nINITIAL INDEX LIBOR_1MO 6\n", true,
       "no sub-series registered yet"},
      {"TAX_INDEX LIBOR_1MO 1\nTAX_INDEX LIBOR_1MO(\"IAC\") 1\nINITIAL INDEX LIBOR_1MO 5\n"
       "INITIAL INDEX LIBOR_1MO 6\n",
       true, "two sub-series"},
      {"TAX_INDEX LIBOR_1MO 1\nINITIAL INDEX LIBOR_1MO 5\nINITIAL INDEX LIBOR_1MO 6\n", false,
       "no extended indexes"},
  };
  for (const Case &c : cases) {
    IndexRecordDeal d(12, c.extended);
    ASSERT_EQ(d.dispatch(c.text), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(d.index(kLibor1mo).cmi_init_value, 6.0) << c.reason;
  }
}

TEST(IndexRecords, BadReferences) {
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"INITIAL LIBOR_1MO 5\n", "Expecting: whole word of \"INDEX\""},
      {"INITIAL INDEX NO_SUCH_INDEX 5\n", "Unknown index name NO_SUCH_INDEX"},
      {"TAX_INDEX NO_SUCH_INDEX 5\n", "Unknown index name NO_SUCH_INDEX"},
      {"INITIAL INDEX LIBOR_1MO = ABC\n", "Invalid floating-point number"},
  };
  for (const Case &c : cases) {
    IndexRecordDeal d;
    expect_refused(d, [&] { return d.dispatch(c.text); }, c.message, c.text);
  }
}

// A spare name whose slot a definition renamed becomes an extended index of its own (a DEFINED
// one), with the deal's initial value of UNKNOWN. While a file is parsed a DEFINED index counts
// only when this deal defined it, which no record does yet: the reference stands for UNKNOWN.
// In a deal without extended indexes the new index is UNKNOWN itself.
TEST(IndexRecords, RenamedMiscNamesRegisterThemselves) {
  IndexRecordDeal d;
  d.index(CMO_INDEX_UNKNOWN).cmi_init_value = 2.5;
  ASSERT_EQ(cm_index_define_with_misc(nullptr, &d.deal, 22, "CUSTOM_A"), 22);
  ASSERT_EQ(d.dispatch("TAX_INDEX MISC_1 1.25\n"), 0) << d.msg();
  ASSERT_EQ(d.deal.cmo_nindex_info, 26);
  EXPECT_STREQ(d.index(26).cmi_name, "MISC_1");
  EXPECT_STREQ(d.deal.envp->env_vindex_defs[26]->kind, "DEFINED");
  EXPECT_EQ(d.index(26).cmi_init_value, 2.5) << "inherited from UNKNOWN";
  EXPECT_EQ(d.index(26).cmi_tax_value, 0.0) << "not defined in this deal: not its value";
  EXPECT_EQ(d.index(CMO_INDEX_UNKNOWN).cmi_tax_value, 1.25);
  EXPECT_EQ(d.index(26).cmi_init_given, 1);

  IndexRecordDeal strict(12);
  cm_index_define_with_misc(nullptr, &strict.deal, 22, "CUSTOM_A");
  expect_refused(strict, [&] { return strict.dispatch("TAX_INDEX MISC_1 1.25\n"); },
                 "MISC_n index not allowed", "reported at level 12");

  IndexRecordDeal closed(0, false);
  cm_index_define_with_misc(nullptr, &closed.deal, 22, "CUSTOM_A");
  ASSERT_EQ(closed.dispatch("TAX_INDEX MISC_1 1.25\n"), 0) << closed.msg();
  EXPECT_EQ(closed.index(CMO_INDEX_UNKNOWN).cmi_tax_value, 1.25) << "UNKNOWN stands in";
  EXPECT_STREQ(closed.index(CMO_INDEX_UNKNOWN).cmi_name, "UNKNOWN");
}

// When a trap takes the unknown-name error the record gives its value to UNKNOWN and the deal
// goes on.
TEST(IndexRecords, UnknownNameTakenByATrap) {
  IndexRecordDeal d;
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.dispatch("INITIAL INDEX NO_SUCH_INDEX 5\n"), 0);
  EXPECT_TRUE(trap.took("Unknown index name NO_SUCH_INDEX"));
  EXPECT_EQ(d.index(CMO_INDEX_UNKNOWN).cmi_init_value, 5.0)
      << "the reference stands for UNKNOWN, which takes the value";
}

} // namespace
