// DEFINE BUSINESS_CENTER: centres built from component centres, their merged holidays, the
// refusals of a redefinition with other members, of a standard centre and of a recursive
// definition, the component limit, and the records passed over while older update files are
// replayed.
#include "parser/define/business_centers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/records/records_fixture.h"
#include "parser/reference/holiday_calendars.h"

namespace {

const std::string kHolidayDir = std::string(OCMO_TEST_DATA) + "/holidays/";

// The holiday directory is set in the constructor, before a record can name a centre, because the
// holidays of the standard centres are loaded from there.
struct CentreDeal : RecordDeal {
  explicit CentreDeal(int32_t level) : RecordDeal(level) { deal.conv.idl_dir = kHolidayDir; }
  // A negative number means the name is not known to the deal and gives a null pointer. Otherwise
  // the number is the index into the calendars, which stay owned by the environment: the pointer
  // must not be deleted or used after this fixture is gone.
  const bdcalendar *centre(const char *name) {
    const int32_t no = cm_bdcno_from_bdcname(&deal, nullptr, name);
    return no < 0 ? nullptr : env.conv.bdcenters.calendars[no].get();
  }
};

// The count is the number of names, not of separators: repeated("LON", 3) gives "LON & LON & LON".
// A count below 1 still gives one name.
std::string repeated(const char *name, int n) {
  std::string s = name;
  for (int i = 1; i < n; ++i) s += std::string(" & ") + name;
  return s;
}

// The hard holidays of tests/data/holidays/hol_nyc.idl and hol_lon.idl, merged by hand: each
// date once (26 December 2005 is in both), ascending, closed by 99999999.
const std::vector<int32_t> kNycAndLon = {
    20050117, 20050221, 20050530, 20050704, 20050829, 20050905, 20051010,
    20051111, 20051124, 20051226, 20051227, 20060102, 99999999};

} // namespace

TEST(BusinessCenters, DefinedCentreMergesItsComponents) {
  CentreDeal d(CMO_ERRCHK_EXTENDED);
  // The three records name the same set of centres, so the later ones are no conflict: neither
  // order, nor blanks around "&", nor a repeated member makes a definition different.
  ASSERT_EQ(d.dispatch("DEFINE BUSINESS_CENTER LONNYC = LON & NYC\n"
                       "DEFINE BUSINESS_CENTER LONNYC = NYC&LON\n"
                       "DEFINE BUSINESS_CENTER LONNYC = NYC & LON & NYC ! repeated members\n"),
            0)
      << d.msg();
  const bdcalendar *lon = d.centre("LON");
  const bdcalendar *nyc = d.centre("NYC");
  const bdcalendar *x = d.centre("LONNYC");
  ASSERT_TRUE(lon && nyc && x);
  EXPECT_EQ(x->number, 3) << "after its two components";
  // The list is that of the third record, in its order and with NYC twice, so an accepted repeat
  // replaces the component list even though the set is unchanged. The casts are needed only
  // because centre() returns pointers to const.
  EXPECT_EQ(x->components, (std::vector<bdcalendar *>{const_cast<bdcalendar *>(nyc),
                                                      const_cast<bdcalendar *>(lon),
                                                      const_cast<bdcalendar *>(nyc)}));
  EXPECT_EQ(x->holidays, kNycAndLon);
  // The closing 99999999 is in the vector but not in the count: 13 entries, 12 holidays.
  EXPECT_EQ(x->count, 12);
  EXPECT_TRUE(x->filename.empty());
  // The masks are indexed by month and day, both counted from 1, with one bit per year modulo 8.
  // For 2005 that is 2005 % 8 = 5, so bit 5 of masks[8][29] stands for 29 August 2005.
  EXPECT_NE(x->masks[8][29] & (1u << (2005 % 8)), 0u) << "London's 29 August";
  EXPECT_NE(x->masks[1][17] & (1u << (2005 % 8)), 0u) << "New York's 17 January";
  // The day after London's holiday must have no bit at all, which shows that the merge marks
  // single days.
  EXPECT_EQ(x->masks[8][30], 0u);
}

