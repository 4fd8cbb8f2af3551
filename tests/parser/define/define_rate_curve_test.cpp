// DEFINE RATE_CURVE: inline curves, named curves of the reference table (read once per
// environment), the node checks, the level-10 reports, and the table's refusals.
#include "parser/define/define_rate_curve.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "parser/define/define_fixture.h"

namespace {

// The level from which a second curve, or a curve after a Treasury reference, is refused; one
// below it both pass.
constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;

// A RATECRV table of NAME and CURVE rows in a directory of its own; returns the directory.
std::string write_curve_table(const char *dirname, const std::vector<std::string> &rows,
                              bool with_curve_field = true) {
  // The trailing slash matters, because file names are appended to the result directly. An
  // existing directory is reused, and opening the stream replaces a table left there earlier.
  const std::string dir = std::string(::testing::TempDir()) + dirname + "/";
  ::mkdir(dir.c_str(), 0755);
  std::ofstream out(dir + "ratecrv.idl");
  out << "=MAX_RECORD_LENGTH 200\n=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
      << " SNAME___ SPOSMARK EPOSMARK LENGTH REPTYPE\n"
      << " NAME     \"\"       \"|\"          20 CHAR\n";
  // Leaving this row out produces a table without the CURVE column, which the reader must refuse
  // as lacking a mandatory field.
  if (with_curve_field) out << " CURVE    :\"|\"     \"|\"         150 CHAR\n";
  out << "=END\n";
  for (const std::string &r : rows) out << r << "\n";
  return dir;
}

// The environment starts with its default curve, the deal's current one as set-up leaves it.
struct CurveDeal : DefineDeal {
  ratecrv *default_curve = nullptr;
  // Puts a default curve in the environment's list before any record is read, so a curve defined
  // by a test becomes entry 1 and the count becomes 2.
  explicit CurveDeal(int32_t level = 0) : DefineDeal(level) {
    default_curve = cmo_alloc_ratecrvp(&deal, &env, 0);
    deal.treas_curve = default_curve;
  }
  // Frees the curves before the array that points to them, then zeroes the counters so that the
  // base fixture's teardown finds an empty list.
  ~CurveDeal() {
    for (int32_t i = 0; i < env.n_ratecrvs; ++i) cmo_free_ratecrvp(&deal, &env.ratecrvs[i]);
    cmo_release(&deal, env.ratecrvs);
    env.n_ratecrvs = env.ratecrvs_capacity = 0;
  }
  // "term:index" of each node of the deal's current curve.
  std::string nodes() {
    const ratecrv *c = deal.treas_curve;
    if (!c) return "none";
    std::string text;
    for (int32_t i = 0; i < c->npoints; ++i) {
      char buf[40];
      // Terms are in years and %g drops trailing zeros, so 3 MO prints as 0.25 and 1 YR as 1.
      std::snprintf(buf, sizeof buf, "%g:%d ", c->terms[i], c->indexes[i]);
      text += buf;
    }
    return text;
  }
};

} // namespace

TEST(DefineRateCurve, InlineCurves) {
  struct Case {
    const char *record;
    const char *nodes; // empty with a message
    const char *message;
  };
  // Commas between nodes are optional. Terms are compared after conversion to a common unit, so 12
  // MO after 1 YR is refused as equal, and the first term must be above zero. The bare record is
  // valid and gives a curve without nodes, which is why its expected text is empty rather than
  // null.
  const Case cases[] = {
      {"DEFINE RATE_CURVE 3 MO CMT_3MO, 1 YR CMT_1YR, 5 YR CMT_5YR\n", "0.25:4 1:5 5:6 ", ""},
      {"DEFINE RATE_CURVE 6 MO CMT_6MO 2 YR CMT_2YR\n", "0.5:13 2:12 ", ""},
      {"DEFINE RATE_CURVE\n", "", ""},
      {"DEFINE RATE_CURVE 1 YR CMT_1YR, 12 MO CMT_1YR\n", nullptr,
       "For deal DEFDEAL Incorrect node 12 in DEFINE RATE_CURVE. Node terms should increase"},
      {"DEFINE RATE_CURVE 0 MO CMT_3MO\n", nullptr,
       "For deal DEFDEAL Incorrect node  0 in DEFINE RATE_CURVE. Node terms should increase"},
      {"DEFINE RATE_CURVE 3 WK CMT_3MO\n", nullptr, "MO or YR expected"},
      {"DEFINE RATE_CURVE 3 MO NOSUCH\n", nullptr, "Unknown index name NOSUCH"},
      {"DEFINE RATE_CURVE \"\"\n", nullptr,
       "Deal DEFDEAL DEFINE RATE_CURVE \"\". Incorrect curve name"},
  };
  for (const Case &c : cases) {
    CurveDeal d;
    expect_outcome(d, [&] { return d.dispatch(c.record); }, c.message, c.record);
    // A null node text marks a refused record, which has no curve to inspect.
    if (!c.nodes) continue;
    EXPECT_EQ(d.nodes(), c.nodes) << c.record;
    EXPECT_EQ(d.env.n_ratecrvs, 2) << "the curve joins the environment's list";
    EXPECT_EQ(d.env.ratecrvs[1], d.deal.treas_curve);
  }
}

