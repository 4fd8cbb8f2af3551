// The call recorder and its tables: the value texts of recorded vectors and pointers, the call
// formats and converters, the recorded settings in both directions, and a recording of a short
// session of public calls on the plain fixture deal, compared with the text it must hold and
// read back through the datapipe reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_stats.h"
#include "api/ocmo_tranchenum.h"
#include "api/recorder/call_matcher.h"
#include "api/recorder/call_recorder.h"
#include "api/recorder/played_vectors.h"
#include "api/recorder/recording_format.h"
#include "api/recorder/settings_table.h"
#include "datapipe/datapipe.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "support/temp_dir.h"

namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The records after the format head, one "FUNCTION|KEYWORD|VALUE" per record, as the datapipe
// reader gives them (marks removed, blanks trimmed).
std::vector<std::string> read_records(const std::string &path) {
  std::vector<std::string> out;
  dpp dp = dp_open_datapipe(path.c_str(), DP_READ, nullptr, DP_FMT_IN_DATA, nullptr, nullptr);
  if (!dp) return {"(no datapipe)"};
  dp_closer closer{dp};
  while (dp_read_datapipe(dp) == 0) {
    std::string rec;
    for (int f = 0; f < 3; ++f) {
      const dataval &v = dp->vals[f];
      rec += (f ? "|" : "") + std::string(v.v.s ? v.v.s : "");
    }
    out.push_back(rec);
  }
  return out;
}

std::string ptr(const void *p) { return isr_pointer_text(p); }

