// The format reader: keywords, header columns, field lines, vectors, skips, environment values,
// keys, database keywords and every validation message, read from formats given as lines, from
// a format file and from the head of a data file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "datapipe/database.h"
#include "datapipe/dp_test_util.h"

namespace {

// Opens small hand-written formats and checks what the reader makes of them: positions, flags and
// record lengths on the handle when the open succeeds, the collected messages when it gives null.
// Most tests go through open_lines, whose default DP_FMT_ONLY mode needs no data file, so the
// format alone decides the outcome. The MsgSink is passed by address as the callback's argument,
// so it is declared ahead of the handle and lives past the close.
dpp open_lines(FmtLines &lines, MsgSink &sink, int32_t mode = DP_FMT_ONLY,
               const char *datafn = nullptr) {
  return dp_open_datapipe(datafn, mode, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
}

// The underscores widen a column and are not part of its name. SNAME covers indexes 1 to 8,
// REPTYPE 10 to 16 and LENGTH 18 to 23, and the padded field lines below are typed to fall under
// them. Moving a column here means moving the values in those lines.
const std::string kHeader = " SNAME___ REPTYPE LENGTH";

// Each row gets its own open and its own sink, so a message left by one row cannot satisfy the
// next. A row passes when the handle is null, some message starts with the expected text and the
// general "bad format info!" is there too.
TEST(DatapipeFormat, BadFormatsAreRefused) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;
    const char *reason;
  };
  // The keyword text has 21 characters, 1978 blanks bring it to 1999 and the x makes 2000, over
  // the limit of 1998 that the message names. Ending in a character that is not a blank keeps the
  // case independent of how trailing blanks are treated.
  const std::string longline = "=MAX_RECORD_LENGTH 10" + std::string(1999 - 21, ' ') + "x";
  // Some rows need their numbers worked out. With =MIN_RECORD_LENGTH 500, for instance, A takes 4
  // bytes and one more is kept for reading, so the largest record is 5 and a minimum of 500 is
  // refused.
  const Case cases[] = {
      {{"=BOGUS 1"}, "ERROR: bad format file record - =BOGUS", "unknown keyword"},
      {{"SNAME"}, "ERROR: bad format file record - SNAME", "field text before =FORMAT"},
      {{"=FORMAT"}, "ERROR: format record missing, bad fmt file - FMTMEM", "no header line"},
      {{"=FORMAT", " SNAME___ LENGTH"},
       "ERROR: fmt info missing - REPTYPE",
       "REPTYPE column required"},
      {{"=FORMAT", " SNAME___ REPTYPE"},
       "ERROR: fmt info missing - LENGTH",
       "fixed positions need LENGTH"},
      {{"=SOFT_FLDPOS", "=FORMAT", kHeader},
       "ERROR: fmt info missing - SPOSMARK",
       "soft positions need marks"},
      {{"=FORMAT", " SNAME SNAME REPTYPE LENGTH"},
       "ERROR: duplicated fmt name - SNAME",
       "column named twice"},
      {{"=FORMAT", kHeader, "          CHAR         1"},
       "ERROR: bad format - blank fldname",
       "blank name"},
      {{"=FORMAT", kHeader, " A        char         1"},
       "ERROR: bad REPTYPE field - char",
       "reptype matched with case"},
      {{"=FORMAT", kHeader, " A        CHAR         1", " a        CHAR         1"},
       "ERROR: fldname duplicated - A",
       "names are upper-cased before the check"},
      {{"=N_DATA_FIELDS 2", "=FORMAT", kHeader, " A CHAR 1", " B CHAR 1", " C CHAR 1"},
       "ERROR: max_datafield exceeded - 2",
       "capacity from =N_DATA_FIELDS"},
      {{"=FORMAT", kHeader, " A        CHAR         1", "=SORT_FIELD B"},
       "ERROR: \"B\" is not defined as a field name yet",
       "sort field must exist"},
      {{"=SORT_FIELD A", "=FORMAT", kHeader, " A        CHAR         1"},
       "ERROR: \"A\" is not defined as a field name yet",
       "field keywords come after the fields"},
      {{"=FORMAT", kHeader, " A        CHAR         1", "=SUBSETNO_FIELD A"},
       "ERROR: subsetno field \"A\" must be INT type, or CHAR type with length >= 2",
       "subset type"},
      {{"=HNAME_DELIM"}, "ERROR: delimiter string expected after =HNAME_DELIM", "empty delimiter"},
      {{"=ENV X 1 2"}, "ERROR: bad =ENV variable value - 1 2", "two numbers are no expression"},
      {{"=FORMAT", kHeader, " A        CHAR         1", "=INDEX_FIELD"},
       "ERROR: INDEX_FIELD require at least one field",
       "index without names"},
      {{"=FORMAT", kHeader, " A        INT          1", "=INDEX_FIELD A"},
       "ERROR: INDEX_FIELD indexdata field must be CHAR type",
       "first index field CHAR"},
      {{"=FORMAT", kHeader, " A        CHAR         1", "=INDEX_FIELD A A"},
       "ERROR: \"A\" is already declared in INDEX_FIELD",
       "listed twice"},
      {{"=FORMAT", kHeader, " A        CHAR         1", "=INDEX_FIELD A", "=INDEX_FIELD A"},
       "ERROR: INDEX_FIELD already defined",
       "second index line"},
      {{"=SKIPIF L1 1", "=END"},
       "ERROR: format label \"L1\" not found before =END - FMTMEM",
       "open skip"},
      {{"=FORMAT", kHeader, " A        INT          4", "=VAR_RECLEN_FIELD A", "=END_WITH_NEWLINE"},
       "ERROR: \"=END_WITH_NEWLINE\" and \"=VAR_RECLEN_FIELD\" not compatible",
       "line records"},
      {{"=FORMAT", kHeader, " A        CHAR         4", "=VAR_RECLEN_FIELD A"},
       "ERROR: \"=VAR_RECLEN_FIELD\" field must be INT type",
       "length field type"},
      {{"=FORMAT", " SNAME___ REPTYPE LENGTH SUBSETNO", " A        CHAR         4 1"},
       "ERROR: \"=SUBSETNO_FIELD\" missing",
       "SUBSETNO needs the subset field"},
      {{"=FORMAT", " SNAME___ REPTYPE LENGTH SUBSETNO", " A        CHAR         4 1",
        " S        INT          2", "=SUBSETNO_FIELD S"},
       "ERROR: subsetno field S must be defined before field A",
       "subset field order"},
      {{"=FORMAT", " SNAME___ REPTYPE LENGTH DBFLDNAME", " A        CHAR         4 COL_A"},
       "ERROR: format(DBFLDNAME) is for DBconn only",
       "database column without a link"},
      {{"=FORMAT", " SNAME___ REPTYPE LENGTH CL_ACCUM", " A        FLOAT        4 WAVG"},
       "ERROR: field \"A\" missing CL_WTBY",
       "weighted average needs a weight"},
      {{"=FORMAT", " SNAME___ REPTYPE LENGTH CL_ACCUM CL_WTBY",
        " A        FLOAT        4 WAVG     W"},
       "ERROR: field \"A\" with bad CL_WTBY info",
       "weight must exist"},
      {{"=FORMAT", " SNAME___ REPTYPE LENGTH CL_ACCUM CL_WTBY",
        " A        FLOAT        4 WAVG     W", " W        FLOAT        4"},
       "ERROR: field \"W\" must have CL_ACCUM type SUM",
       "weight must be summed"},
      {{"=FORMAT", " SNAME___ REPTYPE LENGTH CL_BY", " A        FLOAT        4 GRIDS"},
       "ERROR: bad CL_BY field - GRIDS",
       "unknown cluster split"},
      {{longline},
       "ERROR: max record length (1998) exceeded for format file FMTMEM",
       "1999 characters"},
      {{"=SKIPIF L1 1+", "=SKIPLABEL L1"},
       "ERROR: bad SKIPIF expr (1+) in FMTMEM: ",
       "prefix checked below"},
      {{"=SOFT_FLDPOS", "=FORMAT", " SNAME REPTYPE SPOSMARK EPOSMARK",
        " A     INT     \"\"       |", "=VAR_RECLEN_FIELD A"},
       "ERROR: \"=SOFT_FLDPOS\" and \"=VAR_RECLEN_FIELD\" not compatible",
       "soft positions"},
      {{"=MAX_RECORD_LENGTH 2147483647", "=FORMAT", kHeader, " A        CHAR         1"},
       "ERROR: bad record length - 2147483647",
       "the record buffers could not be sized"},
      {{"=FORMAT", kHeader, " A        CHAR        -5", " B        CHAR         3"},
       "ERROR: bad position or length of field A",
       "B would start before the record"},
      {{"=FORMAT", " SNAME SPOS______ LENGTH REPTYPE", " A     2147483647 6      CHAR"},
       "ERROR: bad position or length of field A",
       "the field's end overflows"},
      {{"=MIN_RECORD_LENGTH 500", "=FORMAT", kHeader, " A        INT          4",
        "=VAR_RECLEN_FIELD A"},
       "ERROR: min record length (500) exceeds max record length (5)",
       "the head of each record is read into the record buffer"},
      {{"=N_DATA_FIELDS -1", "=FORMAT", kHeader, " A        CHAR         1"},
       "ERROR: bad =N_DATA_FIELDS value - -1",
       "no field list of a negative size"},
      {{"=N_DATA_FIELDS 2147483647", "=FORMAT", kHeader, " A        CHAR         1"},
       "ERROR: bad =N_DATA_FIELDS value - 2147483647",
       "the field list's size overflows"},
      {{"=N_DATA_FIELDS 3", "=END"}, "ERROR: bad format info!", "a field count but no =FORMAT"},
  };
  for (const Case &c : cases) {
    FmtLines lines(c.lines);
    MsgSink sink;
    dpp dp = open_lines(lines, sink);
    EXPECT_EQ(dp, nullptr) << c.reason;
    bool found = false;
    // With position 0, rfind can match only at the start of the text, which makes this a prefix
    // test. The row with the expression 1+ needs that, as its expected text stops before the
    // parser's own detail.
    for (const auto &m : sink.msgs) found |= m.rfind(c.message, 0) == 0;
    EXPECT_TRUE(found) << c.reason << "\n" << sink.all();
    EXPECT_TRUE(sink.has("ERROR: bad format info!")) << c.reason;
    // The handle is null when the row passes. The call matters when a format is accepted against
    // expectation, since the handle would otherwise leak.
    dp_close_datapipe(&dp);
  }
}

