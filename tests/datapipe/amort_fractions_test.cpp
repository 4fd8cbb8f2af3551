// The amortisation fractions utility: a schedule made from known fractions gives those
// fractions back (fixture with its expected output), and the refusals of bad schedules,
// including the zero divisors and the reinvestment period below 1.
//
// The fixture's schedule comes from the model P(i) = B F(i) + sum_j<i R(j) G(i - j) with B = 100,
// R = 10, 20 (k = 2), F = 0.5, 0.3, 0.2 and G = 0.6, 0.3, 0.1: P = 50, 36, 35, 7, 2.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "datapipe/dp_test_util.h"

namespace {


// A schedule with its format at its head; env lines and records as given.
std::string make_schedule(const std::string &name, const std::vector<std::string> &env,
                          const std::vector<std::string> &records) {
  // The fixture serves as a template: its text before INIT_BAL and its format block are kept,
  // while its own env lines and records are dropped. A case can therefore leave a variable out
  // altogether.
  std::string text = slurp(test_data("amort_src.idl"));
  const size_t fmt_at = text.find("=ENV INIT_BAL");
  const size_t format_at = text.find("=FORMAT");
  std::string head = text.substr(0, fmt_at);
  for (const auto &e : env) head += e + "\n";
  const size_t end_at = text.find("=END\n");
  // The 5 is the length of "=END" plus its newline, so the format block is copied with its
  // terminator and the first record starts on a fresh line.
  std::string out = head + text.substr(format_at, end_at + 5 - format_at);
  for (const auto &r : records) out += r + "\n";
  const std::string path = scratch_path(name);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // path is handed to a reader.
  std::ofstream(path, std::ios::binary) << out;
  return path;
}

struct AmortRun {
  MsgSink sink;
  // Stays -1 when the schedule could not be opened, which keeps that apart from the utility's own
  // 0 and 1.
  int32_t rc = -1;
  std::vector<std::pair<double, double>> fractions; // (F, G) per period
};

// Runs the utility on one schedule and reads its output file back. A failed open or a non-zero
// return code leaves the fractions empty.
AmortRun run(const std::string &src) {
  AmortRun r;
  dpp dp = dp_open_datapipe(src.c_str(), DP_READ, src.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &r.sink);
  EXPECT_NE(dp, nullptr) << r.sink.all();
  if (!dp) return r;
  // Each run writes the same output path, so a test that inspects the file must do so before the
  // next run.
  const std::string out = scratch_path("amort_out.idl");
  r.rc = dp_util_calc_amort_frac(dp, out.c_str(), test_data("amort_out.fmt").c_str());
  dp_close_datapipe(&dp);
  if (r.rc != 0) return r;
  // Reading back has its own sink, so its messages do not mix with those the tests check in
  // r.sink.
  MsgSink sink;
  dpp o = dp_open_datapipe(out.c_str(), DP_READ, out.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  EXPECT_NE(o, nullptr) << sink.all();
  while (o && dp_read_datapipe(o) == 0) r.fractions.emplace_back(o->vals[3].v.d, o->vals[4].v.d);
  dp_close_datapipe(&o);
  return r;
}

TEST(DatapipeAmortFractions, FractionsOfAKnownModel) {
  AmortRun r = run(test_data("amort_src.idl"));
  ASSERT_EQ(r.rc, 0) << r.sink.all();
  EXPECT_TRUE(r.sink.msgs.empty()) << r.sink.all();
  // With n = 5 and k = 2 the last periods hold reinvestment terms alone: 2 = 20 G(3) gives 0.1,
  // then 7 = 10(0.1) + 20 G(2) gives 0.3. Period 3 is then 35 = 100(0.2) + 10(0.3) + 20(0.6).
  const double F[] = {0.5, 0.3, 0.2, DP_NA_DBL, DP_NA_DBL};
  const double G[] = {0.6, 0.3, 0.1, DP_NA_DBL, DP_NA_DBL};
  ASSERT_EQ(r.fractions.size(), 5u);
  for (size_t m = 0; m < 5; ++m) {
    if (F[m] == DP_NA_DBL) EXPECT_EQ(r.fractions[m].first, DP_NA_DBL) << "F not computed past k + 1";
    else EXPECT_NEAR(r.fractions[m].first, F[m], 1e-9) << m;
    if (G[m] == DP_NA_DBL) EXPECT_EQ(r.fractions[m].second, DP_NA_DBL) << "G not computed past L";
    else EXPECT_NEAR(r.fractions[m].second, G[m], 1e-9) << m;
  }
  // The whole text is compared, which also covers the fields and number formatting that the
  // tolerance checks above do not look at.
  EXPECT_EQ(slurp(scratch_path("amort_out.idl")), slurp(test_data("amort_out.expected")));
}

TEST(DatapipeAmortFractions, TotalsWithinOneAreAbsorbed) {
  // Principal short by 0.8 of balance plus reinvestments: accepted, B' = 129.2 - 30; the
  // fractions still sum to 1.
  AmortRun r = run(make_schedule("amort_short.idl", {"=ENV INIT_BAL 100", "=ENV REINV_PER 2"},
                            {"1|10|49.2", "2|20|36", "3|0|35", "4|0|7", "5|0|2"}));
  ASSERT_EQ(r.rc, 0) << r.sink.all();
  double sumF = 0, sumG = 0;
  for (const auto &[f, g] : r.fractions) {
    // DP_NA_DBL marks a fraction that was not computed and must stay out of the sums.
    if (f != DP_NA_DBL) sumF += f;
    if (g != DP_NA_DBL) sumG += g;
  }
  // G is still 0.6, 0.3, 0.1, so the principal left for F is 49.2, 36 - 6 = 30 and 35 - 15 = 20.
  // These add up to 99.2, which is B', hence the sum of 1.
  EXPECT_NEAR(sumF, 1, 1e-12);
  EXPECT_NEAR(sumG, 1, 1e-12);
}

TEST(DatapipeAmortFractions, RefusedSchedules) {
  struct Case {
    std::vector<std::string> env, records;
    const char *message;
    const char *reason;
  };
  const std::vector<std::string> env = {"=ENV INIT_BAL 100", "=ENV REINV_PER 2"};
  const std::vector<std::string> good = {"1|10|50", "2|20|36", "3|0|35", "4|0|7", "5|0|2"};
  // The two zero-divisor cases have matching totals, so the totals check cannot refuse them first:
  // 5 + 3 + 2 + 100 = 100 + 10, and 5 + 3 + 22 = 0 + 30, where B' = 30 - 30 = 0.
  const Case cases[] = {
      {{"=ENV REINV_PER 2"}, good, "ERROR: DP_UTIL_CALC_AMORT_FRAC: ENV INIT_BAL missing", "no balance"},
      {{"=ENV INIT_BAL \"x\"", "=ENV REINV_PER 2"}, good,
       "ERROR: DP_UTIL_CALC_AMORT_FRAC: ENV INIT_BAL must be a number", "a text balance"},
      {env, {"1|10|50", "2|20|-36", "3|0|35"}, "ERROR: DP_UTIL_CALC_AMORT_FRAC: bad/missing PRINC_PMT(2)",
       "a negative principal"},
      {env, {"1|10|50", "2||36", "3|0|35"}, "ERROR: DP_UTIL_CALC_AMORT_FRAC: bad/missing REINV_BAL(2)",
       "a missing reinvestment"},
      {env, {"1|10|50", "2|20|36"}, "ERROR: DP_UTIL_CALC_AMORT_FRAC: # of records (2) not longer than REINV_PER (2)",
       "n = k"},
      {env, {"1|10|52", "2|20|36", "3|0|35", "4|0|7", "5|0|2"},
       "ERROR: DP_UTIL_CALC_AMORT_FRAC: sum of PRINC_PMT (132.00) not match sum of INIT_BAL, REINV_BAL (130.00)",
       "totals 2 apart"},
      {{"=ENV INIT_BAL 100", "=ENV REINV_PER 0"}, good,
       "ERROR: DP_UTIL_CALC_AMORT_FRAC: REINV_PER (0) must be at least 1", "no reinvestment period"},
      {env, {"1|10|5", "2|0|3", "3|0|2", "4|0|100"},
       "ERROR: DP_UTIL_CALC_AMORT_FRAC: REINV_BAL(2) is 0 - fractions of reinvested amounts undefined",
       "R(k) = 0 would divide by zero"},
      {{"=ENV INIT_BAL 0", "=ENV REINV_PER 2"}, {"1|10|5", "2|20|3", "3|0|22"},
       "ERROR: DP_UTIL_CALC_AMORT_FRAC: PRINC_PMT less REINV_BAL (0.00) is 0 - fractions of INIT_BAL undefined",
       "B' = 0 would divide by zero"},
  };
  int n = 0;
  for (const Case &c : cases) {
    AmortRun r = run(make_schedule("amort_bad" + std::to_string(n++) + ".idl", c.env, c.records));
    // Exactly 1 is expected, since -1 would mean the schedule never reached the utility.
    EXPECT_EQ(r.rc, 1) << c.reason;
    EXPECT_TRUE(r.sink.has(c.message)) << c.reason << "\n" << r.sink.all();
  }
  // Reinvestments after the reinvestment period are ignored, also negative ones.
  AmortRun r = run(make_schedule("amort_late.idl", env, {"1|10|50", "2|20|36", "3|-4|35", "4|9|7", "5|0|2"}));
  // The principal totals 130 = 100 + 10 + 20. Counting the late -4 and 9 would make the other side
  // 135, too far apart to be accepted.
  EXPECT_EQ(r.rc, 0) << r.sink.all();
}

} // namespace
