// The collateral sections through the record dispatcher: master records, the record kinds of a
// section and their refusals, PROPERTY records and their group's mark, the CPR record, the
// hand-over of the record that ends a section, the REAL_COLLAT merge by position, reinvestment
// collateral and skipped collateral.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/collateral/collat_sections.h"
#include "parser/driver/drive_fixture.h"
#include "support/taking_trap.h"

namespace {

// A pool line that the line parser reads whole, of the kind and name given, with the keywords
// given after its fixed fields.
std::string line(const std::string &kind_name, const std::string &keywords = "") {
  return kind_name + " FNMA 00 6.5 1 1000 0.25 0.25 300 290" +
         (keywords.empty() ? "" : " " + keywords) + "\n";
}

struct MasterCase {
  const char *record;
  int32_t agency;
  int32_t master_int;
  int8_t tristate;
};

TEST(CollatMasterRecord, AgencyIntegerAndFlagAfterComments) {
  const MasterCase cases[] = {
      {"FNMA 20200101 7 3", 1, 7, 0},
      {"GNMA 01/2021 12 0 TRUE", 0, 12, 1},
      {"MTG 20200101 5 0 FALSE", 10, 5, 0},
      {"FHLMC 20200101 2 0 TRUEFALSE", 2, 2, 2},
  };
  for (const MasterCase &c : cases) {
    CollatDeal d;
    EXPECT_EQ(d.parse(std::string("COLLATERAL\n! a comment\n! another\n") + c.record + "\n"), 0)
        << c.record << ": " << d.msg();
    EXPECT_EQ(d.deal.coll.collat_agency, c.agency) << c.record;
    EXPECT_EQ(d.deal.coll.master_int, c.master_int) << c.record;
    EXPECT_EQ(d.deal.coll.master_tristate, c.tristate) << c.record;
    EXPECT_EQ(d.deal.run.pools, nullptr) << "a section without pool lines has no pools";
  }
}

TEST(CollatMasterRecord, UpdateFileFactorDateAndGnmaTape) {
  CollatDeal d;
  EXPECT_EQ(d.parse("COLLATERAL FACTOR DATE: 20200101 GNMA_TAPE B\n", CMO_PARSE_UPDATE_FILE), 0)
      << d.msg();
  EXPECT_EQ(d.deal.coll.gnma_tape_id, 'B');
  CollatDeal bad;
  EXPECT_EQ(bad.parse("COLLATERAL GNMA_TAPE X\n", CMO_PARSE_UPDATE_FILE), CMO_JUMP_PARSE);
  EXPECT_EQ(bad.text(), "CDU has bad GNMA_TAPE id");
}

// Records a section refuses, each with its exact message.
TEST(CollatSection, RefusedRecordsEndTheParse) {
  const struct {
    const char *text;
    const char *message;
  } cases[] = {
      {"COLLATERAL\n! only comments\n", "Unexpected end-of-file"},
      {"COLLATERAL\nGNMA 20200101 1 0\n{ LOANRULE }\n", "LOANRULE is broken since 3.0d"},
      {"COLLATERAL\nGNMA 20200101 1 0\nXYZ 12\n", "Bad collateral record"},
      {"COLLATERAL\nGNMA 20200101 1 0\nPARCEL 12\n", "PROPERTY or PNOTE expected"},
      {"COLLATERAL\nGNMA 20200101 1 0\n! COLLAT_CONTEXSEN NOKEY\n",
       "Must have context sensitive keyword after COLLAT_CONTEXSEN"},
      {"COLLATERAL\nGNMA 20200101 1 0\nPNOTE \"A\" M 1\n",
       "PNOTE record not allowed before main asset info line"},
      {"COLLATERAL\nGNMA 20200101 1 0\nPROPERTY P1 OFFICE 1\n",
       "PROPERTY record not allowed before main asset info line"},
  };
  for (const auto &c : cases) {
    CollatDeal d;
    EXPECT_EQ(d.parse(c.text), CMO_JUMP_PARSE) << c.text;
    EXPECT_EQ(d.text(), c.message) << c.text;
  }
}

// PNOTE records belong to the loan of the line before them: their pools are kept under the
// loan, not in the deal's pool list.
TEST(CollatSection, NotesStayUnderTheirLoan) {
  CollatDeal d;
  const std::string text = "COLLATERAL\nGNMA 20200101 1 0\n" + line("M L1") + "PNOTE \"A\" " +
                           line("N1") + "PNOTE \"B\" " + line("N2") + line("M L2");
  ASSERT_EQ(d.parse(text), 0) << d.msg();
  const auto pools = d.pools();
  ASSERT_EQ(pools.size(), 2u);
  ASSERT_NE(pools[0]->pi_loanattrp, nullptr);
  const cmo_pnote *a = pools[0]->pi_loanattrp->la_pnote_list;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->next, nullptr);
  EXPECT_STREQ(a->pip->pi_pnum, "N1");
  EXPECT_STREQ(a->next->pip->pi_pnum, "N2");
  EXPECT_EQ(a->next->loan, pools[0]);
  EXPECT_EQ(pools[1]->pi_loanattrp, nullptr);
}

