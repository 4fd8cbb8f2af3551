// The map-legend table: rows in file order from MAPLEGND.IDL, loaded once; a missing file or
// column leaves no table and is reported at SERIOUS.
#include "deal/items/map_legend.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/record/test_deal.h"
#include "support/taking_trap.h"

namespace {

struct LegendDeal : TestDeal {
  explicit LegendDeal(const char *dir, int32_t level = 1) {
    deal.conv.idl_dir = std::string(OCMO_TEST_DATA) + dir;
    err()->errchk_level = level;
    err()->hide_errmsgs = 1;
  }
};

TEST(MapLegend, RowsInFileOrder) {
  LegendDeal d("/loandata/");
  cm_load_maplegnd_idl(nullptr, &d.deal);
  const std::vector<cmo_maplegnd_row> &rows = d.env.maplegnd_rows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].comm_op, "PROPTYPE");
  EXPECT_EQ(rows[0].raw_code, "1");
  EXPECT_EQ(rows[0].map_legend, "STD");
  EXPECT_EQ(rows[0].description, "Office");
  EXPECT_EQ(rows[2].description, "First lien");
  EXPECT_EQ(rows[3].comm_op, "LIEN");
  EXPECT_EQ(rows[3].description, "");
  // Loaded once: a second call on the same environment keeps the rows.
  d.deal.conv.idl_dir = "/nonexistent/";
  cm_load_maplegnd_idl(&d.env, &d.deal);
  EXPECT_EQ(d.env.maplegnd_rows.size(), 4u);
}

TEST(MapLegend, MissingFileOrColumn) {
  struct Case {
    const char *dir;
    int32_t level;
    const char *message; // NULL: nothing raised
  };
  const std::string data = OCMO_TEST_DATA;
  const Case cases[] = {
      {"/nonexistent/", 1, "Missing or bad file: \""},
      {"/nonexistent/", 0, nullptr},
      {"/loandata/nofield/", 1, "Missing field \"DESCRIPTION\" in file \""},
  };
  for (const Case &c : cases) {
    LegendDeal d(c.dir, c.level);
    TakingTrap trap(&d.deal, true);
    cm_load_maplegnd_idl(nullptr, &d.deal);
    EXPECT_TRUE(d.env.maplegnd_rows.empty()) << c.dir;
    if (c.message) {
      EXPECT_TRUE(trap.took(c.message)) << c.dir;
      EXPECT_TRUE(trap.took("MAPLEGND.IDL\"")) << c.dir;
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.dir;
    }
  }
}

} // namespace
