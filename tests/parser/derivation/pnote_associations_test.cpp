// The note associations of a fully associated note group, through the opening of the fixture
// deals: PNOTEDEAL (one loan split into notes "NA" and "NB" backing tranches A and B) opens with
// both tranches in its note group's list; PNOTEBAD (a note backing no tranche) stops at them with
// its message. PNOTEMAIN and PNOTEMAINNO declare the group PNOTE_MAIN and answer
// USE_PNOTE_MAIN_AS_COLLAT yes and no.
#include "parser/derivation/pnote_associations.h"

#include <gtest/gtest.h>

#include <string>

#include "api/handle/open_fixture.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/blocks.h"

namespace {

TEST(PnoteAssociations, TheOpeningGetsPastWellAssociatedNotesOnly) {
  struct Case {
    const char *deal;
    const char *message; // NULL: the deal opens
  };
  const Case cases[] = {
      {"PNOTEDEAL", nullptr},
      {"PNOTEBAD",
       "fully associated PNOTE group \"GROUP 3\" contains a pnote N2(NB) that is not associated"},
      // A PNOTE_MAIN group's notes would replace their loan in the collateral list.
      {"PNOTEMAIN",
       "Main promissory notes as collateral cm_use_pnote_main_as_collat is not supported yet"},
      {"PNOTEMAINNO", nullptr},
  };
  OpenSlots slots;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.deal);
    OCMOMISC s = quiet_settings();
    OCMO *h = open_fixture(&s, c.deal);
    const std::string got = s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "";
    if (c.message) {
      EXPECT_EQ(h, nullptr);
      EXPECT_NE(got.find(c.message), std::string::npos) << got;
    } else {
      ASSERT_NE(h, nullptr) << got;
      const group *notes = cm_group_at(h->ocmo_cmop, 3);
      ASSERT_NE(notes, nullptr);
      ASSERT_EQ(notes->gp_pnote_assoc_mode, 2) << "both tranches, each with its note";
      EXPECT_EQ(notes->gp_pnote_assoc[0]->t_trno, 1) << "A";
      EXPECT_EQ(notes->gp_pnote_assoc[1]->t_trno, 2) << "B";
      EXPECT_EQ(notes->gp_pnote_assoc[0]->t_pnote_group, 4) << "the group's number plus 1";
      EXPECT_STREQ(h->ocmo_cmop->run.pools->pi_pnum, "L1") << "the loan stays in the collateral";
    }
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
}

} // namespace