// PROPERTY records belong to the loan of the line before them and mark that loan's group as
// carrying property data; the other groups stay unmarked. With the settings' ignore bit the
// records are passed over: no property, no mark.
TEST(CollatSection, PropertiesMarkTheGroupOfTheirLoan) {
  for (const bool ignored : {false, true}) {
    CollatDeal d;
    for (int32_t g : {1, 2}) cm_setup_group(&d.deal, g);
    OCMOMISC_ALTEROPT opt{};
    opt.alto_ignore_descriptive_info = ignored ? 1 : 0;
    d.deal.alteropt = &opt;
    const std::string text = "COLLATERAL\nGNMA 20200101 1 0\n" + line("M L1", "GROUP 2") +
                             "PROPERTY P1 OFFICE 600\nPROPERTY P2 RETAIL 400\n" +
                             line("M L2", "GROUP 1");
    const int value = d.parse(text);
    d.deal.alteropt = nullptr;
    ASSERT_EQ(value, 0) << d.msg();
    const auto pools = d.pools();
    ASSERT_EQ(pools.size(), 2u);
    std::vector<std::string> ids;
    if (const loanattr *a = pools[0]->pi_loanattrp)
      for (const cmo_property *p = a->la_property_list; p; p = p->next) ids.emplace_back(p->id);
    const std::vector<std::string> expected_ids =
        ignored ? std::vector<std::string>{} : std::vector<std::string>{"P1", "P2"};
    EXPECT_EQ(ids, expected_ids);
    EXPECT_TRUE(!pools[1]->pi_loanattrp || !pools[1]->pi_loanattrp->la_property_list);
    EXPECT_EQ(d.deal.coll.has_properties, ignored ? 0 : 1);
    const int32_t expected_marks[] = {0, 0, ignored ? 0 : 1};
    for (int32_t g = 0; g <= 2; ++g)
      EXPECT_EQ(cm_group_at(&d.deal, g)->gp_has_property, expected_marks[g]) << "group " << g;
  }
}

// Refusals that an error trap takes leave the section reading on: the refused records change
// nothing and the pool lines around them still make their pools.
TEST(CollatSection, TakenRefusalsLeaveTheSectionGoing) {
  CollatDeal d;
  TakingTrap trap(&d.deal);
  const std::string text = "COLLATERAL\nGNMA 20200101 1 0\nXYZ 12\n" + line("M L1") +
                           "{ LOANRULE }\nPARCEL 1\n! COLLAT_CONTEXSEN NOKEY\n" + line("M L2");
  EXPECT_EQ(d.parse(text), 0) << d.msg();
  EXPECT_EQ(d.pools().size(), 2u);
  EXPECT_TRUE(trap.took("Bad collateral record"));
  EXPECT_TRUE(trap.took("LOANRULE is broken since 3.0d"));
  EXPECT_TRUE(trap.took("PROPERTY or PNOTE expected"));
  EXPECT_TRUE(trap.took("Must have context sensitive keyword after COLLAT_CONTEXSEN"));
}

// Headings, comments, SCHEDULE records and a CPR record before the first pool line are passed
// over; the section ends at the first record of another kind, which the dispatcher takes next.
TEST(CollatSection, EndingRecordIsDispatchedNext) {
  TestSlots slots;
  slots.table.record[CMO_RT_COLLATERAL] = &cm_drive_collateral;
  CollatDeal d;
  slots.attach(d.deal);
  const std::string text =
      "COLLATERAL\nGNMA 20200101 1 0\nCPR 1 2 3 4 5 6 PSA 1 2 3 4 5 6\nFNMA POOLS\nWL HEADING\n"
      "! a comment\nSCHEDULE 1 2 3\nTRANCHE A 100\nTRANCHE B 200\n";
  EXPECT_EQ(d.parse(text), 0) << d.msg();
  EXPECT_EQ(logged_records(), (std::vector<std::string>{"TRANCHE A 100", "TRANCHE B 200"}));
  EXPECT_EQ(d.deal.run.pools, nullptr);
}