TEST(DatapipeFormat, NoFormatSource) {
  MsgSink sink;
  dpp dp = dp_open_datapipe("x", DP_READ_MEMSTR, nullptr, DP_FMT_FILE, MsgSink::fcn, &sink);
  EXPECT_EQ(dp, nullptr);
  EXPECT_TRUE(sink.has("ERROR: dp_pars_datafmt_file() passed empty (NULL) format file and buffer."))
      << sink.all();
}

TEST(DatapipeFormat, BadCalculationExpression) {
  const std::string header = " SNAME___ REPTYPE LENGTH CALCEXPR_______";
  FmtLines lines({"=FORMAT", header,
                  field_line(header, {{"SNAME", "A"}, {"REPTYPE", "FLOAT"}, {"LENGTH", "4"},
                                      {"CALCEXPR", "fldval(\"b\")+"}})});
  MsgSink sink;
  dpp dp = open_lines(lines, sink);
  EXPECT_EQ(dp, nullptr);
  ASSERT_FALSE(sink.msgs.empty());
  // The expression's own error has to come first in the list, ahead of the general one; the + at
  // its end has no right operand.
  EXPECT_EQ(sink.msgs[0].rfind("ERROR: bad expr (FLDVAL(\"B\")+) - ", 0), 0u)
      << "the text is upper-cased before parsing: " << sink.msgs[0];
}

