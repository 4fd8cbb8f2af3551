// Identifier search of the deal-database index: length rules, the routes between CUSIPs and
// ISINs, table kinds, the BDC and BBG tables, table configuration and its messages. The ISINs
// are published ones (ISO 6166 check digits): Apple US0378331005 (CUSIP 037833100), Microsoft
// US5949181045 (CUSIP 594918104), Goldman Sachs US38141G1040 (CUSIP 38141G104).
#include "api/ocmodb.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../support/temp_dir.h"
#include "util/security_ids.h"

namespace {

// A table file with its format at its head: '|'-separated fields of the given names.
std::string table(const std::vector<std::string> &fields, const std::vector<std::string> &rows,
                  const std::string &head = "") {
  // The caller's head text goes before the format, so an "=ENV" line passed in stands ahead of
  // "=FORMAT". With no head the text starts at "=END_WITH_NEWLINE".
  std::string text = head + "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                            "SNAME____ SPOSMARK EPOSMARK LENGTH REPTYPE___\n";
  for (size_t i = 0; i < fields.size(); ++i) {
    char line[80];
    // The first field starts at the beginning of the record and has an empty start mark; each
    // later one starts after a '|'. The name column is nine wide, which the longest name used
    // here, BBGTICKER, fills exactly.
    std::snprintf(line, sizeof line, "%-9s %-8s %-8s %6d CHAR\n", fields[i].c_str(),
                  i == 0 ? "\"\"" : ":\"|\"", "\"|\"", 40);
    text += line;
  }
  text += "=END\n";
  for (const std::string &r : rows) text += r + "\n";
  return text;
}

std::string isin_of(const char *cusip, const char *prefix) {
  // Twelve ISIN characters and the terminator.
  char out[13];
  cm_conv_cusip_to_isin(cusip, prefix, out);
  return out;
}

struct Found {
  int32_t result;
  std::string deal, tranche;
};

Found search(OCMODB *db, const std::string &id, int32_t idtype) {
  // Both buffers start with junk, so a miss that is expected to give empty names shows that the
  // search itself cleared them.
  char deal[OCMODB_NAME_SIZE] = "junk", tranche[OCMODB_NAME_SIZE] = "junk";
  const int32_t r = ocmodb_altid_search(db, id.c_str(), idtype, deal, tranche);
  return {r, deal, tranche};
}

// Each test gets its own directory and handle. TearDown runs before the members are destroyed, so
// the handle is freed while tmp still exists.
class AltIdSearch : public ::testing::Test {
protected:
  TempDir tmp{"ocmodb_altid"};
  // Null from the start because TearDown also runs when an assertion in SetUp fails, possibly
  // before db has been assigned.
  OCMODB *db = nullptr;