// The deal-language document's example of a collateral section.
TEST(CollatSection, DocumentedExample) {
  TestSlots slots;
  slots.table.record[CMO_RT_COLLATERAL] = &cm_drive_collateral;
  CollatDeal d;
  slots.attach(d.deal);
  const std::string text = "COLLATERAL\n! the master-collateral record\nGNMA 20240101 24 23 TRUE\n"
                           "FNMA POOLS\nCPR 6 6 6 6 6 6 PSA 100 100 100 100 100 100\n"
                           "SCHEDULE 1 2 3\nTRANCHE A 1000000\n";
  EXPECT_EQ(d.parse(text), 0) << d.msg();
  EXPECT_EQ(d.deal.coll.collat_agency, 0);
  EXPECT_EQ(d.deal.coll.master_int, 24);
  EXPECT_EQ(d.deal.coll.master_tristate, 1);
  EXPECT_EQ(d.deal.run.pools, nullptr);
  EXPECT_EQ(logged_records(), (std::vector<std::string>{"TRANCHE A 1000000"}));
}

// Pool lines make pools in order; the CPR record after a line fills that pool's histories.
TEST(CollatSection, PoolLinesAndTheirCprRecords) {
  CollatDeal d;
  NotSupportedTrap lines(&d.deal);
  const std::string text = "COLLATERAL\nGNMA 20200101 1 0\n" + line("M L1") +
                           "CPR 1.5 2 NA 4 5 6 PSA 100 200 300 400 500 NA\n" +
                           line("M L2") + "W L3 1 1000 120:0 120\n";
  EXPECT_EQ(d.parse(text), 0) << d.msg();
  const std::vector<pool *> pools = d.pools();
  ASSERT_EQ(pools.size(), 3u);
  EXPECT_EQ(d.deal.run.n_pools, 3);
  const float cpr[] = {1.5f, 2, 99999, 4, 5, 6};
  const float psa[] = {100, 200, 300, 400, 500, 99999};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(pools[0]->pi_cpr_hist[i], cpr[i]) << i;
    EXPECT_EQ(pools[0]->pi_psa_hist[i], psa[i]) << i;
    EXPECT_EQ(pools[1]->pi_cpr_hist[i], 0.0f) << "the second pool had no CPR record";
  }
}

// A context key that applies reads the rest of its record as a record of the section; one that
// does not skips up to the next "!" record.
TEST(CollatSection, ContextSensitiveRecords) {
  CollatDeal d;
  NotSupportedTrap lines(&d.deal);
  const std::string text = "COLLATERAL\nGNMA 20200101 1 0\n"
                           "! COLLAT_CONTEXSEN IFNDEF #NOT_DEFINED " + line("M L1") +
                           "! COLLAT_CONTEXSEN IFNDEF #NOT_DEFINED\n"
                           "! COLLAT_CONTEXSEN IFDEF #NOT_DEFINED\n" + line("M L2") +
                           line("M L3") + "! end of the skipped part\n" +
                           line("M L4");
  EXPECT_EQ(d.parse(text), 0) << d.msg();
  EXPECT_EQ(d.pools().size(), 2u) << "the lines of the applying key and after the skip";
}

// A second section of new pools replaces the first one's list (its pools are freed).
TEST(CollatSection, NewSectionReplacesThePoolList) {
  CollatDeal d;
  NotSupportedTrap trap(&d.deal);
  d.add_pool(0, 1.0, 100, "OLD1");
  d.add_pool(0, 1.0, 100, "OLD2");
  EXPECT_EQ(d.parse("COLLATERAL\nGNMA 20200101 1 0\n" + line("M L1")), 0) << d.msg();
  ASSERT_EQ(d.pools().size(), 1u);
  EXPECT_NE(std::string(d.deal.run.pools->pi_pnum), "OLD1");
}

// A section ended by the next one: each is complete before the next begins, and the second one's
// pools are the deal's list.
TEST(CollatSection, SectionEndedByTheNextSection) {
  CollatDeal d;
  NotSupportedTrap lines(&d.deal);
  d.deal.coll.default_prephist = 7; // the end check of each pool fills its history
  const std::string text = "COLLATERAL\nGNMA 20200101 1 0\n" + line("M L1") +
                           line("M L2") + "COLLATERAL\nFNMA 20200101 2 0\n" +
                           line("M L3");
  EXPECT_EQ(d.parse(text), 0) << d.msg();
  const std::vector<pool *> pools = d.pools();
  ASSERT_EQ(pools.size(), 1u);
  EXPECT_EQ(pools[0]->pi_cpr_hist[0], 7.0f);
  EXPECT_EQ(d.deal.coll.master_int, 2);
}