TEST(RecordingValues, VectorJoiner) {
  const int32_t ints[] = {1, 2, 3};
  const double dbls[] = {0.5, 2.0};
  const double odd[] = {0.1234567};
  const double huge[] = {1e33}; // 42 characters with its bar: past the room of one value
  const long longs[] = {20200101L, -4L};
  struct Case {
    int kind;
    const double *d;
    const int32_t *i;
    const long *l;
    int n;
    const char *text;
    const char *why;
  };
  const Case cases[] = {
      {ISR_VECT_INT, nullptr, ints, nullptr, 3, "1|2|3", "ints joined, no bar after the last"},
      {ISR_VECT_INT, nullptr, ints, nullptr, 0, "", "no values: empty text"},
      {ISR_VECT_DBL, dbls, nullptr, nullptr, 2, "0.500000|2.000000", "six decimals"},
      {ISR_VECT_DBL, odd, nullptr, nullptr, 1, "0.123457", "a double rounds to six decimals"},
      {ISR_VECT_LONG, nullptr, nullptr, longs, 2, "20200101|-4", "longs"},
      {ISR_VECT_DBL, nullptr, ints, nullptr, 3, "NULL", "values of another kind are absent"},
      {ISR_VECT_DBL, huge, nullptr, nullptr, 1, "", "a value past the room is left out"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(isr_make_vect_str(nullptr, nullptr, c.kind, c.d, c.i, c.l, c.n), c.text) << c.why;
}

TEST(RecordingValues, NullPointerTexts) {
  struct Case {
    const char *text;
    int null;
  };
  const Case cases[] = {{nullptr, 1}, {"", 1}, {"0", 1}, {"000", 1}, {"0x0", 0}, {"(nil)", 0}};
  for (const Case &c : cases) EXPECT_EQ(is_null_str(c.text), c.null) << (c.text ? c.text : "null");
  // A null address is recorded so that it reads back as null.
  EXPECT_EQ(is_null_str(ptr(nullptr).c_str()), 1);
  int x = 0;
  EXPECT_EQ(is_null_str(ptr(&x).c_str()), 0);
}

TEST(CallMatcher, CallFormats) {
  struct Case {
    int call;
    const char *format;
  };
  const Case cases[] = {
      {1, "%p,%s,%s,%d,%ld,%d,%d,#ocmo_deal_arg_8(%p),#ocmo_deal_arg_9(%p),"},
      {2, "%p,%ld,%d,%d,#ocmo_cashflows_arg_5(%p),%p,%p,%d,%p,"},
      {3, "%p,%d,%f,%d,%f,"},
      {8, "%p,%s,"},
      {12, "%p,"},
      {13, "%p,%d,"},
      {0, ""},
      {14, ""},
  };
  for (const Case &c : cases) {
    std::string format;
    isr_match_fcn_call_format(c.call, format);
    EXPECT_EQ(format, c.format) << c.call;
  }
}

TEST(CallMatcher, ScalarConverters) {
  isr_play_ctx ctx;
  char tilde[] = "a~b";
  char null_text[] = "NULL";
  EXPECT_STREQ(isr_conv_str(nullptr, ISR_MODE_PERFORM, &ctx, tilde), "a\nb");
  EXPECT_EQ(isr_conv_str(nullptr, ISR_MODE_PERFORM, &ctx, null_text), nullptr);
  EXPECT_EQ(isr_conv_int(nullptr, ISR_MODE_PERFORM, &ctx, "  -12x"), -12);
  EXPECT_EQ(isr_conv_int(nullptr, ISR_MODE_PERFORM, &ctx, "abc"), 0);
  EXPECT_EQ(isr_conv_long(nullptr, ISR_MODE_PERFORM, &ctx, "20200101"), 20200101L);
  EXPECT_DOUBLE_EQ(isr_conv_dbl(nullptr, ISR_MODE_PERFORM, &ctx, "1.5e2"), 150.0);
  EXPECT_EQ(isr_conv_int(nullptr, 7, &ctx, "5"), 0); // an unknown mode does nothing
  EXPECT_EQ(ctx.nparams, 0);                           // only check mode counts
}

// The checks of a CALL record's texts, with the message each failure leaves.
TEST(CallMatcher, CheckMode) {
  struct Case {
    int call;
    std::vector<const char *> texts;
    int nparams;
    const char *message;
  };
  const Case cases[] = {
      {2, {"0x1", "60", "1", "3", "#ocmo_cashflows_arg_5(0x2)", "0", "0x3", "0", "0"}, 9,
       "OCMO_ISR_PLAY: Unable to find SET for parameter 5 (#ocmo_cashflows_arg_5(0x2)) for "
       "CALL=ocmo_cashflows"},
      {2, {"0x1", "60", "1", "3", "1.5", "0", "0x3", "0", "0"}, 9,
       "OCMO_ISR_PLAY: Incorrect parameter 5 (1.5) for CALL=ocmo_cashflows - should be #-var "
       "reference"},
      {2, {"0x1", "60", "1", "3", "#ocmo_cashflows_arg_5(0x2)", "0x9", "0x3", "0", "0"}, 9,
       "OCMO_ISR_PLAY: Non NULL parameter 6 (0x9) for CALL=ocmo_cashflows= is not supported by "
       "ocmo_isr_play(). "},
      {1, {"0", " ", "D", "0", "0", "0", "0", "#ocmo_deal_arg_8(0)", "1.5"}, 9,
       "OCMO_ISR_PLAY: Incorrect parameter 9 (1.5) for CALL=ocmo_deal= - should be #-var "
       "reference"},
      {1, {"0", " ", "D", "0", "0", "0", "0", "#ocmo_deal_arg_8(0)"}, 9,
       "OCMO_ISR_PLAY: Incorrect parameters for CALL=ocmo_deal=  ( parameter 9 is NULL)"},
      {8, {"0x1", "A"}, 2, ""},
  };
  for (const Case &c : cases) {
    isr_play_ctx ctx;
    isr_definevar var;
    var.name = "#ocmo_deal_arg_8(0)";
    ctx.definevars.push_back(var);
    std::vector<std::string> store(c.texts.begin(), c.texts.end());
    std::vector<char *> texts;
    for (std::string &t : store) texts.push_back(t.data());
    isr_match_fcn_call(ISR_MODE_CHECK, &ctx, c.call, nullptr, nullptr, texts.data(),
                       static_cast<int>(texts.size()));
    EXPECT_EQ(ctx.nparams, c.nparams) << c.message;
    EXPECT_EQ(ctx.message, c.message);
  }
}

TEST(CallMatcher, VectorLookupLowerCasesTheReference) {
  isr_play_ctx ctx;
  isr_definevar var;
  var.name = "#ocmo_cashflows_arg_5(0x7ffd)";
  var.dvals = {0.0, 6.0};
  var.count = 2;
  ctx.definevars.push_back(var);
  char text[] = "#OCMO_CASHFLOWS_ARG_5(0X7FFD)";
  const double *values = isr_conv_dbl_vect(nullptr, ISR_MODE_PERFORM, &ctx, 2, 4, text);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values[1], 6.0);
  EXPECT_EQ(ctx.message, "");
}

TEST(PlayedVectors, ParserAndVariables) {
  struct Case {
    const char *text;
    std::vector<double> values;
    const char *why;
  };
  const Case cases[] = {
      {nullptr, {}, "absent"},
      {"NULL", {}, "NULL"},
      {"", {}, "empty: no values"},
      {" 1.5 | -2|x", {1.5, -2.0, 0.0}, "trimmed pieces; no digits give 0"},
      {"0.500000|2.000000", {0.5, 2.0}, "as the joiner writes them"},
  };
  for (const Case &c : cases) {
    int32_t n = -1;
    EXPECT_EQ(isr_conv_string_to_vector(nullptr, c.text, &n), c.values) << c.why;
    EXPECT_EQ(n, static_cast<int32_t>(c.values.size())) << c.why;
  }
  std::string many;
  for (int i = 0; i < 1500; ++i) many += "7|";
  int32_t n = 0;
  EXPECT_EQ(isr_conv_string_to_int_vector(nullptr, many.c_str(), &n).size(), 1200u);
  EXPECT_EQ(n, 1200);
  EXPECT_EQ(isr_conv_string_to_longint_vector(nullptr, "20200101|3", &n),
            (std::vector<long>{20200101L, 3L}));

  isr_play_ctx ctx;
  isr_set_definevar(&ctx, "#ocmo_deal_arg_8(0x1)", "1.9|-2.7");
  isr_set_definevar(&ctx, "#ocmo_deal_arg_8(0x1)", "3.5"); // redefines the same entry
  ASSERT_EQ(ctx.definevars.size(), 1u);
  EXPECT_EQ(ctx.definevars[0].dvals, std::vector<double>{3.5});
  EXPECT_EQ(ctx.definevars[0].ivals, (std::vector<int32_t>{3, 0})) << "count + 1 ints";
  isr_set_definevar(&ctx, "#ocmo_deal_arg_9(0x2)", "-2.7|1");
  EXPECT_EQ(ctx.definevars[1].ivals, (std::vector<int32_t>{-2, 1, 0})) << "toward zero";
  isr_set_definevar(&ctx, "#ocmo_deal_arg_9(0x2)", "NULL");
  EXPECT_TRUE(ctx.definevars[1].ivals.empty());
}

// Record mode of the opening section through a match list: only non-zero settings, in table
// order, with the closing schedule case 11 shown as 10.
TEST(RecordedSettings, OpeningSectionWritesSetFieldsOnly) {
  OCMOMISC s{};
  s.ocmomisc_use_hist = 1;
  s.ocmomisc_closing_sched_case = 11;
  char dir[] = "idx\ndir";
  s.ocmomisc_idx_directory = dir;
  double rates[] = {5.5, 6.25};
  s.ocmomisc_cluster.cluster_ngrossrates = 2;
  s.ocmomisc_cluster.cluster_vgrossrates = rates;
  s.ocmomisc_user = &s;
  s.ocmomisc_alteropt.alto_explode_contribution_min = std::nan("");
  isr_cmd_list list;
  isr_match_set(ISR_MODE_RECORD, ISR_DEST_LIST, nullptr, ISR_CALL_DEAL, &s, nullptr, nullptr,
                nullptr, &list);
  std::vector<std::string> got;
  for (const isr_cmd &c : list) got.push_back(c.keyword + "=" + c.value);
  const std::vector<std::string> want = {
      "ocmomiscp->ocmomisc_use_hist=1",
      "ocmomiscp->ocmomisc_closing_sched_case=10",
      "ocmomiscp->ocmomisc_idx_directory=idx~dir",
      "ocmomiscp->ocmomisc_user=NOPLAY_PTR",
      "ocmomiscp->ocmomisc_cluster.cluster_ngrossrates=2",
      "ocmomiscp->ocmomisc_cluster.cluster_vgrossrates=5.500000|6.250000",
      "ocmomiscp->ocmomisc_alteropt.alto_explode_contribution_min=nan",
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(s.ocmomisc_closing_sched_case, 11);
  EXPECT_EQ(list[0].step, ISR_KIND_CALLBACK_MATCH);
}

// Set mode into a settings record: paths compared without regard to case, texts with "~" as
// newlines, pointers cleared, vectors only once their count allows them.
TEST(RecordedSettings, SetModeStores) {
  OCMOMISC s{};
  s.ocmomisc_user = &s;
  auto play = [&](const char *path, const char *value) {
    std::string v = value;
    isr_match_set(ISR_MODE_SET, 0, nullptr, 0, &s, nullptr, v.data(), path, nullptr);
  };
  play("ocmomiscp->ocmomisc_cluster.cluster_vgrossrates", "1.5|2.5"); // count still 0: ignored
  EXPECT_EQ(s.ocmomisc_cluster.cluster_vgrossrates, nullptr);
  play("OCMOMISCP->OCMOMISC_USE_HIST", "1");
  play("ocmomiscp->ocmomisc_closing_sched_case", "10");
  play("ocmomiscp->ocmomisc_idx_filename", "a~b");
  play("ocmomiscp->ocmomisc_user", "NOPLAY_PTR");
  play("ocmomiscp->ocmomisc_cluster.cluster_ngrossrates", "2");
  play("ocmomiscp->ocmomisc_cluster.cluster_vgrossrates", "1.5|2.5");
  play("ocmomiscp->no_such_field", "3");
  EXPECT_EQ(s.ocmomisc_use_hist, 1);
  EXPECT_EQ(s.ocmomisc_closing_sched_case, 10);
  ASSERT_NE(s.ocmomisc_idx_filename, nullptr);
  EXPECT_STREQ(s.ocmomisc_idx_filename, "a\nb");
  EXPECT_EQ(s.ocmomisc_user, nullptr);
  ASSERT_NE(s.ocmomisc_cluster.cluster_vgrossrates, nullptr);
  EXPECT_EQ(s.ocmomisc_cluster.cluster_vgrossrates[1], 2.5);
  play("ocmomiscp->ocmomisc_cluster.cluster_vgrossrates", "NULL"); // releases the vector
  EXPECT_EQ(s.ocmomisc_cluster.cluster_vgrossrates, nullptr);
  play("ocmomiscp->ocmomisc_idx_filename", "NULL");
  EXPECT_EQ(s.ocmomisc_idx_filename, nullptr);
}

// The handle's sections on an opened deal: the index callback's entry by destination code, the
// index forecast's guards, and set mode into the handle (its texts from the deal's context).
TEST(RecordedSettings, HandleSections) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  OCMO *h = open_fixture(&s, "PLAINDEAL");
  ASSERT_NE(h, nullptr);
  char name[] = "LIBOR_1MO";
  h->ocmo_index_current_subname = name;
  h->ocmo_calc_disc_margin = 2;
  auto record = [&](int call, int dest) {
    isr_cmd_list list;
    isr_match_set(ISR_MODE_RECORD, dest, nullptr, call, &s, h, nullptr, nullptr, &list);
    std::vector<std::string> got;
    for (const isr_cmd &c : list) got.push_back(c.keyword + "=" + c.value);
    return got;
  };
  EXPECT_EQ(record(ISR_CALL_INDEX_CALLBACK, ISR_DEST_LIST),
            std::vector<std::string>{"ocmop->ocmo_index_current_subname=LIBOR_1MO"});
  h->ocmo_index_current_subname = nullptr;
  // Method 0: neither the dates nor the determination method are examined.
  EXPECT_EQ(record(ISR_CALL_SET_INDEX_FORECAST, ISR_DEST_LIST),
            (std::vector<std::string>{"ocmop->ocmo_index_fcastp->inf_index_fcast_method=0",
                                      "ocmop->ocmo_index_fcastp->inf_nindex_rates=0",
                                      "ocmop->ocmo_index_fcastp->inf_vindex_rates=NULL"}));
  EXPECT_EQ(record(0, ISR_DEST_LIST), std::vector<std::string>{}) << "no section";

  std::string value = "a~b";
  isr_match_set(ISR_MODE_SET, 0, nullptr, 0, &s, h, value.data(),
                "ocmop->ocmo_calc_disc_margin_index_subname", nullptr);
  ASSERT_NE(h->ocmo_calc_disc_margin_index_subname, nullptr);
  EXPECT_STREQ(h->ocmo_calc_disc_margin_index_subname, "a\nb");
  // The handle does not own a played text: the one who plays it in releases it.
  cmo_release(h->ocmo_cmop, h->ocmo_calc_disc_margin_index_subname);
  value = "0";
  // Stands in sections D and F: both entries store it.
  isr_match_set(ISR_MODE_SET, 0, nullptr, 0, &s, h, value.data(), "ocmop->ocmo_calc_disc_margin",
                nullptr);
  EXPECT_EQ(h->ocmo_calc_disc_margin, 0);
  value = "1";
  isr_match_set(ISR_MODE_SET, 0, nullptr, 0, nullptr, nullptr, value.data(),
                "ocmop->ocmo_calc_disc_margin", nullptr); // no handle yet: ignored
  EXPECT_EQ(h->ocmo_calc_disc_margin, 0);
  ocmo_free(&h);
}

// A recorded session on the plain fixture deal: the open with one non-zero setting, a tranche
// look-up and the free.
TEST(CallRecorder, SessionOnFixtureDeal) {
  TempDir tmp("ocmo_call_recorder_session");
  const std::string file = tmp.path("session.isr");
  OpenSlots slots;
  OCMOMISC s{};
  s.ocmomisc_use_hist = 1;
  s.ocmomisc_isr_fn = const_cast<char *>(file.c_str());
  OCMO *h = ocmo_deal(&s, kOpenDirs.c_str(), "PLAINDEAL", 0, 0, 0, 0, nullptr, nullptr);
  ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
  EXPECT_EQ(ocmo_tranchenum(h, "B"), ocmo_tranchenum(h, "B"));
  h->ocmo_return_if_error = 1;
  ocmo_stats(h, 1, 100.0, 0, 99.5); // no cash flows yet: fails inside the recorded call
  OCMO **loc = &h;
  ocmo_free(&h);
  EXPECT_EQ(h, nullptr);

  const std::string call = ptr(&s) + "," + kOpenDirs + ",PLAINDEAL,0,0,0,0,#ocmo_deal_arg_8(0),"
                           "#ocmo_deal_arg_9(0)";
  const std::vector<std::string> want = {
      "||",
      "ISR_VERSION|1.0|3.4e_p2",
      "||",
      "SET|ocmomiscp->ocmomisc_use_hist|1",
      "SET|#ocmo_deal_arg_8(0)|NULL",
      "SET|#ocmo_deal_arg_9(0)|NULL",
      "CALL|ocmo_deal|" + call,
  };
  std::vector<std::string> got = read_records(file);
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 7), want);
  // The rest: the files the open read, then the calls after it.
  size_t at = 7;
  while (at < got.size() && got[at].rfind("|OPEN FILE|", 0) == 0) ++at;
  EXPECT_GT(at, 7u) << "the deal file is recorded as opened";
  // The handle's address and the name, as the first look-up recorded them.
  const std::string handle_text = got.size() > at + 2 ? got[at + 2].substr(21) : "";
  const std::vector<std::string> rest = {
      "END_CALL|ocmo_deal|",
      "||",
      "CALL|ocmo_tranchenum|" + handle_text,
      "END_CALL|ocmo_tranchenum|",
      "||",
      "CALL|ocmo_tranchenum|" + handle_text,
      "END_CALL|ocmo_tranchenum|",
      "||",
      // Every setting of the statistics section, zeros included, then the call, which fails.
      "SET|ocmop->ocmo_ith_scenario|0",
      "SET|ocmop->ocmo_stats_pct_princ|100.000000",
      "SET|ocmop->ocmo_stats_pct_int|100.000000",
      "SET|ocmop->ocmo_stats_force_currencyp|NULL",
      "SET|ocmop->ocmo_stats_force_daycount_method|-2",
      "SET|ocmop->ocmo_stats_force_businessday_method|-2",
      "SET|ocmop->ocmo_stats_force_business_center|0",
      "SET|ocmop->ocmo_calc_disc_margin|0",
      "SET|ocmop->ocmo_calc_disc_margin_index_subname|NULL",
      "SET|ocmop->ocmo_py_basis_use_bal|0",
      "SET|ocmop->ocmo_py_basis_use_original_face|0",
      "SET|ocmop->ocmo_yldcrv_spread_method|0",
      "SET|ocmop->ocmo_yldcrv_explicit|0.000000",
      "SET|ocmop->ocmo_yldcrv_n_nodes|0",
      "SET|ocmop->ocmo_stats_yld_freq|0",
      "SET|ocmop->ocmo_stats_tax_rate|0.000000",
      "SET|ocmop->ocmo_stats_cf_cutoff|0.000000",
      "SET|ocmop->ocmo_stats_ignore_abpd_cfs|0",
      "SET|ocmop->ocmo_stats_access_known_cf_nmon|0",
      "CALL|ocmo_stats|" + handle_text.substr(0, handle_text.size() - 2) +
          ",1,100.000000,0,99.500000",
      "|RUNTIME ERROR|OCMO_STATS: prerequisite is OCMO_CASHFLOWS or OCMO_PAY_1PERIOD, (at time "
      "20240225, month 1)~  (Run-time parsing error at line #15 of " + kOpenDir +
          "/PLAINDEAL.CDI)",
      "END_CALL|ocmo_stats|",
      "||",
      "CALL|ocmo_free|" + ptr(loc),
      "END_CALL|ocmo_free|",
      "||",
  };
  EXPECT_EQ(std::vector<std::string>(got.begin() + static_cast<long>(at), got.end()), rest);
  EXPECT_EQ(handle_text.substr(handle_text.size() - 2), ",B");

  // The lines themselves: marks with nothing between, trailing blanks dropped, the indentation
  // of a record written while a call runs.
  const std::string text = read_file(file);
  EXPECT_NE(text.find("\nSET===ocmomiscp->ocmomisc_use_hist===1===\n"), std::string::npos);
  EXPECT_NE(text.find("\n  ===OPEN FILE==="), std::string::npos);
  EXPECT_NE(text.find("\n  ===RUNTIME ERROR===OCMO_STATS: "), std::string::npos);
  EXPECT_NE(text.find("\n=========\nISR_VERSION===1.0===3.4e_p2===\n=========\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nEND_CALL===ocmo_free======\n=========\n"), std::string::npos);
}

