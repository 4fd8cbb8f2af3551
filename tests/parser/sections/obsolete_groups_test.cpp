// Obsolete group names get groups while an update file is read and lose them at its end: the
// set-up and removal with the group-creation state they save and put back, and the driver's
// stages around a real update file.
#include "parser/sections/obsolete_groups.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/item_model.h"
#include "parser/driver/drive_fixture.h"
#include "parser/driver/update_frames.h"
#include "parser/lexer/item_names.h"

namespace {

TEST(ObsoleteGroups, SetUpAndRemoved) {
  struct Case {
    int8_t final_before;
    int8_t final_during;
    const char *why;
  } cases[] = {
      {0, 1, "group creation is closed while the groups exist"},
      {2, 2, "a state of 2 is kept"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ItemModel d;
    d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
    d.add_group(0);
    d.add_group(1, "KEPT");
    d.deal.grp.cmo_obsolete_group_names = {"OLD1", "KEPT", "A_LONGER_OBSOLETE_GROUP_NAME"};
    d.deal.groups_final = c.final_before;
    int8_t saved = -1;
    ASSERT_EQ(d.land([&] { cm_setup_obsolete_groups(&d.deal, &saved); }), 0) << d.msg();
    EXPECT_EQ(saved, c.final_before);
    EXPECT_EQ(d.deal.groups_final, c.final_during);
    EXPECT_EQ(d.deal.grp.cmo_obsolete_groups_set_up, 1);
    // Names no group bears get the next numbers; KEPT keeps its group.
    EXPECT_EQ(get_group_int_choice(&d.deal, "OLD1"), 2);
    EXPECT_EQ(get_group_int_choice(&d.deal, "KEPT"), 1);
    EXPECT_EQ(get_group_int_choice(&d.deal, "A_LONGER_OBSOLETE_GROUP_NAME"), 3);
    EXPECT_EQ(d.deal.top_groupno, 3);
    ASSERT_EQ(d.land([&] { cm_remove_obsolete_groups(&d.deal, saved); }), 0) << d.msg();
    EXPECT_EQ(d.deal.grp.cmo_obsolete_groups_set_up, 0);
    EXPECT_EQ(d.deal.groups_final, c.final_before);
    EXPECT_EQ(get_group_int_choice(&d.deal, "OLD1"), -1);
    EXPECT_EQ(get_group_int_choice(&d.deal, "A_LONGER_OBSOLETE_GROUP_NAME"), -1);
    EXPECT_EQ(d.deal.top_groupno, 0) << "the groups that bear obsolete names go, KEPT with them";
  }
}

// What a record handler of the update file sees: the group of the obsolete name.
int32_t seen_during_update = -2;
int see_obsolete_group(cmop deal, int32_t) {
  seen_during_update = get_group_int_choice(deal, "OLD");
  return 0;
}

// The stages around an update file set the groups up and remove them again.
TEST(ObsoleteGroups, AroundAnUpdateFile) {
  TestSlots slots;
  slots.table.record[CMO_RT_TRANCHE_FACTOR] = &see_obsolete_group;
  DriveDeal d("cdu");
  slots.attach(d.deal);
  d.deal.grp.cmo_obsolete_group_names = {"OLD"};
  ASSERT_EQ(d.land([&] { cm_setup_group(&d.deal, 0); }), 0) << d.msg(); // the deal's collateral
  seen_during_update = -2;
  ASSERT_EQ(d.land([&] { cm_pars_cdu(&d.deal, 20240301); }), 0) << d.msg();
  EXPECT_EQ(seen_during_update, 1) << "the name had the first free number while the file was read";
  EXPECT_EQ(get_group_int_choice(&d.deal, "OLD"), -1) << "and no group afterwards";
  EXPECT_EQ(d.deal.grp.cmo_obsolete_groups_set_up, 0);
}

} // namespace