// REAL_COLLAT update lines update the deal file's pools by position; the three count messages
// are graded SERIOUS: at level 0 nothing is reported, and an extra line still gets its pool.
TEST(CollatSection, RealCollatMergeByPosition) {
  const struct {
    int lines;
    int32_t level;
    size_t pools_after;
    const char *message; // "" none
  } cases[] = {
      {2, 1, 2, ""},
      {3, 1, 3, "REAL_COLLAT: CDU loan count > CDI loan count"},
      {1, 1, 2, "REAL_COLLAT: CDI loan count > CDU loan count"},
      {0, 1, 2, "REAL_COLLAT: No loans found in CDU"},
      {3, 0, 3, ""},
      {0, 0, 2, ""},
  };
  for (const auto &c : cases) {
    CollatDeal d(c.level);
    TakingTrap trap(&d.deal, true);
    d.deal.hdr.real_collat = 1;
    pool *first = d.add_pool(0, 0.5, 100, "L0");
    pool *second = d.add_pool(0, 0.5, 100, "L1");
    std::string text = "COLLATERAL\n";
    for (int i = 0; i < c.lines; ++i) text += line("M L" + std::to_string(i));
    EXPECT_EQ(d.parse(text, CMO_PARSE_UPDATE_FILE), 0) << c.lines << ": " << d.msg();
    const std::vector<pool *> pools = d.pools();
    ASSERT_EQ(pools.size(), c.pools_after) << c.lines;
    EXPECT_EQ(pools[0], first) << "merged in place";
    EXPECT_EQ(pools[1], second);
    EXPECT_EQ(d.deal.run.n_pools, 0) << "merged pools are not counted as new";
    if (*c.message) {
      EXPECT_TRUE(trap.took(c.message)) << c.lines << " lines, level " << c.level;
    } else {
      for (const std::string &m : trap.messages)
        EXPECT_EQ(m.find("REAL_COLLAT"), std::string::npos) << m;
    }
  }
}

// Merged pools count as live in the update file of a REAL_COLLAT deal only.
TEST(CollatSection, LiveCountOfMergedPools) {
  for (uint8_t file_kind : {CMO_PARSE_DEAL_FILE, CMO_PARSE_UPDATE_FILE}) {
    CollatDeal d;
    NotSupportedTrap lines(&d.deal);
    d.deal.hdr.real_collat = 1;
    d.add_pool(0, 0.5, 100, "L1"); // update lines name the pools they update
    d.add_pool(0, 0.5, 100, "L2");
    d.load("COLLATERAL\n" + line("M L1") + line("M L2"));
    d.deal.rec_file_kind = file_kind;
    d.read(); // the COLLATERAL record
    d.land([&] { cm_pars_collat(&d.deal, 0); });
    EXPECT_EQ(d.pools().size(), 2u);
    EXPECT_EQ(d.deal.coll.n_live_pools, file_kind == CMO_PARSE_UPDATE_FILE ? 2 : 0) << d.msg();
  }
}

TEST(CollatSection, UpdateFileOfOtherDealsMakesNewPools) {
  CollatDeal d;
  NotSupportedTrap trap(&d.deal);
  d.add_pool(0, 0.5, 100, "A");
  EXPECT_EQ(d.parse("COLLATERAL\n" + line("M L1") + line("M L2"),
                    CMO_PARSE_UPDATE_FILE),
            0);
  EXPECT_EQ(d.pools().size(), 2u);
  EXPECT_EQ(d.deal.run.n_pools, 2);
}

