// RATING_AGENCY through the dispatcher on the built-in agency table (no RAT_AGCY.IDL in the test
// deal's reference directory), the additional rating names, and the reference-table value check
// on a small table of our own.
#include "parser/records/rating_agency_record.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/rating_agencies.h"
#include "parser/records/records_fixture.h"

namespace {

// Looks an agency up by code in the table of the deal and hands back its position through index;
// the tests use the position to see where a declared agency was placed.
const cmo_rating_agency *agency(RecordDeal &d, const char *code, int32_t *index) {
  return cm_get_rating_agencyp_choice_TS(nullptr, &d.deal, code, index, 0, nullptr, nullptr);
}

// One record declares three codes. MD is already in the table, so it takes no new place and its
// new name is ignored; XR and YR are added after the four built-in agencies, at 4 and 5.
TEST(RatingAgencyRecord, DeclaresAgenciesBesideTheBuiltInTable) {
  RecordDeal d;
  ASSERT_EQ(d.dispatch("RATING_AGENCY XR = \"Xray Ratings\" COMMERCIAL_OP \"rating_xr\""
                       " MD = \"Other Name\" YR = \"Yankee\"\n"),
            0)
      << d.msg();
  int32_t index = -1;
  const cmo_rating_agency *md = agency(d, "MD", &index);
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(md->full_name, "Moody's Investors Service") << "a known code keeps its names";
  const cmo_rating_agency *xr = agency(d, "XR", &index);
  ASSERT_NE(xr, nullptr);
  EXPECT_EQ(index, 4) << "after the four built-in agencies";
  EXPECT_EQ(xr->full_name, "Xray Ratings") << "the full name as written";
  EXPECT_EQ(xr->cop_name, "RATING_XR") << "the cop name from the upper-cased text";
  EXPECT_EQ(xr->short_name, "");
  EXPECT_EQ(xr->rating_var, "") << "declared agencies have no rating variable";
  const cmo_rating_agency *yr = agency(d, "YR", &index);
  ASSERT_NE(yr, nullptr);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(yr->cop_name, "");
  // XR alone has COMMERCIAL_OP, and one such agency is enough to set the mark for the deal.
  EXPECT_EQ(d.deal.items.cmo_uses_copnames, 1);
  // Four built-in agencies plus XR and YR make six; counting MD again would give seven.
  EXPECT_EQ(d.deal.envp->ratings.env_nagencies, 6);
}

TEST(RatingAgencyRecord, WithoutCommercialOpLeavesTheMarkClear) {
  RecordDeal d;
  ASSERT_EQ(d.dispatch("RATING_AGENCY ZZ = \"Zed\"\n"), 0) << d.msg();
  EXPECT_EQ(d.deal.items.cmo_uses_copnames, 0);
  EXPECT_EQ(d.deal.envp->ratings.env_max_agency_code_len, 2);
}

// A code that is also a keyword could not be told apart from it when a tranche is read, so such
// codes are refused at the declaration. The last case has a good code but lacks the equals sign.
TEST(RatingAgencyRecord, RefusesTrancheKeywordsAndBadDeclarations) {
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"RATING_AGENCY ISIN = \"X\"\n",
       "ISIN cannot be used as a rating agency code; it conflicts with a TRANCHE keyword."},
      {"RATING_AGENCY RATING = \"X\"\n", "RATING cannot be used as a rating agency code"},
      {"RATING_AGENCY USED = \"X\"\n", "USED cannot be used as a rating agency code"},
      {"RATING_AGENCY $ = \"X\"\n", "$ cannot be used as a rating agency code"},
      {"RATING_AGENCY XR \"X\"\n", "Expecting: \"=\", (at line 1"},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    expect_refused(d, [&] { return d.dispatch(c.text); }, c.message, c.text);
  }
}

TEST(RatingAgencies, AdditionalRatingNames) {
  RecordDeal d;
  // The result says whether the name is known and is not its position: the sixth name still gives
  // 1.
  EXPECT_EQ(cm_find_addl_rating_copname(nullptr, &d.deal, "CRATING_S&P", 0), 1) << "the sixth";
  EXPECT_EQ(cm_find_addl_rating_copname(nullptr, &d.deal, "crating_s&p", 0), 0) << "exact";
  EXPECT_EQ(cm_find_addl_rating_copname(nullptr, &d.deal, "XRATING", 0), 0);
  // The failed look-ups with a last argument of 0 must not have added anything, so the count is
  // still that of the built-in names.
  EXPECT_EQ(d.deal.envp->ratings.env_naddl_copnames, 6);
  // A last argument of 1 adds a name that is not found, and the plain look-up after it then
  // succeeds.
  EXPECT_EQ(cm_find_addl_rating_copname(nullptr, &d.deal, "XRATING", 1), 1) << "added";
  EXPECT_EQ(cm_find_addl_rating_copname(nullptr, &d.deal, "XRATING", 0), 1);
  EXPECT_EQ(d.deal.envp->ratings.env_naddl_copnames, 7);
  const char *const *names = cm_rating_addl_copnames(nullptr, &d.deal);
  EXPECT_STREQ(names[0], "IRATING_DCR") << "earlier names stay in place";
  EXPECT_STREQ(names[6], "XRATING");
  // The list ends with a null pointer, which must move along when a name is added: seven names, so
  // it is now at index 7.
  EXPECT_EQ(names[7], nullptr);
}

// Two thresholds are tested from both sides. A missing value is reported from level 10 and passed
// over at 9; a missing table is reported from level 20 and passed over at 19.
TEST(RatingAgencies, ReferenceTableValueCheck) {
  struct Case {
    int32_t level;
    const char *table, *field, *value, *message; // message: empty for none
  } cases[] = {
      {10, "DEALSTAT", "STATS_NAME", "DELINQ_60", ""},
      {10, "DEALSTAT", "STATS_NAME", "DELINQ_90",
       "Can't find field \"STATS_NAME\" = \"DELINQ_90\" in file:  \"DEALSTAT.IDL\""},
      {9, "DEALSTAT", "STATS_NAME", "DELINQ_90", ""},
      {10, "DEALSTAT", "COUNTRY_CODE", "US",
       "Missing field \"COUNTRY_CODE\" in file \"DEALSTAT.IDL\""},
      {20, "COUNTRY", "COUNTRY_CODE", "US", "Missing or bad IDL file: \"COUNTRY.IDL\""},
      {19, "COUNTRY", "COUNTRY_CODE", "US", ""},
  };
  // Only this table exists in the directory, so every case that asks for COUNTRY meets a missing
  // file.
  const std::string dir =
      write_idl_table("qa_tables", "dealstat.idl", "STATS_NAME", {"CUM_LOSS", "DELINQ_60"});
  for (const Case &c : cases) {
    RecordDeal d(c.level);
    // The directory must be set before the check runs, as that is where the table is looked for.
    d.deal.conv.idl_dir = dir;
    const int failed = d.land([&] { cmo_qa_with_idl_file(&d.deal, c.table, c.field, c.value); });
    const std::string what = std::string(c.field) + "=" + c.value + " at " +
                             std::to_string(c.level);
    // An empty message marks the cases that must pass, either because the value is in the table or
    // because the level is below the threshold.
    if (*c.message) {
      EXPECT_NE(failed, 0) << what;
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << what << ": " << d.msg();
    } else {
      EXPECT_EQ(failed, 0) << what << ": " << d.msg();
    }
  }
}

} // namespace