// A failed parse closes the open's call with the reason the caller reads.
TEST(CallRecorder, FailedOpenEndsWithTheParsingError) {
  TempDir tmp("ocmo_call_recorder_badopen");
  const std::string file = tmp.path("bad.isr");
  OpenSlots slots;
  OCMOMISC s{};
  s.ocmomisc_isr_fn = const_cast<char *>(file.c_str());
  EXPECT_EQ(ocmo_deal(&s, kOpenDirs.c_str(), "BADRECORD", 0, 0, 0, 0, nullptr, nullptr), nullptr);
  ASSERT_NE(s.ocmomisc_err_msg1, nullptr);
  const std::string reason = s.ocmomisc_err_msg1;
  std::vector<std::string> got = read_records(file);
  ASSERT_GE(got.size(), 3u);
  const std::vector<std::string> end(got.end() - 3, got.end());
  std::string shown = reason;
  for (char &c : shown)
    if (c == '\n') c = '~';
  EXPECT_EQ(end, (std::vector<std::string>{"|PARSING ERROR|" + shown, "END_CALL|ocmo_deal|", "||"}));
  ocmo_settings_clear_error_area(&s);
}

TEST(CallRecorder, UnwritableFileFailsTheOpen) {
  TempDir tmp("ocmo_call_recorder_unwritable");
  // A path under a plain file: no directory can be made on its way.
  std::string file = tmp.put("plain", "x") + "/x.isr";
  OpenSlots slots;
  OCMOMISC s{};
  s.ocmomisc_isr_fn = file.data();
  OCMO *h = ocmo_deal(&s, kOpenDirs.c_str(), "PLAINDEAL", 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(h, nullptr);
  ASSERT_NE(s.ocmomisc_err_msg1, nullptr);
  EXPECT_EQ(std::string(s.ocmomisc_err_msg1),
            "OCMO_DEAL: unable to open/write to ISR file ocmomisc_isr_fn = " + file);
  ocmo_settings_clear_error_area(&s);
}

} // namespace
