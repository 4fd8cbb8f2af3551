// A caller's deal string split into deal and tranche names: the comma and blank separators, deal
// descriptions formulated as deal names, CUSIPs looked up in the index.
#include "api/ocmodb.h"

#include <gtest/gtest.h>

#include <string>

#include "../../support/temp_dir.h"

namespace {

struct Split {
  int32_t result;
  std::string deal, tranche;
};

Split split(OCMODB *db, const char *path, const char *text) {
  // Both buffers start as junk, so the empty names expected with a result of 0 show that the call
  // cleared them itself.
  char deal[OCMODB_NAME_SIZE] = "junk", tranche[OCMODB_NAME_SIZE] = "junk";
  const int32_t r = ocmodb_dealstr_to_bond(db, path, text, deal, tranche);
  return {r, deal, tranche};
}

// No index can open here, so these results come from the text alone. In "  fhr 2345 ,B-2 x" the
// leading blanks go, the deal is put in upper case with its inner blank kept, and the tranche ends
// at the next blank, which drops the x.
TEST(DealStrings, SeparatorsAndDealNames) {
  struct Case {
    const char *text;
    Split want;
    const char *reason;
  } cases[] = {
      {"fhr2345,A1", {1, "FHR2345", "A1"}, "a comma"},
      {"  fhr 2345 ,B-2 x", {1, "FHR 2345", "B-2"}, "the comma wins over blanks"},
      {"FNR 2004 A#1", {1, "FNR 2004", "A#1"}, "three words split before the third"},
      {"fhr2345, A1", {1, "FHR2345", ""}, "a blank after the separator leaves no tranche"},
      {"FHR2345", {1, "FHR2345", ""}, "a deal alone"},
      {"fhr2345.cdi,A1", {1, "FHR2345", "A1"}, "the deal name loses its file suffix"},
      {"   ", {0, "", ""}, "blanks only"},
  };
  for (const Case &c : cases) {
    const Split s = split(nullptr, "/no/such/dir", c.text);
    EXPECT_EQ(s.result, c.want.result) << c.reason;
    EXPECT_EQ(s.deal, c.want.deal) << c.reason;
    EXPECT_EQ(s.tranche, c.want.tranche) << c.reason;
  }
  EXPECT_EQ(split(nullptr, "/no/such/dir", nullptr).result, 0);
}

TEST(DealStrings, ACusipIsLookedUp) {
  TempDir tmp("ocmodb_dealstr");
  tmp.put("cmocusip.inf", "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                          "SNAME____ SPOSMARK EPOSMARK LENGTH REPTYPE___\n"
                          "CUSIP     \"\"       \"|\"           9 CHAR\n"
                          "DEALNAME  :\"|\"     \"|\"          20 CHAR\n"
                          "TRNAME    :\"|\"     \"|\"          20 CHAR\n"
                          "=END\n037833100|DEALA|A1\n");
  const std::string dir = tmp.dir.string();
  // Without a handle the index is opened from the directory given; further down an open handle
  // serves and the path may be null.
  const Split temp = split(nullptr, dir.c_str(), "037833100");
  EXPECT_EQ(temp.result, 1);
  EXPECT_EQ(temp.deal, "DEALA");
  EXPECT_EQ(temp.tranche, "A1");
  OCMODB *db = ocmodb_init(dir.c_str(), 0, OCMODB_INIT_CUSIPS);
  ASSERT_NE(db, nullptr);
  // Eight characters are enough to find 037833100.
  EXPECT_EQ(split(db, nullptr, "03783310").deal, "DEALA");
  EXPECT_EQ(split(db, nullptr, "99999999").result, 0);
  ocmodb_free(&db);
  // A text shaped like a CUSIP is not taken as a deal alone when the lookup cannot run; it gives
  // 0.
  EXPECT_EQ(split(nullptr, "/no/such/dir", "037833100").result, 0) << "no index opens";
}

} // namespace