TEST(DatapipeFormat, MarkWithSpaceAfterColon) {
  FmtLines lines({"=SOFT_FLDPOS", "=FORMAT", " SNAME___ REPTYPE SPOSMARK EPOSMARK",
                  " A        CHAR    :_x      |"});
  // Entry 3 is the field line. Its colon stands at index 18, where the SPOSMARK column begins, so
  // index 19 is the underscore behind it.
  lines.text[3][19] = ' '; // ":_x" becomes ": x" inside the SPOSMARK column
  lines.ptrs[3] = lines.text[3].data();
  MsgSink sink;
  dpp dp = open_lines(lines, sink);
  EXPECT_EQ(dp, nullptr);
  EXPECT_TRUE(sink.has("ERROR: bad delimiter for (A) (space after ':')")) << sink.all();
}

// LNAME_______ gives 12 characters for the 10 of "identifier". #NOTE becomes an extra comment
// attribute, while UNKNOWN is no known column and its value is dropped without an error.
const std::string kFixedHeader = " SNAME____ SPOS LENGTH DECIMALS REPTYPE LNAME_______ #NOTE UNKNOWN";

// Follows the running position through fields with and without SPOS. SPOS counts from 1, so RATE's
// 12 becomes start 11; AMT has none and follows RATE at 11 + 6 = 17. FIRST goes back to SPOS 1 and
// overlaps CUSIP, which is allowed. The =BOGUS line would be an error if reading went on past
// =END.
TEST(DatapipeFormat, FixedFieldsAndSettings) {
  FmtLines lines({
      "! leading comment   ",
      "!second",
      "=DATAPIPE_VERSION 1.2",
      "=MAX_INSTNO 4",
      "=NUM_WITH_CHAR_IS_NA",
      "=FORMAT",
      kFixedHeader,
      "! a later comment is skipped",
      field_line(kFixedHeader, {{"SNAME", "cusip"}, {"LENGTH", "8"}, {"REPTYPE", "CHAR"},
                                {"LNAME", "identifier"}, {"#NOTE", "n1"}, {"UNKNOWN", "ignored"}}),
      field_line(kFixedHeader, {{"SNAME", "RATE"}, {"SPOS", "12"}, {"LENGTH", "6"},
                                {"DECIMALS", "2"}, {"REPTYPE", "IDFLOAT"}}),
      field_line(kFixedHeader, {{"SNAME", "AMT"}, {"LENGTH", "4"}, {"REPTYPE", "INT"}, {"#NOTE", "n3"}}),
      field_line(kFixedHeader, {{"SNAME", "FIRST"}, {"SPOS", "1"}, {"LENGTH", "2"}, {"REPTYPE", "CHAR"}}),
      "=SORT_FIELD CUSIP amt",
      "=END",
      "=BOGUS never read",
  });
  MsgSink sink;
  dpp dp = open_lines(lines, sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  EXPECT_EQ(dp->nflds, 4);
  ASSERT_NE(dp->fmt_comments, nullptr);
  // The two comment lines ahead of the first keyword are kept, with their trailing blanks trimmed;
  // the one after the header line is not.
  EXPECT_EQ(dp->fmt_comments->count, 2);
  EXPECT_STREQ(dp->fmt_comments->array[0], "! leading comment");
  EXPECT_STREQ(dp->fmt_version, "1.2");
  EXPECT_EQ(dp->classic_calc, 0) << "version above 1.1";
  EXPECT_EQ(dp->max_instno, 4);
  EXPECT_EQ(dp->char_is_na, 1);
  struct Want {
    const char *name;
    int32_t reptype, start, length, decimals;
    const char *note;
  };
  // A null note stands for a blank #NOTE column, which leaves the comment pointer null instead of
  // pointing at an empty string.
  const Want want[] = {{"CUSIP", DP_REP_CHAR, 0, 8, 0, "n1"},
                       {"RATE", DP_REP_IDFLOAT, 11, 6, 2, nullptr},
                       {"AMT", DP_REP_INT, 17, 4, 0, "n3"},
                       {"FIRST", DP_REP_CHAR, 0, 2, 0, nullptr}};
  for (int32_t i = 0; i < 4; ++i) {
    const datafldfmt &f = dp->fmts[i];
    EXPECT_STREQ(f.name, want[i].name);
    EXPECT_EQ(f.reptype, want[i].reptype) << f.name;
    EXPECT_EQ(f.start, want[i].start) << f.name;
    EXPECT_EQ(f.length, want[i].length) << f.name;
    EXPECT_EQ(f.decimals, want[i].decimals) << f.name;
    if (want[i].note) EXPECT_STREQ(f.comments[0], want[i].note) << f.name;
    else EXPECT_EQ(f.comments[0], nullptr) << f.name;
  }
  EXPECT_STREQ(dp->fmts[0].lname, "identifier");
  EXPECT_EQ(dp->n_attr_names, DP_ATTR_CORE_COUNT + 1);
  EXPECT_STREQ(dp->attr_names[DP_ATTR_CORE_COUNT], "#NOTE");
  // CUSIP is named on the same line and gets its sort_flag, but sort_fldno holds a single field,
  // here AMT, found although the line says amt.
  EXPECT_EQ(dp->sort_fldno, 2) << "the last name on the line";
  EXPECT_EQ(dp->fmts[0].sort_flag, 1);
  // FIRST is the last field but ends at 2, so the length comes from the field that reaches
  // furthest, not from the last one.
  EXPECT_EQ(dp->max_reclen, 22) << "end of AMT (21) plus one when reading";
  // A width is that of the longest name or value in the column, not the one typed in the header:
  // SNAME____ is 9 wide, but SNAME, CUSIP and FIRST need 5.
  EXPECT_EQ(dp->attr_widths[DP_ATTR_SNAME], 5);
  EXPECT_EQ(dp->attr_widths[DP_ATTR_DECIMALS], 8) << "at least the name";
  EXPECT_EQ(dp->attr_widths[DP_ATTR_LNAME], 10);
  dp_close_datapipe(&dp);
}

// Adds up the bytes beyond the field itself. A ends at 20; reading keeps one more byte and
// =END_WITH_NEWLINE adds another, which gives 22 with line records and 21 without. Opened for
// writing, the line format needs 20 plus the newline, 21.
TEST(DatapipeFormat, RecordLengthByModeAndLineRecords) {
  struct Case {
    int32_t mode;
    bool lines;
    int32_t expected;
  };
  const Case cases[] = {{DP_FMT_ONLY, true, 22}, {DP_FMT_ONLY, false, 21}};
  for (const Case &c : cases) {
    std::vector<std::string> text = {"=FORMAT", kHeader, " A        CHAR        20"};
    if (c.lines) text.insert(text.begin(), "=END_WITH_NEWLINE");
    FmtLines lines(text);
    MsgSink sink;
    dpp dp = open_lines(lines, sink, c.mode);
    ASSERT_NE(dp, nullptr) << sink.all();
    EXPECT_EQ(dp->max_reclen, c.expected);
    EXPECT_EQ(dp->classic_calc, 1) << "no version: classic calculation";
    dp_close_datapipe(&dp);
  }
  // Writing drops the byte kept for reading.
  FmtLines lines({"=END_WITH_NEWLINE", "=FORMAT", kHeader, " A        CHAR        20"});
  MsgSink sink;
  const std::string path = scratch_path("reclen_write.dat");
  dpp dp = open_lines(lines, sink, DP_WRITE, path.c_str());
  ASSERT_NE(dp, nullptr) << sink.all();
  EXPECT_EQ(dp->max_reclen, 21);
  dp_close_datapipe(&dp);
}

const std::string kVecHeader = " SNAME SPOS LENGTH REPTYPE VECTOR CALCEXPR";

// RATE has LENGTH 3 and VECTOR 3, so its elements start at 0, 3 and 6. The true skip S1 drops what
// follows up to its label, even a =BOGUS line that would be refused elsewhere, and s1 closes it,
// so labels match without regard to case. S2 has the value 0, so KEPT stays.
TEST(DatapipeFormat, VectorsSkipsEnvAndColumns) {
  FmtLines lines({
      "=DATAPIPE_VERSION 1.0",
      "=CLASSIC_CALCEXPR_FLDVAL",
      "=ENV LIMIT 2.5",
      "=ENV NONE NA",
      "=FORMAT",
      kVecHeader,
      field_line(kVecHeader, {{"SNAME", "RATE"}, {"LENGTH", "3"}, {"REPTYPE", "FLOAT"},
                              {"VECTOR", "3"}, {"CALCEXPR", "7"}}),
      "=SKIPIF S1 1",
      " SKIPPED      1  CHAR",
      "=BOGUS inside a skip",
      "=SKIPLABEL s1",
      "=SKIPIF S2 0",
      field_line(kVecHeader, {{"SNAME", "KEPT"}, {"SPOS", "1"}, {"LENGTH", "2"}, {"REPTYPE", "CHAR"}}),
      "=SKIPLABEL S2",
      " NEXT   \\",
      field_line(kVecHeader, {{"LENGTH", "1"}, {"REPTYPE", "CHAR"}, {"VECTOR", "0"}}).substr(5),
  });
  MsgSink sink;
  dpp dp = open_lines(lines, sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  ASSERT_EQ(dp->nflds, 5) << "three elements, KEPT, and NEXT whose VECTOR 0 gives one field";
  // The continuation joined NEXT's line; VECTOR 0 means one field.
  EXPECT_STREQ(dp->fmts[0].name, "RATE[1]");
  EXPECT_STREQ(dp->fmts[2].name, "RATE[3]");
  EXPECT_EQ(dp->fmts[1].start, 3) << "elements follow each other";
  EXPECT_EQ(dp->fmts[2].start, 6);
  EXPECT_STREQ(dp->fmts[2].calcexpr, "7");
  // Compares the pointers, not the text; the string comparison above would pass with a shared copy
  // as well.
  EXPECT_NE(dp->fmts[1].calcexpr, dp->fmts[2].calcexpr) << "each element has its own copy";
  EXPECT_STREQ(dp->fmts[3].name, "KEPT");
  EXPECT_EQ(dp->fmts[3].start, 0) << "SPOS 1 starts again at column 1";
  EXPECT_STREQ(dp->fmts[4].name, "NEXT");
  EXPECT_EQ(dp->classic_calc, 2);
  dataenvp e = dp_envp_from_envname(dp, "LIMIT");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->text, "2.5");
  EXPECT_EQ(dp_access_envvals(dp, nullptr, 0, "LIMIT", 0), 2.5);
  // A value of NA and a name that is not defined give the same number, so the result alone does
  // not tell them apart.
  EXPECT_EQ(dp_access_envvals(dp, nullptr, 0, "NONE", 0), DP_NA_DBL);
  EXPECT_EQ(dp_access_envvals(dp, nullptr, 0, "limit", 0), DP_NA_DBL) << "names match exactly";
  dp_close_datapipe(&dp);
}

// Counterpart of the =SKIPIF L1 row in BadFormatsAreRefused: there =END arrives while the skip is
// open and the format is refused, here the lines simply run out. B lies inside the skip, which
// leaves one field.
TEST(DatapipeFormat, OpenSkipAtEndOfTextAndSecondFieldLine) {
  FmtLines lines({"=FORMAT", kHeader, " A        CHAR         1", "=SKIPIF X 1", " B CHAR 1"});
  MsgSink sink;
  dpp dp = open_lines(lines, sink);
  ASSERT_NE(dp, nullptr) << "a skip open at the end of the text is no error";
  EXPECT_EQ(dp->nflds, 1);
  dp_close_datapipe(&dp);
}

TEST(DatapipeFormat, ColumnWidthsCutValues) {
  // SNAME_______ is 12 wide; a value that starts one column early loses its first character.
  FmtLines lines({"=FORMAT", " SNAME______ REPTYPE LENGTH", "XABC         CHAR         1"});
  MsgSink sink;
  dpp dp = open_lines(lines, sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  EXPECT_STREQ(dp->fmts[0].name, "ABC");
  dp_close_datapipe(&dp);
}

TEST(DatapipeFormat, CommentAttributesLimit) {
  std::string header = " SNAME REPTYPE LENGTH";
  // The names run from #C0 to #C20, 21 in all and one over the limit of 20 that the message
  // reports. The header alone is refused; no field line is needed.
  for (int i = 0; i < 21; ++i) header += " #C" + std::to_string(i);
  FmtLines lines({"=FORMAT", header});
  MsgSink sink;
  dpp dp = open_lines(lines, sink);
  EXPECT_EQ(dp, nullptr);
  EXPECT_TRUE(sink.has("ERROR: too many #comment fmtnames - 20")) << sink.all();
}

TEST(DatapipeFormat, LineLengthLimitAccepts1998) {
  const std::string line = "=MAX_RECORD_LENGTH 10" + std::string(1998 - 21, ' ');
  FmtLines lines({line, "=FORMAT", kHeader, " A        CHAR         1"});
  MsgSink sink;
  dpp dp = open_lines(lines, sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  // The keyword's value stands although A needs only 1 byte plus the one for reading: the fields
  // do not lower it.
  EXPECT_EQ(dp->max_reclen, 10);
  dp_close_datapipe(&dp);
}

// Field order and types matter here. KIND has to come before X, which carries a SUBSETNO, and as
// CHAR its length of 2 is the shortest the subset check takes. IDX is CHAR as the first index
// field must be, while X may be INT in second place.
TEST(DatapipeFormat, IndexAndSubsetAndReclenFields) {
  FmtLines lines({"=FORMAT", " SNAME___ REPTYPE LENGTH SUBSETNO", " LEN      INT          4",
                  " KIND     CHAR         2", " IDX      CHAR         6", " X        INT          3 AB",
                  "=VAR_RECLEN_FIELD len", "=SUBSETNO_FIELD KIND", "=INDEX_FIELD IDX X"});
  MsgSink sink;
  dpp dp = open_lines(lines, sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  EXPECT_EQ(dp->reclen_fldno, 0);
  EXPECT_EQ(dp->subsetno_fldno, 1);
  // LEN fills bytes 0 to 3, and a record must have at least these 4 before its own length can be
  // read.
  EXPECT_EQ(dp->min_reclen, 4);
  ASSERT_EQ(dp->n_index_flds, 2);
  EXPECT_EQ(dp->fmts[3].index_position, 2);
  EXPECT_STREQ(dp->fmts[3].subsetno, "AB");
  dp_close_datapipe(&dp);
}

TEST(DatapipeFormat, DatabaseKeywordsAndMaskedPassword) {
  // In a separate format for a named data file the keywords are refused.
  FmtLines lines({"=DB_TYPE MYSQL", "=FORMAT", kHeader, " A CHAR 1"});
  MsgSink sink;
  dpp dp = open_lines(lines, sink, DP_READ, "plain.dat");
  EXPECT_EQ(dp, nullptr);
  EXPECT_TRUE(sink.has("ERROR: format(=DB_TYPE) is for DBconn only")) << sink.all();

  // A database spec names the password; no message shows it.
  MsgSink sink2;
  FmtLines lines2({"=FORMAT", kHeader, " A        CHAR         1"});
  dp = open_lines(lines2, sink2, DP_READ, "*DB/MYSQL/host/usr/s3cret/base/tbl");
  EXPECT_EQ(dp, nullptr);
  EXPECT_TRUE(sink2.has("ERROR: database type \"MYSQL\" not supported")) << sink2.all();
  for (const auto &m : sink2.msgs) EXPECT_EQ(m.find("s3cret"), std::string::npos) << m;

  // The database spec is read piece by piece; the masked form hides the password only.
  dpp h = dp_init_datapipe("*DB/MYSQL/host/usr/s3cret/base/tbl/x>1", DP_READ, nullptr, DP_FMT_FILE,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->db, nullptr);
  // dp_init_datapipe takes the spec apart without refusing the type, so MYSQL gives a filled db
  // here although the open above fails on it.
  EXPECT_EQ(h->db->type_code, DBCONN_MYSQL);
  EXPECT_STREQ(h->db->server, "host");
  EXPECT_STREQ(h->db->user, "usr");
  EXPECT_STREQ(h->db->password, "s3cret");
  EXPECT_STREQ(h->db->database, "base");
  EXPECT_STREQ(h->db->table, "tbl");
  EXPECT_STREQ(h->db->select, "x>1");
  // The mask has four stars for a password of six characters, so it does not show the length
  // either.
  EXPECT_STREQ(dp_masked_datafn(h), "*DB/MYSQL/host/usr/****/base/tbl/x>1");
  dp_close_datapipe(&h);

  struct Spec {
    const char *name;
    bool is_db;
    const char *database;
  };
  // Slash and backslash both separate the parts. *DB must be followed by a separator or the end of
  // the name, so *DBX is an ordinary name, and the prefix is matched without regard to case.
  const Spec specs[] = {{"*DB\\ACCESS\\base\\tbl", true, "base"},
                        {"*DBX/MYSQL", false, nullptr},
                        {"*XY/MYSQL", false, nullptr},
                        {"*db", true, nullptr}};
  for (const Spec &s : specs) {
    h = dp_init_datapipe(s.name, DP_READ, nullptr, DP_FMT_FILE, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->db != nullptr, s.is_db) << s.name;
    if (h->db && s.database) {
      EXPECT_STREQ(h->db->database, s.database);
      EXPECT_EQ(h->db->server, nullptr) << "ACCESS has no server";
    }
    dp_close_datapipe(&h);
  }
}

// The path is given both as data and as format. =DB_TYPE passes here, unlike in the separate
// format of the test above, and it is the type itself that is refused.
TEST(DatapipeFormat, FormatAtHeadOfDatabaseOnlyFile) {
  // A format at the head of a data file may describe a database source instead.
  const std::string path = scratch_path("dbhead.idl");
  // The stream is a temporary that dies at the end of this statement, which flushes and closes the
  // file before the open reads it.
  std::ofstream(path) << "=DB_TYPE NULL\n=DB_PASSW hidden\n=FORMAT\n" << kHeader
                      << "\n A        CHAR         1\n=END\n";
  MsgSink sink;
  dpp dp = dp_open_datapipe(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  EXPECT_EQ(dp, nullptr);
  EXPECT_TRUE(sink.has("ERROR: database type \"NULL\" not supported")) << sink.all();
  for (const auto &m : sink.msgs) EXPECT_EQ(m.find("hidden"), std::string::npos) << m;
}

} // namespace