  void SetUp() override {
    const std::vector<std::string> keyed = {"CUSIP", "DEALNAME", "TRNAME"};
    // The seven-character key 0378331 is really in the table, so the miss expected for it comes
    // from the length rule and not from absent data.
    tmp.put("cmocusip.inf",
            table(keyed, {"037833100|DEALA|A1",
                          "0378331|DEALS|S1",
                          "123456789|DEALL|A_TRANCHE_NAME_LONGER_THAN_TWENTY"}));
    // 38141G104 is stored under both a US and a GB ISIN with different deals. The prefix list
    // names GB first, so a search by that CUSIP must give DEALGB and not DEALG. The Apple and
    // Microsoft ISINs are left out, which forces their searches onto the CUSIP route.
    tmp.put("cmoisin.inf",
            table(keyed,
                  {"US38141G1040|DEALG|G1", isin_of("38141G104", "GB") + "|DEALGB|GB1",
                   "US99999999X9|DEALX|X1"},
                  "=ENV COUNTRY_CODE_PREFIXES \"GB, US\"\n"));
    // This table has no TRNAME column; a hit in it is reported with tranche "1".
    tmp.put("mbscusip.inf", table({"CUSIP", "DEALNAME"}, {"594918104|FN123456"}));
    tmp.put("cmocsi.inf", table(keyed, {"1234567|DEALC|C1"}));
    db = ocmodb_init(tmp.dir.string().c_str(), 0, OCMODB_INIT_CUSIPS);
    ASSERT_NE(db, nullptr);
  }
  void TearDown() override { ocmodb_free(&db); }
};

// The kind expected is that of the identifier given, not of the table that held it: 38141G104 is
// found through the ISIN table yet reports 1, and US0378331005 is found through the CUSIP table
// yet reports 2. US5949181045 without its prefix and last digit is 594918104, the pool key; the CA
// and GB rows contain the same nine characters and still must miss.
TEST_F(AltIdSearch, LengthRulesAndCrossRoutes) {
  struct Case {
    const char *id;
    int32_t idtype;
    Found want;
    int32_t kind;
    const char *reason;
  } cases[] = {
      {"037833100", 0, {1, "DEALA", "A1"}, 1, "nine characters match exactly"},
      {"03783310", 0, {1, "DEALA", "A1"}, 1, "eight characters find the key with its check digit"},
      {"0378331 \t", 0, {0, "", ""}, 0, "seven characters are no CUSIP (trailing blanks go)"},
      {"03783310x", 0, {0, "", ""}, 0, "nine characters must match exactly"},
      {"38141G104", 0, {1, "DEALGB", "GB1"}, 1, "a missed CUSIP is found as an ISIN, GB first"},
      {"38141g10", 0, {1, "DEALGB", "GB1"}, 1, "lower case and no check digit"},
      {"US0378331005", 0, {1, "DEALA", "A1"}, 2, "a missed US ISIN is found by its CUSIP"},
      {"US5949181045", 0, {1, "FN123456", "1"}, 2, "or in the agency pool table, tranche 1"},
      {"CA5949181040", 0, {0, "", ""}, 0, "a CA ISIN never reaches the agency pool table"},
      {"GB5949181040", 0, {0, "", ""}, 0, "another country has no CUSIP route"},
      {"US99999999X9", 2, {1, "DEALX", "X1"}, 2, "an ISIN search"},
      {"037833100", 2, {0, "", ""}, 0, "an ISIN search skips the CUSIP tables"},
      {"1234567", 0, {1, "DEALC", "C1"}, 6, "a CSI number"},
      {"1234567", 1, {0, "", ""}, 0, "a CUSIP search skips the CSI table"},
  };
  for (const Case &c : cases) {
    // Cleared for each row, so the 0 expected on a miss cannot be confused with the kind left by
    // the row before.
    db->ocmodb_found_idtype = 0;
    const Found f = search(db, c.id, c.idtype);
    EXPECT_EQ(f.result, c.want.result) << c.reason;
    EXPECT_EQ(f.deal, c.want.deal) << c.reason;
    EXPECT_EQ(f.tranche, c.want.tranche) << c.reason;
    EXPECT_EQ(db->ocmodb_found_idtype, c.kind) << c.reason;
  }
}

// The short form of a long name: '@', seven CRC characters, a terminator and '@'.
TEST_F(AltIdSearch, ALongTrancheNameGetsItsShortForm) {
  // Raw buffers instead of search(), whose std::string copies would end at the terminator and lose
  // the '@' behind it.
  char deal[OCMODB_NAME_SIZE], tranche[OCMODB_NAME_SIZE];
  ASSERT_EQ(ocmodb_altid_search(db, "123456789", 1, deal, tranche), 1);
  EXPECT_STREQ(deal, "DEALL");
  EXPECT_EQ(tranche[0], '@');
  EXPECT_EQ(std::strlen(tranche), 8u);
  // Index 8 holds the terminator, so this character lies beyond what strlen counts.
  EXPECT_EQ(tranche[9], '@');
}

// The fixture's handle is opened with OCMODB_INIT_CUSIPS, which is why the two BBG kinds are
// refused here. A null file array and an array holding a null entry must give the same message for
// a user table.
TEST_F(AltIdSearch, TableConfigurationAndItsMessages) {
  const int32_t bbg_ticker[] = {OCMODB_ALTID_TBL_CUSIP, OCMODB_ALTID_TBL_BBGTK};
  const int32_t bbg_deal[] = {OCMODB_ALTID_TBL_BBGDEAL};
  const int32_t user[] = {OCMODB_ALTID_TBL_USER};
  // The valid kind comes first, so one table is already set up when 12 is refused; the searches
  // after the loop depend on that order.
  const int32_t unknown[] = {OCMODB_ALTID_TBL_CUSIP, 12};
  const char *const no_file[] = {nullptr};
  const std::string missing = tmp.path("MISSING.INF");
  const char *const missing_file[] = {missing.c_str()};
  // Kept in a named string because the case table stores only its c_str() pointer.
  const std::string missing_msg = "failed to read user altid_tbl " + missing;
  struct Case {
    int32_t n;
    const int32_t *types;
    const char *const *files;
    const char *msg;
  } cases[] = {
      {0, nullptr, nullptr, "altid_tbl_types missing"},
      {2, bbg_ticker, nullptr,
       "ocmodb_setup_altid_tbls: setup OCMODB_ALTID_TBL_BBGTK allowed only for OCMODB_INIT_CMODBID"},
      {1, bbg_deal, nullptr,
       "ocmodb_setup_altid_tbls: setup OCMODB_ALTID_TBL_BBGDEAL allowed only for "
       "OCMODB_INIT_CMODBID"},
      {1, user, nullptr, "user altid_tbl fn missing"},
      {1, user, no_file, "user altid_tbl fn missing"},
      {1, user, missing_file, missing_msg.c_str()},
      {2, unknown, nullptr, "unknown altid_tbl type: 12"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ocmodb_setup_altid_tbls(db, c.n, c.types, c.files), 1) << c.msg;
    ASSERT_NE(db->ocmodb_errmsg, nullptr) << c.msg;
    EXPECT_STREQ(db->ocmodb_errmsg, c.msg);
  }
  // The configuration built before the failure stays: the CUSIP table of the last case.
  EXPECT_EQ(search(db, "037833100", 0).deal, "DEALA");
  // The same ISIN gives DEALA with the tables the fixture starts with.
  EXPECT_EQ(search(db, "US0378331005", 0).result, 0) << "no ISIN table is configured";
}

TEST_F(AltIdSearch, AUserTableTakesTheCallersKind) {
  const std::string file = tmp.put("mine.tbl", table({"ALTID", "DEALNAME", "TRNAME"},
                                                     {"XYZ123456789|DEALU|U1"}));
  // Kinds and files are parallel arrays. Only the user entry names a file; the CUSIP entry leaves
  // its place null.
  const int32_t types[] = {OCMODB_ALTID_TBL_CUSIP, OCMODB_ALTID_TBL_USER};
  const char *const files[] = {nullptr, file.c_str()};
  ASSERT_EQ(ocmodb_setup_cusip_tbls(db, 2, types, files), 0);
  EXPECT_EQ(db->ocmodb_errmsg, nullptr);
  // The user table has no kind of its own: a hit reports the kind asked for, provided the
  // identifier's length suits that kind.
  const Found isin_kind = search(db, "XYZ123456789", OCMODB_IDTYPE_ISIN);
  EXPECT_EQ(isin_kind.deal, "DEALU");
  EXPECT_EQ(db->ocmodb_found_idtype, OCMODB_IDTYPE_ISIN);
  EXPECT_EQ(search(db, "XYZ123456789", OCMODB_IDTYPE_CUSIP).result, 0) << "twelve characters";
  EXPECT_EQ(search(db, "XYZ123456789", OCMODB_IDTYPE_ANY).deal, "DEALU");
}

// Opens its own handle because the BBG ticker and deal kinds need OCMODB_INIT_CMODBID.
TEST(AltIdSearchTables, BdcAndBbgTables) {
  TempDir tmp("ocmodb_altid_bbg");
  // A bare list of eight-character keys without a format head; the deal name is made from the key,
  // as in BDC#23456789, and the tranche stays empty.
  tmp.put("bdccusip.inf", "12345678\n23456789\n");
  tmp.put("cmobbgid.inf",
          table({"BBGID", "BBGTICKER", "BBGDEAL", "DEALNAME", "TRNAME"},
                {"BBG000000001|ABC 2004-1 A1|BBGDEAL00001|DEALB|A1"}));
  OCMODB *db = ocmodb_init(tmp.dir.string().c_str(), 0, OCMODB_INIT_CMODBID);
  ASSERT_NE(db, nullptr);
  const int32_t bdc[] = {OCMODB_ALTID_TBL_BDCCUSIP, OCMODB_ALTID_TBL_BBGID,
                         OCMODB_ALTID_TBL_BBGTK, OCMODB_ALTID_TBL_BBGDEAL};
  // No file array is needed, as none of the four kinds is a user table.
  ASSERT_EQ(ocmodb_setup_altid_tbls(db, 4, bdc, nullptr), 0);
  struct Case {
    const char *id;
    int32_t idtype;
    Found want;
    int32_t kind;
  } cases[] = {
      {"23456789", 0, {1, "BDC#23456789", ""}, 1},
      {"234567891", 0, {1, "BDC#23456789", ""}, 1}, // the key holds eight characters
      {"BBG000000001", 0, {1, "DEALB", "A1"}, 3},
      {"ABC 2004-1 A1", 4, {1, "DEALB", "A1"}, 4},
      {"BBGDEAL00001", 0, {1, "DEALB", ""}, 5},
  };
  // One BBG row serves three kinds of key. The ID and the ticker give its tranche A1, while the
  // deal key names a whole deal and leaves the tranche empty.
  for (const Case &c : cases) {
    const Found f = search(db, c.id, c.idtype);
    EXPECT_EQ(f.result, c.want.result) << c.id;
    EXPECT_EQ(f.deal, c.want.deal) << c.id;
    EXPECT_EQ(f.tranche, c.want.tranche) << c.id;
    EXPECT_EQ(db->ocmodb_found_idtype, c.kind) << c.id;
  }
  ocmodb_free(&db);
}

// A death test matches only what the child writes to standard error, so descriptor 1 is pointed
// there to catch messages printed on standard output. It is called inside the tested statement and
// so affects only the child process.
void to_stderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

TEST(AltIdSearchDeathTest, ABadHandleStops) {
  // Value-initialised and never passed through ocmodb_init, so it is not an open handle.
  OCMODB stale{};
  char deal[OCMODB_NAME_SIZE], tranche[OCMODB_NAME_SIZE];
  EXPECT_EXIT((to_stderr(), ocmodb_altid_search(&stale, "037833100", 0, deal, tranche)),
              ::testing::ExitedWithCode(1), "OCMODB_ALTID_SEARCH:  bad OCMODB pointer");
  // With an open handle these same arguments return 1 and set "altid_tbl_types missing"; the stop
  // expected here shows that the handle is checked before them.
  EXPECT_EXIT((to_stderr(), ocmodb_setup_altid_tbls(&stale, 0, nullptr, nullptr)),
              ::testing::ExitedWithCode(1), "OCMODB_SETUP_ALTID_TBLS: bad OCMODB pointer");
}

} // namespace