TEST(DefineRateCurve, NodeLimit) {
  std::string record = "DEFINE RATE_CURVE";
  for (int i = 1; i <= 101; ++i) record += " " + std::to_string(i) + " MO PRIME,";
  CurveDeal d;
  expect_refused(d, [&] { return d.dispatch(record + "\n"); },
                 "DEFINE RATE_CURVE: about to parse 101'th node.  Max # allowed is 100", "101");
  CurveDeal ok;
  // Cuts the record just before node 101. The comma after node 100 stays, so this also shows that
  // a trailing comma is accepted.
  record.resize(record.rfind(" 101 MO"));
  ASSERT_EQ(ok.dispatch(record + "\n"), 0) << ok.msg();
  EXPECT_EQ(ok.deal.treas_curve->npoints, 100);
}

TEST(DefineRateCurve, NamedCurvesAreReadOnce) {
  const std::string dir =
      write_curve_table("ratecrv_named", {"TSY|3 MO CMT_3MO, 10 YR CMT_10YR|", "EMPTY||"});
  CurveDeal d;
  d.deal.conv.idl_dir = dir;
  ASSERT_EQ(d.dispatch("DEFINE RATE_CURVE \"TSY\"\n"), 0) << d.msg();
  EXPECT_EQ(d.nodes(), "0.25:4 10:8 ");
  ASSERT_NE(d.deal.treas_curve, nullptr);
  EXPECT_STREQ(d.deal.treas_curve->name, "TSY");
  const ratecrv *first = d.deal.treas_curve;
  // Going back to the default makes the later comparison meaningful: the second record itself has
  // to select the named curve again.
  d.deal.treas_curve = d.default_curve; // as a second deal of the environment starts
  // With the table gone, the second definition can succeed only from the environment's list.
  std::remove((dir + "ratecrv.idl").c_str());
  ASSERT_EQ(d.dispatch("DEFINE RATE_CURVE \"TSY\"\n"), 0) << d.msg();
  EXPECT_EQ(d.deal.treas_curve, first) << "the environment's curve, not read again";
  EXPECT_EQ(d.env.n_ratecrvs, 2);
}

TEST(DefineRateCurve, TableRefusals) {
  const std::string dir = write_curve_table("ratecrv_refusals", {"TSY|1 YR CMT_1YR|", "EMPTY||"});
  const std::string nofields = write_curve_table("ratecrv_nofields", {"TSY|"}, false);
  struct Case {
    std::string dir;
    const char *record;
    std::string message;
  };
  // A name with no row gives "unable to find", while a row with an empty CURVE field gives "unable
  // to read". The path in the expected text is the directory followed by RATECRV.IDL in capitals,
  // although the table was written under a lower-case name.
  const Case cases[] = {
      {dir, "DEFINE RATE_CURVE \"OTHER\"\n",
       "for deal DEFDEAL unable to find RATE_CURVE name \"OTHER\" in file " + dir + "RATECRV.IDL"},
      {dir, "DEFINE RATE_CURVE \"EMPTY\"\n",
       "for deal DEFDEAL unable to read RATE_CURVE name \"EMPTY\" in file " + dir + "RATECRV.IDL"},
      {nofields, "DEFINE RATE_CURVE \"TSY\"\n",
       "Unable to find one of the mandatory fields in file " + nofields + "RATECRV.IDL"},
      {dir + "none/", "DEFINE RATE_CURVE \"TSY\"\n",
       "For deal DEFDEAL for DEFINE RATE_CURVE \"TSY\" unable to read file: \"" + dir +
           "none/RATECRV.IDL\""},
  };
  for (const Case &c : cases) {
    CurveDeal d;
    d.deal.conv.idl_dir = c.dir;
    expect_refused(d, [&] { return d.dispatch(c.record); }, c.message.c_str(), c.record);
  }
}

TEST(DefineRateCurve, LevelTenReports) {
  CurveDeal d(kModerate);
  // The default curve already in place does not count as a definition, so the first record passes
  // even at this level.
  ASSERT_EQ(d.dispatch("DEFINE RATE_CURVE 1 YR CMT_1YR\n"), 0) << d.msg();
  expect_refused(d, [&] { return d.dispatch("DEFINE RATE_CURVE 2 YR CMT_2YR\n"); },
                 "RATE_CURVE defined twice in CDI ", "a second curve");
  CurveDeal after(kModerate);
  // Stands in for an earlier record that used a Treasury reference, and so a curve the new one
  // would replace too late.
  after.deal.items.treas_refs_used = 1;
  expect_refused(after, [&] { return after.dispatch("DEFINE RATE_CURVE 1 YR CMT_1YR\n"); },
                 "RATE_CURVE should be defined before any \"TREAS\" references ",
                 "after a Treasury reference");
  CurveDeal quiet(kModerate - 1);
  quiet.deal.items.treas_refs_used = 1;
  ASSERT_EQ(quiet.dispatch("DEFINE RATE_CURVE 1 YR CMT_1YR\nDEFINE RATE_CURVE 2 YR CMT_2YR\n"), 0)
      << quiet.msg();
  EXPECT_EQ(quiet.nodes(), "2:12 ") << "the later curve takes effect";
}
