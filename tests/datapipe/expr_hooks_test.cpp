// Format expressions: computed fields in dependency order, the NA rule, the datapipe's symbols
// and functions, checks in QA mode, skip conditions, environment values and table lookups.
#include <gtest/gtest.h>

#include "datapipe/dp_test_util.h"

namespace {

// CALCEXPR and QAEXPR are widened with underscores to hold whole expressions. The space that ends
// the first literal is needed, because field_line() accepts a header word only when a space stands
// before it.
const std::string kHdr =
    " SNAME SPOS LENGTH REPTYPE_ CALCEXPR__________________________________________ "
    "QAEXPR________________________________";

// Without spos a field starts where the one before it ends. Giving "1" lets a field read from the
// first column although a computed field stands in front of it.
std::string fld(const char *name, const char *len, const char *rep, const char *calc = "",
                const char *qa = "", const char *spos = "") {
  return field_line(kHdr, {{"SNAME", name}, {"SPOS", spos}, {"LENGTH", len}, {"REPTYPE", rep},
                           {"CALCEXPR", calc}, {"QAEXPR", qa}});
}

// Keeps the format lines, the messages and the data alive for as long as the handle, which is
// given pointers to all three. The destructor closes the handle before the members are destroyed.
struct Opened {
  FmtLines lines;
  MsgSink sink;
  std::string data;
  dpp dp = nullptr;
  // The open stands in the body because it may already deliver messages, so the sink must exist by
  // then. When it fails, dp is null, and each test has to check that before using it.
  Opened(std::vector<std::string> fmt, std::string text) : lines(std::move(fmt)), data(std::move(text)) {
    dp = dp_open_datapipe(data.c_str(), DP_READ_MEMSTR, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  }
  ~Opened() { dp_close_datapipe(&dp); }
  // The index counts from 0, while FLDVAL and USEREXIST-style arguments inside a format count
  // fields from 1: val(0) is the value of FLDVAL(1).
  double val(int32_t i) { return dp_fld_dblval(dp, i, nullptr); }
};

// The version line selects computing in dependency order; leaving it out, with classic set, gives
// computing in field order. It goes in at the front so that it is read before =FORMAT.
std::vector<std::string> fmt_of(std::vector<std::string> fields, bool classic = false) {
  std::vector<std::string> f = {"=END_WITH_NEWLINE", "=FORMAT", kHdr};
  if (!classic) f.insert(f.begin(), "=DATAPIPE_VERSION 1.2");
  f.insert(f.end(), fields.begin(), fields.end());
  return f;
}

TEST(DatapipeExpr, ComputedFieldsAndNaRule) {
  struct Case {
    std::vector<std::string> fields;
    std::string data;
    std::vector<double> values;
    const char *reason;
  };
  // The expected values are those after the last record. DATE gets 10220, which is 010220 without
  // its leading zero, hence 20200102. The second line record starts at byte 2, so REC_SEQNUM is 2
  // / 1 + 1 = 3, and with 2 fields the sum is 5. The term 0*FLDVAL("S") adds nothing to G but
  // makes it wait for S, so that SETENV has run before GETENV: 5 * 10 = 50.
  const Case cases[] = {
      {{fld("A", "3", "FLOAT"), fld("B", "1", "FLOAT", "FLDVAL(\"A\")+1")}, "   \n", {DP_NA_DBL, DP_NA_DBL},
       "an empty field makes the sum NA"},
      {{fld("A", "3", "FLOAT"), fld("E", "1", "INT", "FLDEXIST(\"A\")")}, "   \n  0\n", {0, 1},
       "FLDEXIST of a field holding 0 is 1 (values of the last record)"},
      {{fld("A", "1", "FLOAT", "FLDVAL(\"B\")*2"), fld("B", "3", "FLOAT", "", "", "1")}, "  4\n", {8, 4},
       "a field waits for the field it reads"},
      {{fld("A", "2", "FLOAT", "FLDVAL(2)+FLDVAL(3)"), fld("B", "2", "FLOAT"), fld("C", "2", "FLOAT")},
       "  1 2\n", {3, 1, 2}, "fields by number from 1"},
      {{fld("D", "1", "YYYYMMDD", "DATE(10220,\"MMDDYY\")"), fld("U", "1", "INT", "USEREXIST(1)")}, " \n",
       {20200102, 0}, "DATE layout; USEREXIST without a user function"},
      {{fld("N", "1", "INT", "N_FLDS+REC_SEQNUM"), fld("T", "1", "INT", "TRUE+FALSE")}, " \n x\n", {5, 1},
       "symbols; line records are numbered by byte offset over a minimum length of 1"},
      {{fld("S", "1", "FLOAT", "SETENV(\"K\",FLDVAL(\"V\"))"), fld("V", "2", "FLOAT", "", "", "2"),
        fld("G", "1", "FLOAT", "GETENV(\"K\")*10+0*FLDVAL(\"S\")")},
       " 5\n", {5, 5, 50}, "SETENV then GETENV in field order"},
      {{fld("X", "1", "FLOAT", "USER(1)")}, " \n", {DP_NA_DBL}, "USER without a user function is NA"},
  };
  for (const Case &c : cases) {
    Opened o(fmt_of(c.fields), c.data);
    ASSERT_NE(o.dp, nullptr) << c.reason << "\n" << o.sink.all();
    int32_t rc = 0;
    // Reads up to the end or an error. Reaching the end leaves the values of the last record in
    // the handle, which is what the checks below look at.
    while ((rc = dp_read_datapipe(o.dp)) == 0) {
    }
    EXPECT_EQ(rc, 2) << c.reason << "\n" << o.sink.all();
    // DP_NA_DBL is an ordinary number that equals itself, so a missing value can be compared like
    // any other.
    for (size_t i = 0; i < c.values.size(); ++i)
      EXPECT_DOUBLE_EQ(o.val(static_cast<int32_t>(i)), c.values[i]) << c.reason << " field " << i;
  }
}

TEST(DatapipeExpr, ClassicModeComputesInFieldOrder) {
  Opened o(fmt_of({fld("A", "1", "FLOAT", "FLDVAL(\"B\")*2"), fld("B", "3", "FLOAT", "", "", "1")}, true),
           "  4\n  5\n");
  ASSERT_NE(o.dp, nullptr) << o.sink.all();
  EXPECT_EQ(o.dp->classic_calc, 1);
  ASSERT_EQ(dp_read_datapipe(o.dp), 0) << o.sink.all();
  // The second record holds 5 in B, but A still works with the 4 of the first one, 4 * 2 = 8.
  // Dependency order would give 10.
  ASSERT_EQ(dp_read_datapipe(o.dp), 0) << o.sink.all();
  EXPECT_EQ(o.val(0), 8) << "A is computed before B is read: it sees the previous record's B";
}

TEST(DatapipeExpr, Errors) {
  struct Case {
    std::vector<std::string> fields;
    bool open_fails;
    std::string message;
    const char *reason;
  };
  // Field numbers and names are resolved while the format is parsed, so the first two cases fail
  // on opening. A circle, or an argument of the wrong kind, shows only when a record is computed,
  // so there the open succeeds and the first read returns 1.
  const Case cases[] = {
      {{fld("A", "1", "FLOAT", "FLDVAL(0)")}, true, "ERROR: bad fldno - 0", "field numbers count from 1"},
      {{fld("A", "1", "FLOAT", "FLDVAL(\"ZZ\")")}, true, "ERROR: unknown fldname - ZZ", "unknown field"},
      {{fld("A", "1", "FLOAT", "FLDVAL(\"B\")"), fld("B", "1", "FLOAT", "FLDVAL(\"A\")")}, false,
       "ERROR: circular references of calcexpr detected involving \"B\"", "circular"},
      {{fld("A", "1", "FLOAT", "FLDNAME_EXIST(3)")}, false, "ERROR: fldname expected - 3.000000",
       "FLDNAME_EXIST needs a text"},
  };
  for (const Case &c : cases) {
    Opened o(fmt_of(c.fields), "1\n");
    if (c.open_fails) {
      EXPECT_EQ(o.dp, nullptr) << c.reason;
    } else {
      ASSERT_NE(o.dp, nullptr) << c.reason << o.sink.all();
      EXPECT_EQ(dp_read_datapipe(o.dp), 1) << c.reason;
    }
    EXPECT_TRUE(o.sink.has(c.message)) << c.reason << "\n" << o.sink.all();
  }
}

TEST(DatapipeExpr, QaChecksOnlyInQaMode) {
  // The check yields 0 for a good value and a text for a bad one, and that text ends the message.
  // Of the two records 3 passes and 9 > 5 fails.
  Opened o(fmt_of({fld("A", "2", "INT", "", "IF FLDVAL(1)>5 THEN \"TOO BIG\" ELSE 0")}), " 3\n 9\n");
  ASSERT_NE(o.dp, nullptr) << o.sink.all();
  EXPECT_EQ(dp_read_datapipe(o.dp), 0);
  EXPECT_EQ(dp_read_datapipe(o.dp), 0) << "checks are off outside QA mode";
  // Going back to the start lets the same two records be read again, so the QA mode is the only
  // difference between the passes.
  dp_seek_datapipe(o.dp, 0, 0);
  dp_set_qa_mode(o.dp, 1);
  EXPECT_EQ(dp_read_datapipe(o.dp), 0);
  EXPECT_EQ(dp_read_datapipe(o.dp), 1);
  EXPECT_TRUE(o.sink.has("ERROR: fld A failed QA - TOO BIG")) << o.sink.all();
}

TEST(DatapipeExpr, SkipIfEnvAndRewind) {
  // BASE evaluates to 3, and 3 > 2 skips to label L, past the unknown line =BOGUS. The second
  // condition compares version 1.2 with 1.1 and is false, so =END_WITH_NEWLINE is still read.
  Opened o({"=DATAPIPE_VERSION 1.2", "=ENV BASE 1+2", "=SKIPIF L GETENV(\"BASE\")>2", "=BOGUS", "=SKIPLABEL L",
            "=SKIPIF M DATAPIPE_VERSION<\"1.1\"", "=END_WITH_NEWLINE", "=SKIPLABEL M", "=FORMAT", kHdr,
            fld("A", "1", "FLOAT", "SETENV(\"SEEN\",GETENV(\"SEEN\")+1)"), fld("B", "1", "FLOAT", "GETENV(\"BASE\")")},
           " \n");
  ASSERT_NE(o.dp, nullptr) << o.sink.all();
  // The entry keeps the text as written; GETENV gives its value 3, as field B shows below.
  dataenvp e = dp_envp_from_envname(o.dp, "BASE");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->text, "1+2");
  EXPECT_EQ(o.dp->line_records, 1) << "the second skip did not skip";
  ASSERT_EQ(dp_read_datapipe(o.dp), 0);
  // SEEN has no value at the first record, and a missing value plus 1 is missing again.
  EXPECT_EQ(o.val(0), DP_NA_DBL) << "GETENV of a name not set yet is NA";
  EXPECT_EQ(o.val(1), 3);
  // SETENV values go with a rewind, =ENV values stay.
  dp_access_envvals(o.dp, nullptr, 1, "SEEN", 1);
  ASSERT_EQ(dp_read_datapipe(o.dp), 2);
  dp_seek_datapipe(o.dp, 0, 0);
  EXPECT_EQ(dp_envp_from_envname(o.dp, "SEEN"), nullptr);
  EXPECT_NE(dp_envp_from_envname(o.dp, "BASE"), nullptr);
}

double g_user_calls = 0;
// Tests nargs before it touches args[0]. A first argument of 0 or less gives NA, which is how this
// function tells USEREXIST that there is nothing for that number.
double user_fcn(void *, dp_expr_t, double *args, int32_t nargs) {
  ++g_user_calls;
  return nargs > 0 && args[0] > 0 ? args[0] * 10 : DP_NA_DBL;
}

TEST(DatapipeExpr, UserFunctionAndDatafn) {
  Opened o(fmt_of({fld("A", "1", "FLOAT", "USER(2)"), fld("B", "1", "INT", "USEREXIST(-1)"),
                   fld("C", "1", "INT", "USEREXIST(1)")}),
           " \n");
  ASSERT_NE(o.dp, nullptr) << o.sink.all();
  // The format has been parsed by now, so USER needs no function on opening, but it must be set
  // before the first read or the fields would be computed without it. USER(2) then gives 2 * 10 =
  // 20.
  dp_set_user_expr_fcn(o.dp, user_fcn);
  ASSERT_EQ(dp_read_datapipe(o.dp), 0) << o.sink.all();
  EXPECT_EQ(o.val(0), 20);
  EXPECT_EQ(o.val(1), 0) << "a user function that returns NA does not exist for USEREXIST";
  EXPECT_EQ(o.val(2), 1);

  // DATAFN shows a database spec with its password masked.
  dpp h = dp_init_datapipe("*DB/MYSQL/srv/me/pw123/db/t", DP_FMT_ONLY, nullptr, DP_FMT_FILE, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  char msg[300];
  dp_expr_t e = dp_pars_expr(h, "DATAFN", msg, sizeof msg);
  ASSERT_NE(e, nullptr) << msg;
  // An expression result is a double even when it stands for a text; dp_expr_num2str() finds the
  // text through the expression. The expression therefore has to live until the last comparison,
  // and is freed while its handle is still open.
  const double v = dp_eval_expr(h, e);
  ASSERT_NE(dp_expr_num2str(e, v), nullptr);
  EXPECT_STREQ(dp_expr_num2str(e, v), "*DB/MYSQL/srv/me/****/db/t");
  dp_free_expr(h, &e);
  dp_close_datapipe(&h);
}

TEST(DatapipeExpr, Lookup) {
  const std::string table = test_data("lookup.idl");
  // The column of the expressions comes last and is very wide because each LOOKUP carries the full
  // path of the table.
  const std::string hdr = " SNAME LENGTH REPTYPE CALCEXPR" + std::string(120, '_');
  // The arguments are the table file, its key field, the field to return, the key to find and, in
  // calc_dflt, a default.
  const std::string calc_name = "LOOKUP(\"" + table + "\",\"CODE\",\"NAME\",FLDVAL(\"C\"))";
  const std::string calc_rate = "LOOKUP(\"" + table + "\",\"CODE\",\"RATE\",FLDVAL(\"C\"))";
  const std::string calc_dflt = "LOOKUP(\"" + table + "\",\"CODE\",\"NAME\",FLDVAL(\"C\"),\"none\")";
  // The first round only repeats the version line, which leaves the table on disk; the second asks
  // for it to be loaded. Both must give the same answers.
  for (const char *load : {"=DATAPIPE_VERSION 1.2", "=LOAD_LOOKUP_FILE"}) {
  // The computed fields have length 0 and take up no columns, so each record is just the two
  // characters of C.
  Opened o({"=DATAPIPE_VERSION 1.2", load, "=END_WITH_NEWLINE", "=FORMAT", hdr,
            field_line(hdr, {{"SNAME", "C"}, {"LENGTH", "2"}, {"REPTYPE", "CHAR"}}),
            field_line(hdr, {{"SNAME", "NAME"}, {"LENGTH", "0"}, {"REPTYPE", "CHAR"}, {"CALCEXPR", calc_name}}),
            field_line(hdr, {{"SNAME", "RATE"}, {"LENGTH", "0"}, {"REPTYPE", "FLOAT"}, {"CALCEXPR", calc_rate}}),
            field_line(hdr, {{"SNAME", "DFLT"}, {"LENGTH", "0"}, {"REPTYPE", "CHAR"}, {"CALCEXPR", calc_dflt}})},
           "FR\nXX\nUS\n");
  ASSERT_NE(o.dp, nullptr) << o.sink.all();
  struct Want {
    const char *name;
    double rate;
    const char *dflt;
  };
  // XX is not a key of the table: NAME and RATE come from its catch-all record, while DFLT takes
  // the default.
  const Want want[] = {{"France", 2.25, "France"}, {"Other", 0, "NONE"}, {"United States", 1.5, "United States"}};
  for (const Want &w : want) {
    ASSERT_EQ(dp_read_datapipe(o.dp), 0) << o.sink.all();
    ASSERT_NE(o.dp->vals[1].v.s, nullptr);
    EXPECT_STREQ(o.dp->vals[1].v.s, w.name) << "the catch-all record answers unknown keys";
    EXPECT_EQ(o.val(2), w.rate);
    EXPECT_STREQ(o.dp->vals[3].v.s, w.dflt) << "a default (upper-cased with its expression) answers before the catch-all";
  }
  int n = 0;
  // Three expressions name the same file, yet the list may hold only one entry, so they have to
  // share it.
  for (dpstack *s = o.dp->lookups; s; s = s->next) ++n;
  EXPECT_EQ(n, 1) << "the table is opened once";
  EXPECT_EQ(o.dp->lookups->table->fp == nullptr, o.dp->load_lookup == 1)
      << "a loaded table is read from memory";
  }
}

} // namespace

namespace {

TEST(DatapipeExpr, CalculationExpressionInfo) {
  Opened o(fmt_of({fld("A", "2", "FLOAT", "FLDVAL(\"B\")+1"), fld("B", "2", "FLOAT")}), " 1 2\n");
  ASSERT_NE(o.dp, nullptr) << o.sink.all();
  EXPECT_STREQ(dp_get_fldfmt_info(o.dp, 0, "CALCEXPR"), "FLDVAL(\"B\")+1");
  EXPECT_STREQ(dp_get_fldfmt_info(o.dp, 1, "CALCEXPR"), "");
  EXPECT_EQ(dp_get_fldfmt_info(o.dp, 0, "LENGTH"), nullptr) << "only CALCEXPR is known";
  EXPECT_EQ(dp_set_fldfmt_info(o.dp, 0, "LENGTH", "3"), 1);
  // B was read from the data until now; from here on it is computed as 10 * 2 = 20.
  EXPECT_EQ(dp_set_fldfmt_info(o.dp, 1, "CALCEXPR", "10*2"), 0);
  // FLDVAL("B")+1 has 13 characters, so the shorter 10*2 must not reduce the width.
  EXPECT_GE(o.dp->attr_widths[DP_ATTR_CALCEXPR], 13) << "the longest text seen";
  EXPECT_EQ(dp_set_fldfmt_info(o.dp, 0, "CALCEXPR", ""), 0) << "an empty text removes it";
  // A refused text must not bring a calculation back: field A has just lost its expression and is
  // still read from the data, giving 1, in the record below.
  EXPECT_EQ(dp_set_fldfmt_info(o.dp, 0, "CALCEXPR", "1+"), 1);
  // Must stop the test when no message arrived, because back() on an empty vector is undefined.
  ASSERT_FALSE(o.sink.msgs.empty());
  EXPECT_EQ(o.sink.msgs.back().rfind("ERROR: bad expr - ", 0), 0u) << o.sink.msgs.back();
  ASSERT_EQ(dp_read_datapipe(o.dp), 0) << o.sink.all();
  EXPECT_EQ(o.val(0), 1) << "read from its text again";
  EXPECT_EQ(o.val(1), 20);
}

} // namespace

namespace {

// Evaluating no expression at all reports through the datapipe that asked, not through memory
// in front of it.
TEST(DatapipeExpr, EvaluatingNoExpressionIsAnErrorOfTheHandle) {
  Opened o(fmt_of({fld("A", "1", "FLOAT")}), "1\n");
  ASSERT_NE(o.dp, nullptr) << o.sink.all();
  // The evaluator reports an error by throwing, where dp_read_datapipe() returns 1. The test calls
  // it directly, so the exception arrives here, and the message must already be in the sink.
  EXPECT_THROW(dp_eval_expr(o.dp, nullptr), dp_jump);
  EXPECT_TRUE(o.sink.has("ERROR: NULL expr")) << o.sink.all();
}

} // namespace