TEST(BusinessCenters, Refusals) {
  struct Case {
    std::string records;
    int32_t level;
    std::string message;
    const char *reason;
  };
  // The level matters only for the standard centre, which needs SERIOUS; the other cases are
  // refused at 0 too. In that case the first record uses NYC as a component, so it is already in
  // the deal when the second tries to define it. The limits are probed one step outside: 21
  // components where 20 are allowed, a name of 21 letters, and an empty name after the last "&".
  const Case cases[] = {
      {"DEFINE BUSINESS_CENTER X = LON & NYC\nDEFINE BUSINESS_CENTER X = LON\n", 0,
       "Duplicated definition for BUSINESS_CENTER X", "other members"},
      {"DEFINE BUSINESS_CENTER X = NYC\nDEFINE BUSINESS_CENTER NYC = LON\n", CMO_ERRCHK_SERIOUS,
       "Can't define BUSINESS_CENTER NYC - already used as standard center",
       "a standard centre at SERIOUS"},
      {"DEFINE BUSINESS_CENTER NYC = NYC & LON\n", 0,
       "recursive definition of BUSINESS CENTER NYC not allowed", "a centre among its components"},
      {"DEFINE BUSINESS_CENTER X = " + repeated("LON", 21) + "\n", 0,
       "too many component BUSINESS_CENTERs", "21 components"},
      {"DEFINE BUSINESS_CENTER X = LON & \n", 0,
       "BUSINESS_CENTER component name must have 1 to 20 characters: \"\"", "a missing component"},
      {"DEFINE BUSINESS_CENTER X = LON & ABCDEFGHIJKLMNOPQRSTU\n", 0,
       "BUSINESS_CENTER component name must have 1 to 20 characters: \"ABCDEFGHIJKLMNOPQRSTU\"",
       "a component name of 21 characters"},
      {"DEFINE BUSINESS_CENTER X LON\n", 0, "Expecting: \"=\"", "no \"=\""},
  };
  for (const Case &c : cases) {
    CentreDeal d(c.level);
    EXPECT_NE(d.dispatch(c.records), 0) << c.reason;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.reason << ": " << d.msg();
  }
}

TEST(BusinessCenters, AcceptedEdges) {
  {
    CentreDeal d(0);
    // The last accepted count, next to the 21 refused above. Repeats count towards the limit: it
    // is one centre, but 20 components.
    ASSERT_EQ(d.dispatch("DEFINE BUSINESS_CENTER X = " + repeated("LON", 20) + "\n"), 0)
        << d.msg();
    ASSERT_NE(d.centre("X"), nullptr);
    EXPECT_EQ(d.centre("X")->components.size(), 20u) << "exactly 20 components";
  }
  {
    CentreDeal d(0); // the standard-centre check is not made below SERIOUS
    ASSERT_EQ(d.dispatch("DEFINE BUSINESS_CENTER X = NYC\nDEFINE BUSINESS_CENTER NYC = LON\n"), 0)
        << d.msg();
    // The record is accepted without changing the holidays: NYC still has its own 10 dates and not
    // those of LON.
    EXPECT_EQ(d.centre("NYC")->count, 10) << "the standard holidays stay";
  }
  {
    CentreDeal d(CMO_ERRCHK_EXTENDED);
    ASSERT_EQ(d.dispatch("DEFINE BUSINESS_CENTER X = LON & NYC\n", CMO_PARSE_UPDATE_FILE), 0);
    EXPECT_NE(d.centre("X"), nullptr) << "the latest update file defines";
    CentreDeal old(CMO_ERRCHK_EXTENDED);
    // The file being read is dated 20051225 and the latest one 20060125, so this is a replay of an
    // older file. Both dates must be set before the dispatch, which still returns 0: passing over
    // a record is no error.
    old.deal.clock.latest_cdu_date = 20060125;
    old.deal.clock.cdu_date = 20051225;
    ASSERT_EQ(old.dispatch("DEFINE BUSINESS_CENTER X = LON & NYC\n", CMO_PARSE_UPDATE_FILE), 0);
    EXPECT_EQ(old.centre("X"), nullptr) << "an older update file is passed over";
    EXPECT_EQ(old.centre("LON"), nullptr) << "its components too";
  }
}
