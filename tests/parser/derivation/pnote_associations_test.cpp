// The note associations of a fully associated note group, through the opening of the fixture
// deals: PNOTEDEAL (one loan split into notes "NA" and "NB" backing tranches A and B) gets past
// them to the next step; PNOTEBAD (a note backing no tranche) stops at them with its message.
#include "parser/derivation/pnote_associations.h"

#include <gtest/gtest.h>

#include <string>

#include "api/handle/open_fixture.h"

namespace {

TEST(PnoteAssociations, TheOpeningGetsPastWellAssociatedNotesOnly) {
  struct Case {
    const char *deal;
    const char *message;
  };
  const Case cases[] = {
      // Past the associations the run-start group information of note groups is the next step.
      {"PNOTEDEAL",
       "Weighted-average pools of PNOTE groups for deal PNOTEDEAL is not supported yet"},
      {"PNOTEBAD",
       "fully associated PNOTE group \"GROUP 3\" contains a pnote N2(NB) that is not associated"},
  };
  OpenSlots slots;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.deal);
    OCMOMISC s = quiet_settings();
    OCMO *h = open_fixture(&s, c.deal);
    EXPECT_EQ(h, nullptr);
    const std::string got = s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "";
    EXPECT_NE(got.find(c.message), std::string::npos) << got;
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
}

} // namespace