TEST(ReinvCollateral, PoolsVectorAndReinvestmentMark) {
  CollatDeal d;
  NotSupportedTrap trap(&d.deal);
  EXPECT_EQ(d.parse("REINV_COLLATERAL\n" + line("M L1") + "! note\n" + "D L2 CDS ( 1000 2 60 )\n" +
                    "COLLATERAL\nGNMA 20200101 1 0\n"),
            0)
      << d.msg();
  const cmo_collat_fields &c = d.deal.coll;
  EXPECT_EQ(c.n_reinv, 2);
  ASSERT_EQ(c.v_reinv.size(), 3u);
  EXPECT_EQ(c.v_reinv[2], nullptr);
  for (int i = 0; i < 2; ++i) {
    const pool *pip = c.v_reinv[static_cast<size_t>(i)];
    ASSERT_TRUE(cm_pi_internal_is_private(pip));
    ASSERT_NE(pip->pi_internalp->pint_asset_info, nullptr);
    EXPECT_EQ(pip->pi_internalp->pint_asset_info->ai_reinv, 1);
    EXPECT_EQ(pip->pi_internalp->pint_asset_info->ai_ref_value, -1e-20);
  }
  EXPECT_EQ(c.collat_agency, 0) << "the COLLATERAL record after it was read";
  EXPECT_EQ(c.reading_reinv, 0);
}

TEST(ReinvCollateral, DuplicateAtExtendedLevelAndRefusedRecord) {
  for (int32_t level : {0, 12}) {
    CollatDeal d(level);
    TakingTrap trap(&d.deal, true);
    EXPECT_EQ(d.parse("REINV_COLLATERAL\n" + line("M L1") + line("M L2") +
                      "REINV_COLLATERAL\n" + line("M L3")),
              0);
    EXPECT_EQ(trap.took("Duplicated REINV_COLLAT in deal TESTDEAL"), level == 12);
    EXPECT_EQ(d.deal.coll.n_reinv, 1) << "the second section replaces the first";
  }
  CollatDeal d;
  NotSupportedTrap lines(&d.deal);
  EXPECT_EQ(d.parse("REINV_COLLATERAL\n" + line("M L1") + "TRANCHE A 1\n"), CMO_JUMP_PARSE);
  EXPECT_EQ(d.text(), "REINVESTMENT_COLLATERAL section should be followed by COLLATERAL section ");
  EXPECT_EQ(d.deal.coll.reinv_pools, nullptr) << "the section's pools go with the error";
  EXPECT_EQ(d.deal.coll.n_reinv, 0);
}

// Skipped collateral: groups from the highest down; a group without subgroups gets one
// placeholder of the group's original collateral balance (its COLLAT_ORIGBAL, or the override
// when one is set), group 0 only when no other group got one, a group's pools beyond its first
// are left, and a group whose flag is clear loses its first pool.
TEST(SkipCollateral, PlaceholderPools) {
  for (const bool override : {false, true}) {
    CollatDeal d;
    for (int32_t g : {0, 1, 2}) cm_setup_group(&d.deal, g);
    d.deal.v_groups[1]->gp_orig_bal = 750000.0;
    if (override) {
      d.deal.v_groups[1]->grp_origbal_override_set = 1;
      d.deal.v_groups[1]->grp_origbal_override = 600000.0;
    }
    d.add_pool(2, 0.3, 50, "KEPT");
    ASSERT_EQ(d.land([&] { cm_pars_skip_collat(&d.deal); }), 0) << d.msg();
    const std::vector<pool *> pools = d.pools();
    ASSERT_EQ(pools.size(), 2u);
    const pool *p = pools[0];
    EXPECT_EQ(p->pi_origbal, override ? 600000.0 : 750000.0);
    EXPECT_EQ(p->pi_groupno, 1);
    EXPECT_EQ(p->pi_factor, 1.0);
    EXPECT_EQ(p->pi_wac, 15.0);
    EXPECT_EQ(p->pi_remterm, 1);
    EXPECT_EQ(p->pi_bv_remterm, 1);
    EXPECT_EQ(p->pi_pct, 100.0);
    EXPECT_EQ(p->pi_int_pct, 100.0);
    EXPECT_EQ(std::string(pools[1]->pi_pnum), "KEPT");
    const cmo_collat_fields &c = d.deal.coll;
    EXPECT_EQ(c.collat_skipped, 1);
    EXPECT_EQ(c.max_remterm, 1);
    EXPECT_EQ(c.max_mos_to_balloon, 1);
    for (double v : c.skip_values) EXPECT_EQ(v, 1e20);
  }
}

TEST(SkipCollateral, SkipFlagReplacesTheSection) {
  CollatDeal d;
  NotSupportedTrap trap(&d.deal);
  cm_setup_group(&d.deal, 0);
  d.deal.pars_skip_collat = 1;
  EXPECT_EQ(d.parse("COLLATERAL\nGNMA 20200101 1 0\n" + line("M L1")), 0);
  ASSERT_EQ(d.pools().size(), 1u) << "one placeholder for group 0, no pool line read";
  EXPECT_EQ(d.deal.run.pools->pi_wac, 15.0);
}

} // namespace
