// Database mode: database specs read from the data file name, the refusal of types without a
// driver, tables written (dropped, created, filled) and read back through a SQLite driver of our
// own, formats taken from a table's columns, values quoted for the driver's dialect, names
// checked as identifiers and the types a table cannot hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "datapipe/dp_test_util.h"
#include "datapipe/sqlite_driver.h"

namespace {

// Installs a driver in one slot of the driver table for the life of a test.
struct DriverSlot {
  // The destructor empties the slot instead of putting back what it held before, so two of these
  // for the same slot must not overlap. Because it runs on every way out of the scope, a failed
  // ASSERT in a test still leaves the slot empty for the tests that follow.
  int32_t slot;
  DriverSlot(int32_t s, dbconn_fcn fcn) : slot(s) { dp_set_dbconn_fcn(s, fcn); }
  ~DriverSlot() { dp_set_dbconn_fcn(slot, nullptr); }
};

// Lets a missing part be compared as text: building a std::string from a null pointer is not
// allowed, and the marker keeps a missing part distinct from an empty one.
std::string text_or_null(const char *t) { return t ? t : "(null)"; }

TEST(DatapipeDatabase, SpecsFromTheDataFileName) {
  // A nullptr in a row means that the spec has no such part. For names that are no spec the
  // remaining columns are only fillers, since the checks on them are skipped.
  struct Case {
    const char *name;
    bool is_spec;
    const char *type;
    int32_t code;
    const char *server, *user, *password, *database, *table, *select, *masked;
  };
  // The character after "*DB" separates the parts. The second row uses the backslash, so the
  // slashes of "c:/data/x.mdb" stay inside one part, and its type takes only a database and a
  // table. The type name is expected in upper case, while the masked text keeps the spelling of
  // the spec.
  const Case cases[] = {
      {"*DB/mysql/host/ann/secret/deals/pools/where id > 3", true, "MYSQL", 1, "host", "ann",
       "secret", "deals", "pools", "where id > 3", "*DB/mysql/host/ann/****/deals/pools/where id > 3"},
      {"*db\\ACCESS\\c:/data/x.mdb\\pools", true, "ACCESS", 2, nullptr, nullptr, nullptr,
       "c:/data/x.mdb", "pools", nullptr, "*db\\ACCESS\\c:/data/x.mdb\\pools"},
      {"*DB/ORACLE/h", true, "ORACLE", -1, "h", nullptr, nullptr, nullptr, nullptr, nullptr, "*DB/ORACLE/h"},
      {"*DBX/MYSQL/h/u/p/d/t", false, "", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ""},
      {"*XY/MYSQL/h", false, "", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ""},
      {"pools.dat", false, "", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ""},
  };
  for (const Case &c : cases) {
    MsgSink sink;
    // Initialising the handle is enough to split the spec. No driver is installed in this test,
    // and even the type without a code, ORACLE with -1, must yield a handle here; it is refused
    // only when the datapipe is opened.
    dpp dp = dp_init_datapipe(c.name, DP_READ, "x.fmt", DP_FMT_FILE, MsgSink::fcn, &sink, nullptr);
    ASSERT_NE(dp, nullptr) << c.name;
    ASSERT_EQ(dp->db != nullptr, c.is_spec) << c.name;
    if (c.is_spec) {
      const dbconn *db = dp->db;
      EXPECT_STREQ(db->type_name, c.type) << c.name;
      EXPECT_EQ(db->type_code, c.code) << c.name;
      EXPECT_EQ(text_or_null(db->server), text_or_null(c.server)) << c.name;
      EXPECT_EQ(text_or_null(db->user), text_or_null(c.user)) << c.name;
      EXPECT_EQ(text_or_null(db->password), text_or_null(c.password)) << c.name;
      EXPECT_EQ(text_or_null(db->database), text_or_null(c.database)) << c.name;
      EXPECT_EQ(text_or_null(db->table), text_or_null(c.table)) << c.name;
      EXPECT_EQ(text_or_null(db->select), text_or_null(c.select)) << c.name;
      EXPECT_STREQ(dp_masked_datafn(dp), c.masked) << "messages never show the password";
    }
    dp_close_datapipe(&dp);
  }
}

// The words fix the columns in which col() places its values, and the underscores widen a word for
// longer ones. A value wider than its word would be partly overwritten by the next column.
const std::string kHdr = " SNAME___ DBFLDNAME SPOSMARK EPOSMARK LENGTH DECIMALS REPTYPE___";

// An empty db leaves DBFLDNAME blank, and the column in the table then takes the field's own name.
// The first field needs the start mark "" and the later ones :"|", because they begin behind the
// delimiter of the field before.
std::string col(const char *name, const char *db, const char *smark, const char *len,
                const char *dec, const char *rep) {
  return field_line(kHdr, {{"SNAME", name}, {"DBFLDNAME", db}, {"SPOSMARK", smark},
                           {"EPOSMARK", "\"|\""}, {"LENGTH", len}, {"DECIMALS", dec},
                           {"REPTYPE", rep}});
}

// The fields sit at indexes 3 to 6, and RefusedNamesAndTypes replaces entries 4 and 6 by number,
// so a line added in front of them shifts those replacements. NAME is stored as PNAME, which lets
// the tests tell a column name from a field name.
const std::vector<std::string> kPeople = {
    "=SOFT_FLDPOS", "=FORMAT", kHdr,
    col("NAME", "PNAME", "\"\"", "40", "", "CHAR"),
    col("AGE", "", ":\"|\"", "4", "", "INT"),
    col("BORN", "", ":\"|\"", "8", "", "YYYYMMDD"),
    col("PAY", "", ":\"|\"", "12", "2", "FLOAT"),
    "=END"};

TEST(DatapipeDatabase, TypesWithoutADriver) {
  // MYSQL is a known type whose slot is empty, ORACLE has no slot at all; both must end in the
  // same message. This relies on other tests emptying the MYSQL slot when they finish.
  for (const char *spec : {"*DB/MYSQL/h/u/p/d/t", "*DB/ORACLE/h/u/p/d/t"}) {
    MsgSink sink;
    FmtLines lines(kPeople);
    dpp dp = dp_open_datapipe(spec, DP_READ, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
    EXPECT_EQ(dp, nullptr) << spec;
    // The type starts behind the four characters "*DB/". For MYSQL the next slash is at 9, so 9 -
    // 4 = 5 characters are taken.
    const std::string type = std::string(spec).substr(4, std::string(spec).find('/', 4) - 4);
    EXPECT_TRUE(sink.has("ERROR: database type \"" + type + "\" not supported")) << sink.all();
  }
}

// The members follow the order of the fields in kPeople. A null name, DP_NA_INT, date 0 and
// DP_NA_DBL stand for missing values, which the table holds as null.
struct Person {
  const char *name;
  int32_t age, born;
  double pay;
};

// Writes the people to the table of a spec; true when every write succeeded.
bool write_people(const std::string &spec, const std::vector<Person> &people, MsgSink &sink) {
  FmtLines lines(kPeople);
  dpp dp = dp_open_datapipe(spec.c_str(), DP_WRITE, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  if (!dp) return false;
  bool ok = true;
  for (const Person &p : people) {
    // Without clearing, a person with a null name would keep the name of the one written before,
    // since the name is only set when there is one.
    dp_clear_datavals(dp);
    if (p.name) dp_set_string_dataval(dp, &dp->vals[0], p.name);
    dp->vals[1].v.i = p.age;
    dp->vals[2].v.date = p.born;
    dp->vals[3].v.d = p.pay;
    // The write stands before "&& ok" so that it still runs after an earlier failure; the other
    // way round the first failure would stop all later inserts.
    ok = dp_write_datapipe(dp) == 0 && ok;
  }
  dp_close_datapipe(&dp);
  return ok;
}

TEST(DatapipeDatabase, TablesWrittenAndReadBackThroughSqlite) {
  if (!sqlite_driver::sql().load()) GTEST_SKIP() << "no SQLite library on this machine";
  const DriverSlot slot(DBCONN_ACCESS, sqlite_driver::driver);
  const std::string file = scratch_path("people.sqlite");
  // With the file gone the first write starts without a PEOPLE table and the second finds one, so
  // replacing a table is tried in both situations.
  std::remove(file.c_str());
  const std::string spec = "*DB\\ACCESS\\" + file + "\\PEOPLE";
  const std::vector<Person> people = {
      {"Ann", 41, 19850312, 1234.5},
      {"O'Brien'); drop table PEOPLE; --", 30, 19941231, 0.25},
      {"back\\slash", DP_NA_INT, 0, DP_NA_DBL},
      {nullptr, 7, 20200101, -3},
  };
  MsgSink sink;
  // This single row must vanish with the next write. If it survived, five rows would be counted
  // below instead of four, and the first name read would be "old".
  ASSERT_TRUE(write_people(spec, {{"old", 1, 20000101, 1}}, sink)) << sink.all();
  ASSERT_TRUE(write_people(spec, people, sink)) << sink.all();

  FmtLines lines(kPeople);
  dpp dp = dp_open_datapipe(spec.c_str(), DP_READ, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  EXPECT_EQ(dp->data_size, 4 * dp->max_reclen) << "the second write replaced the table";
  // People are matched by position, so the rows have to come back in the order of their insertion;
  // the spec has no selection clause that would sort them.
  for (const Person &p : people) {
    ASSERT_EQ(dp_read_datapipe(dp), 0) << sink.all();
    EXPECT_EQ(text_or_null(dp->vals[0].v.s), text_or_null(p.name)) << "values are inserted intact";
    EXPECT_EQ(dp->vals[1].v.i, p.age);
    EXPECT_EQ(dp->vals[2].v.date, p.born);
    EXPECT_EQ(dp->vals[3].v.d, p.pay);
  }
  // A read returns 2 at the end of the data and 1 for an error, so this also proves that no fifth
  // row exists.
  EXPECT_EQ(dp_read_datapipe(dp), 2);
  dp_close_datapipe(&dp);
  EXPECT_TRUE(sink.msgs.empty()) << sink.all();

  // The format can come from the table itself: one tab-delimited field per column.
  dp = dp_open_datapipe(spec.c_str(), DP_READ, spec.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  ASSERT_EQ(dp->nflds, 4);
  const char *const names[] = {"PNAME", "AGE", "BORN", "PAY"};
  // BORN comes back as INT because the table is created with an int column for dates, so the date
  // type of kPeople is lost when the format is taken from the table.
  const int32_t reps[] = {DP_REP_CHAR, DP_REP_INT, DP_REP_INT, DP_REP_FLOAT};
  const int32_t lengths[] = {40, 16, 16, 12};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(dp->fmts[i].name, names[i]);
    EXPECT_EQ(dp->fmts[i].reptype, reps[i]);
    EXPECT_EQ(dp->fmts[i].length, lengths[i]) << "a column without length gets 16";
    EXPECT_STREQ(dp->fmts[i].sposmark, ":\"<TAB>\"");
  }
  EXPECT_EQ(dp->fmts[3].decimals, 2);
  // Each column adds its length and one character for the delimiter, 40 + 1, 16 + 1 twice and 12 +
  // 1, on top of the 9.
  EXPECT_EQ(dp->max_reclen, 9 + 41 + 17 + 17 + 13);
  EXPECT_EQ(dp->line_records, 1);
  EXPECT_EQ(dp->attr_widths[DP_ATTR_SNAME], 8);
  ASSERT_EQ(dp_read_datapipe(dp), 0) << sink.all();
  EXPECT_STREQ(dp->vals[0].v.s, "Ann");
  EXPECT_EQ(dp->vals[1].v.i, 41);
  dp_close_datapipe(&dp);
  EXPECT_TRUE(sink.msgs.empty()) << sink.all();
  EXPECT_TRUE(sqlite_driver::connections().empty()) << "every connection was closed";
}

TEST(DatapipeDatabase, StatementsForTheMysqlDialect) {
  const DriverSlot slot(DBCONN_MYSQL, sqlite_driver::recorder);
  // The recorded statements are shared by the tests, so each comparison has to start from an empty
  // list.
  sqlite_driver::statements().clear();
  MsgSink sink;
  ASSERT_TRUE(write_people("*DB/MYSQL/h/u/p/d/PEOPLE",
                           {{"x\\'; drop table PEOPLE; --", 3, 20200101, 1.5},
                            {"plain", DP_NA_INT, 0, DP_NA_DBL}},
                           sink))
      << sink.all();
  // The statements are expected in this order, and exactly these. Length 12 and 2 decimals give
  // decimal(12,2) and turn 1.5 into '1.50'. Numbers are quoted like texts, but a missing value is
  // a bare null, since 'null' in quotes would be a text.
  const std::vector<std::string> want = {
      "drop table PEOPLE",
      "create table PEOPLE(PNAME char(40),AGE int,BORN int,PAY decimal(12,2))",
      // The backslash is doubled as well as the quote: the quote cannot end the literal.
      "insert into PEOPLE values('x\\\\''; drop table PEOPLE; --','3','20200101','1.50')",
      "insert into PEOPLE values('plain',null,null,null)",
  };
  EXPECT_EQ(sqlite_driver::statements(), want);

  // The author's selection clause goes in as written.
  sqlite_driver::statements().clear();
  FmtLines lines(kPeople);
  dpp dp = dp_open_datapipe("*DB/MYSQL/h/u/p/d/PEOPLE/where AGE > 3 order by PNAME", DP_READ,
                            lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  // The columns are listed in field order under their table names, with PNAME in place of NAME.
  EXPECT_EQ(sqlite_driver::statements(),
            std::vector<std::string>{"select PNAME,AGE,BORN,PAY from PEOPLE where AGE > 3 order by PNAME"});
  EXPECT_EQ(dp->data_size, 2000000000) << "an unknown row count reads until the driver ends it";
  EXPECT_EQ(dp_read_datapipe(dp), 2);
  dp_close_datapipe(&dp);
}

TEST(DatapipeDatabase, RefusedNamesAndTypes) {
  const DriverSlot slot(DBCONN_MYSQL, sqlite_driver::recorder);
  sqlite_driver::statements().clear();
  struct Case {
    std::string spec;
    std::vector<std::string> fmt;
    int32_t mode;
    const char *message;
  };
  std::vector<std::string> bad_column = kPeople;
  // Only the name in the table is bad here; the field name AGE stays valid, so the message has to
  // quote the DBFLDNAME.
  bad_column[4] = col("AGE", "A;B", ":\"|\"", "4", "", "INT");
  std::vector<std::string> idfloat = kPeople;
  idfloat[6] = col("PAY", "", ":\"|\"", "12", "2", "IDFLOAT");
  const Case cases[] = {
      {"*DB/MYSQL/h/u/p/d/PEOPLE;drop table X", kPeople, DP_WRITE,
       "ERROR: bad SQL name for table - \"PEOPLE;drop table X\""},
      {"*DB/MYSQL/h/u/p/d/PEOPLE x", kPeople, DP_READ, "ERROR: bad SQL name for table - \"PEOPLE x\""},
      {"*DB/MYSQL/h/u/p/d/PEOPLE", bad_column, DP_READ, "ERROR: bad SQL name for field - \"A;B\""},
      {"*DB/MYSQL/h/u/p/d/PEOPLE", idfloat, DP_WRITE, "ERROR: data type not supported in DBCONN - IDFLOAT"},
  };
  for (const Case &c : cases) {
    // A fresh sink for each case keeps a message of an earlier case from satisfying the check of a
    // later one.
    MsgSink sink;
    FmtLines lines(c.fmt);
    dpp dp = dp_open_datapipe(c.spec.c_str(), c.mode, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
    EXPECT_EQ(dp, nullptr) << c.message;
    EXPECT_TRUE(sink.has(c.message)) << sink.all();
  }
  // Dropping the old table is tolerated, as a write may do that before it finds a type it cannot
  // store. An empty list passes too.
  for (const std::string &s : sqlite_driver::statements())
    EXPECT_TRUE(s.rfind("drop table PEOPLE", 0) == 0 && s == "drop table PEOPLE") << "nothing else ran: " << s;
  // A qualified name is a name.
  MsgSink sink;
  FmtLines lines(kPeople);
  dpp dp = dp_open_datapipe("*DB/MYSQL/h/u/p/d/deals.PEOPLE", DP_READ, lines.get(), DP_FMT_LINES,
                            MsgSink::fcn, &sink);
  EXPECT_NE(dp, nullptr) << sink.all();
  dp_close_datapipe(&dp);
}

// Only the address of this function matters: the test below compares it and never calls it.
void test_driver(dpp, int32_t, int32_t) {}

// A host fills a driver slot while another thread looks its drivers up: each look-up finds the
// slot empty or the whole driver; codes out of range find none.
TEST(DatapipeDatabase, DriverSlotFilledWhileAnotherThreadLooksUp) {
  // Only the reader writes to this vector, and the checks wait for join(), so the vector itself
  // needs no lock. The driver table is the one thing both threads touch at once.
  std::vector<dbconn_fcn> found(500);
  std::thread reader([&] {
    for (dbconn_fcn &f : found) f = dp_dbconn_fcn(DBCONN_MYSQL51);
  });
  // Even rounds install the driver and odd rounds remove it. How the two threads interleave
  // differs from run to run, so the test asks only that each result is one of the two values, not
  // how often either occurs.
  for (int k = 0; k < 500; ++k) dp_set_dbconn_fcn(DBCONN_MYSQL51, k % 2 ? nullptr : &test_driver);
  reader.join();
  dp_set_dbconn_fcn(DBCONN_MYSQL51, nullptr);
  for (dbconn_fcn f : found) EXPECT_TRUE(f == nullptr || f == &test_driver);
  // These are the nearest codes outside the table: one below the first slot and one past the last.
  EXPECT_EQ(dp_dbconn_fcn(-1), nullptr);
  EXPECT_EQ(dp_dbconn_fcn(DBCONN_N_SLOTS), nullptr);
}

} // namespace
