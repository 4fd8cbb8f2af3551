// Names of the pool data files by request kind and agency, the override names and the naming
// errors.
#include "pooldata/files/file_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pooldata/connection_fixture.h"
#include "support/temp_dir.h"

namespace {

// Each case fills the request fields of a fresh connection, asks for a file name and compares the
// text, so no pool data file has to exist; the POOLPIPE marker test alone reads a file, from a
// temporary directory. pool_get_file_fn works from the request kind first and then the agency, and
// leaves its candidate list and any error text on the connection. pool_form_override_fn reads the
// same fields, so a request must be filled in before either call. pool_get_tfac_fn needs no
// connection and writes into the caller's buffer.
struct name_case {
  int32_t kind, agency;
  // Joins the name for kind 4, as in GNMAB.DA4, but not for kind 31, where the same letter B still
  // gives GNMA.DA4.
  char letter;
  // The length of the pool number matters for agency 2: four characters give FHLREF0503.DAT, six
  // give FHLMC.TXT.
  const char *poolnum, *deal;
  // An ARM state of 2 wins over the deal name: D#DEAL gives fnmadus.txt at state 0 but the
  // FNMA.AR2 pair at state 2.
  int32_t arm_state, geo_state;
  const char *first, *second; // second candidate or null
};

TEST(PoolDataFileNames, EveryFamilyNamesItsFileAndCandidates) {
  // As-of date in March 2005: month tag 0503.
  const name_case cases[] = {
      {3, 0, ' ', "123456", "", 0, 0, "GNMA.TXT", nullptr},
      {3, 1, ' ', "123456", "D#DEAL", 0, 0, "fnmadus.txt", nullptr},
      {3, 1, ' ', "123456", "D#DEAL", 2, 0, "FNMA.AR2", "FNMA.ARM"},
      {3, 2, ' ', "1234", "", 0, 0, "FHLREF0503.DAT", nullptr},
      {3, 2, ' ', "123456", "", 0, 0, "FHLMC.TXT", nullptr},
      {3, 7, ' ', "1", "", 0, 2, "GNMA2.GEO", nullptr},
      {3, 9, ' ', "1", "", 0, 0, "BDC0503.DAT", nullptr},
      {3, 11, 'D', "1", "X", 0, 0, "X.DAT", nullptr},
      {3, 64, ' ', "1", "", 0, 0, "FHLW0503.DAT", nullptr},
      {4, 0, 'B', "1", "", 0, 0, "GNMAB.DA4", "GNMAB.DAT"},
      {31, 0, 'B', "1", "", 0, 0, "GNMA.DA4", "GNMA.DAT"},
      {4, 7, 'A', "1", "", 0, 0, "GNMA2A.DA4", "GNMA2A.DAT"},
      {32, 2, ' ', "1", "", 0, 0, "FHLMC.HDR", nullptr},
      {43, 7, ' ', "1", "", 0, 0, "GNMA2.QSP", nullptr},
      {46, 94, ' ', "1", "", 0, 0, "FNEY.WWW", nullptr},
      {5, 7, ' ', "1", "", 0, 0, "GNM20503.DAT", nullptr},
      {5, 83, ' ', "1", "", 0, 0, "WF0503.DAT", nullptr},
      {8, 0, ' ', "1", "MYDEAL", 0, 0, "MYDEAL.PPF", nullptr},
      {37, 0, ' ', "1", "MYDEAL", 0, 0, "MYDEAL.col", nullptr},
      {34, 2, ' ', "1", "", 0, 0, "MBSCUSIP.INF", nullptr},
  };
  for (const name_case &c : cases) {
    test_connection conn;
    // The connection takes a writable pointer, so the number is copied into a string that lives
    // through the call.
    std::string pool = c.poolnum;
    conn->mpl_request_kind = c.kind;
    conn->mpl_agency = c.agency;
    conn->mpl_file_letter = c.letter;
    conn->mpl_poolnum = pool.data();
    conn->mpl_deal_name = c.deal;
    conn->mpl_arm_state = c.arm_state;
    conn->mpl_geo_state = c.geo_state;
    conn->mpl_asof_date = 20050315;
    const char *name = pool_get_file_fn(conn.m);
    ASSERT_NE(name, nullptr) << c.kind << " " << c.agency;
    EXPECT_STREQ(name, c.first);
    if (c.second) {
      // Asserted, not just expected: with a single name the candidate array is null, and the next
      // two lines would read through it.
      ASSERT_EQ(conn->mpl_n_file_cands, 2);
      EXPECT_STREQ(conn->mpl_file_cands[0], c.first);
      EXPECT_STREQ(conn->mpl_file_cands[1], c.second);
    } else {
      EXPECT_EQ(conn->mpl_n_file_cands, 1) << c.first;
      EXPECT_EQ(conn->mpl_file_cands, nullptr);
    }
  }
}

TEST(PoolDataFileNames, DealFilesOfAgency217TakeThePreviousSuffix) {
  test_connection conn;
  conn->mpl_request_kind = 3;
  conn->mpl_agency = 217;
  conn->mpl_deal_name = "X";
  EXPECT_STREQ(pool_get_file_fn(conn.m), "X.DAT");
  // The same connection is asked again, so the flag alone accounts for the added suffix.
  conn->mpl_prev_file_flag = 1;
  EXPECT_STREQ(pool_get_file_fn(conn.m), "X.DAT.prev");
}

TEST(PoolDataFileNames, RequestsWithoutAFileReportWhy) {
  struct Case {
    int32_t kind, agency;
    const char *message;
  };
  const Case cases[] = {
      {35, 0, "ERROR: bad source type\n"},
      {47, 0, "ERROR: bad source type\n"},
      {5, 9, "ERROR: bad WL agency type\n"},
      {3, 3, "ERROR: agency type UST not supported in ONXAGN\n"},
      {4, 9, "ERROR: agency type BDC not supported in TELHIST\n"},
      {33, 27, "ERROR: agency type GTMH not supported in TFAC\n"},
      {3, 150, "ERROR: bad agency type in ONXAGN\n"},
      {34, 5, ""}, // CUSIP tables of other codes: no name, no message
  };
  for (const Case &c : cases) {
    test_connection conn;
    conn->mpl_request_kind = c.kind;
    conn->mpl_agency = c.agency;
    EXPECT_EQ(pool_get_file_fn(conn.m), nullptr) << c.kind;
    // The whole text is compared, so the silent refusal of kind 34 must leave it empty.
    EXPECT_EQ(conn.msg(), c.message) << c.kind;
  }
}

TEST(PoolDataFileNames, DealNamesCannotLeaveTheDataDirectory) {
  // Not only separators are refused: ".." and the empty name contain none and fail too.
  for (const char *deal : {"../etc/passwd", "/abs/deal", "a/b", "..", ""}) {
    test_connection conn;
    conn->mpl_request_kind = 8;
    conn->mpl_agency = 0;
    conn->mpl_deal_name = deal;
    EXPECT_EQ(pool_get_file_fn(conn.m), nullptr) << deal;
    EXPECT_NE(conn.msg().find("is not a plain file name"), std::string::npos) << deal;
    EXPECT_EQ(pool_form_override_fn(conn.m, 0, "/ovr"), "") << deal;
  }
}

TEST(PoolDataFileNames, IssuerFactorFilesByCode) {
  // The filler text shows whether a call wrote to the buffer at all.
  char name[100] = "untouched";
  // The month tag is padded to four digits, 503 giving 0503, while a longer number such as 24062
  // is printed in full.
  EXPECT_EQ(pool_get_tfac_fn(name, 16, 503), 0);
  EXPECT_STREQ(name, "CWF0503.TXT");
  EXPECT_EQ(pool_get_tfac_fn(name, 205, 24062), 0);
  EXPECT_STREQ(name, "BT24062.TXT");
  std::strcpy(name, "untouched");
  // An unknown code returns 1 and must not touch the caller's buffer.
  EXPECT_EQ(pool_get_tfac_fn(name, 27, 503), 1);
  EXPECT_STREQ(name, "untouched");
}

TEST(PoolDataFileNames, OverrideFilesByIndexAndRequest) {
  test_connection conn;
  conn->mpl_request_kind = 3;
  conn->mpl_agency = 0;
  conn->mpl_asof_date = 20050315;
  conn->mpl_deal_name = "DL";
  // Indexes 3 and 4 have no file for this kind and give an empty string, as does index 6 past the
  // end.
  const char *expected[] = {"/o/GNMA.OVR", "/o/GNMA0503.OVR", "/o/GNMAMEGA.OVR", "", "",
                            "/o/GNMADSCR.OVR"};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(pool_form_override_fn(conn.m, i, "/o"), expected[i]);
  EXPECT_EQ(pool_form_override_fn(conn.m, 6, "/o"), "");
  // With the letter D, index 1 takes its name from the deal instead of the agency and month.
  conn->mpl_file_letter = 'D';
  EXPECT_EQ(pool_form_override_fn(conn.m, 1, "/o"), "/o/DL.OVR");
  conn->mpl_request_kind = 8;
  // For kind 8 the deal name serves throughout, and indexes 3 and 4, empty above, now give the PPX
  // file.
  const char *deal_kind[] = {"/o/DL.OVR", "/o/DL.OVR", "", "/o/DL.PPX", "/o/DL.PPX", ""};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(pool_form_override_fn(conn.m, i, "/o"), deal_kind[i]);
}

TEST(PoolDataFileNames, PoolpipeMarkerIsTheFilesFirstTwelveCharacters) {
  TempDir dir("ocmo_pooldata_names");
  struct Case {
    const char *head;
    int expected;
  };
  // The twelfth character is the blank after the colon: the second text has an x there and the
  // third ends after eleven, so neither counts.
  const Case cases[] = {{"! POOLPIPE: rest", 1}, {"! POOLPIPE:x", 0}, {"! POOLPIPE:", 0}};
  for (const Case &c : cases) {
    test_connection conn;
    mplfile slot{};
    pool_detect_poolpipe_format(conn.m, &slot, dir.put("gnma.txt", c.head).c_str());
    EXPECT_EQ(slot.mplfile_is_poolpipe, c.expected) << c.head;
  }
}

} // namespace
