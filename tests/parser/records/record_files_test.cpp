// A deal file and an update file that hold each kind of deal-level record, read through the
// dispatcher: every record reaches its handler and leaves its value.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "deal/items/benefit_programs.h"
#include "deal/items/bond_values.h"
#include "deal/items/make_whole.h"
#include "deal/items/optredeem.h"
#include "deal/items/triggers.h"
#include "deal/runstate/two_currencies.h"
#include "parser/records/records_fixture.h"

namespace {

// Reads the whole file into one string, so the dispatcher gets the records as the file holds them.
// A file that cannot be opened gives an empty string and no error here; it would show only in the
// checks on the parsed values.
std::string file_text(const char *name) {
  std::ifstream in(std::string(OCMO_TEST_DATA) + "/parser/records/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

// Both files go through the same deal: the first dispatch declares the items and sets the header,
// and the second changes what is there. The update checks therefore rest on the deal file's
// records, and the two dispatches cannot change places.
TEST(RecordFiles, DealAndUpdateFile) {
  TwoCurrencies<RecordDeal> d;
  d.deal.hdr.deal_file_settle_date = 20240115;
  d.add_group(0);
  d.add_group(1);
  d.deal.clock.latest_cdu_date = 20250201;
  ASSERT_EQ(d.dispatch(file_text("records.cdi")), 0) << d.msg();
  // A reference, not a copy, so the checks after the second dispatch see what the update file
  // wrote into the same header.
  const cmo_deal_header &h = d.deal.hdr;
  EXPECT_EQ(h.deal_texts[0], "Example Mortgage Trust 2024-1");
  EXPECT_EQ(h.deal_texts[1], "First Trust Co.");
  EXPECT_EQ(h.deal_text_parts[4].size(), 2u);
  EXPECT_EQ(h.real_collat, 1);
  EXPECT_EQ(h.mega_is_wavg, 1);
  EXPECT_EQ(h.child_has_indep_group, 1);
  EXPECT_EQ(h.servicer_advance.at(1), 2) << "NEVER";
  EXPECT_EQ(h.delinq_avail_codes.at(0)[0], 3);
  EXPECT_NE(h.crossover_when, nullptr);
  EXPECT_EQ(h.pricing_speeds.at(0).values.at(1), 150.0);
  EXPECT_EQ(h.pricing_draw_rates.at(1).values.at(1), 0.5);
  // 999999.0 is the number the parser stores for the word NR. The Loss entry is the second in the
  // list, hence the step through next.
  EXPECT_EQ(h.dealstats.at(0).lists[CMO_DEALSTATS_CDI]->next->value, 999999.0) << "Loss NR";
  EXPECT_STREQ(d.deal.run.update_rules[0], "Tranche \"A\" keeps its Factor");
  EXPECT_EQ(d.deal.items.records.n_optredeems, 2);
  EXPECT_EQ(d.deal.items.n_triggers, 2);
  EXPECT_EQ(cm_trigno_p(&d.deal, 2)->trig_sticky_fail, 1) << "DQ";
  // Checked with ASSERT because the next line dereferences the result; the lookups of the bond
  // values and of OnTime48 below are guarded in the same way.
  ASSERT_NE(cm_mwano_p(&d.deal, 1), nullptr);
  EXPECT_EQ(cm_mwano_p(&d.deal, 1)->mwa_date, 20300125);
  // Compared within a few units in the last place, where the neighbouring checks ask for the exact
  // double.
  EXPECT_DOUBLE_EQ(cm_forex_get_dealdata(&d.deal, d.eur, d.usd, 0, 1)->fd_deal_rate, 1.08);
  EXPECT_EQ(d.deal.portfolio, "INFO_ONLY Mixed Case|A=1");
  ASSERT_NE(cm_get_group_bvip(&d.deal, 0, 0, 0), nullptr);
  EXPECT_EQ(cm_get_group_bvip(&d.deal, 0, 0, 0)->net_override, CMO_BV_NET_GROSS);
  EXPECT_EQ(d.deal.bv.reinv_days, 10);
  EXPECT_EQ(h.cf_reinv.rate, 2.5);
  EXPECT_EQ(h.cmo_crossover_nocheck, 1);
  ASSERT_NE(cm_find_cmobpp_from_name(&d.deal, "OnTime48", 0), nullptr);
  EXPECT_EQ(h.deal_userstrs.at(0), "Shelf 2024-A");
  EXPECT_EQ(h.dealer_refi_dates.at(0), 20240315);

  // The same date as latest_cdu_date above, set before the update file is read.
  d.deal.clock.cdu_date = 20250201;
  ASSERT_EQ(d.dispatch(file_text("records.cdu"), CMO_PARSE_UPDATE_FILE), 0) << d.msg();
  EXPECT_EQ(h.deal_amount, 950000.0) << "the positive update amount; 0 does not replace it";
  EXPECT_EQ(h.dealstats.at(0).lists[CMO_DEALSTATS_LATEST]->value, 5.5);
  EXPECT_EQ(h.dealstats.at(0).n_advanced, 2);
  // CLEANUP was declared by the deal file; the update finds it by name and fills in its date, so
  // the count checked next stays at 2.
  EXPECT_EQ(cm_name_to_optrp(&d.deal, "CLEANUP")->cdu_fst_date, 20250101);
  EXPECT_EQ(d.deal.items.records.n_optredeems, 2) << "the update file declares none";
  EXPECT_EQ(cm_trigname_p(&d.deal, "OC")->trig_start_testval, 1.45);
  EXPECT_EQ(cm_trigname_p(&d.deal, "OC")->trig_miscvals->mv_start, 6.0);
  EXPECT_EQ(d.deal.items.n_triggers, 2) << "the update file declares none";
  EXPECT_EQ(cm_forex_get_dealdata(&d.deal, d.eur, d.usd, 0, 3)->fd_deal_weight, 2);
}
