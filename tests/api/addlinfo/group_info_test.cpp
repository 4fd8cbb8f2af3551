// The collateral group requests against GRPINFO (ground groups 1 and 2, group 3 made of both):
// group numbers, related groups, the attribute vector, the group record requests, delinquency
// data, deal statistics, the provisioning method and the requests not supported yet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/addlinfo/group_info.h"
#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/dealstats.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/standardized_vars.h"
#include "deal/record/deal.h"

namespace {

// Runs the collateral group requests on GRPINFO and checks their answers while the tests change
// group records, header fields and settings directly in the open deal. Each test opens its own
// GroupDeal, fills inputs through info(), calls ask() with a request code and a number, and reads
// the outputs from the same record. That number is a group for some requests, but an attribute or
// a create switch for others. Inputs persist from one request to the next, so tests clear them
// before moving on. grp() gives the deal's own record, so a change through it is seen by the next
// request.
struct GroupDeal : RequestDeal {
  GroupDeal() : RequestDeal("GRPINFO") {}
  group *grp(int no) { return d.deal()->v_groups[no]; }
  // The caller supplies the length, since not every vector answer comes with a count; retval_vint
  // must hold at least n entries.
  std::vector<int32_t> vint(int32_t n) {
    return std::vector<int32_t>(info().retval_vint, info().retval_vint + n);
  }
};

TEST(GroupInfo, GroupNumbersFromZeroToTheHighest) {
  GroupDeal t;
  const int32_t top = t.d.deal()->top_groupno;
  // The limits tested below follow from this value: 0 and 3 are accepted, -1 and 4 are refused.
  ASSERT_EQ(top, 3);
  for (int no : {0, top}) EXPECT_EQ(t.ask(OCMOADDLINFO_GROUP_ATTRIBS, no), 0) << no;
  for (int no : {-1, top + 1}) {
    EXPECT_EQ(t.ask(OCMOADDLINFO_GROUP_ATTRIBS, no), 1) << no;
    EXPECT_EQ(t.msg(), "Invalid group num passed - " + std::to_string(no));
  }
}

TEST(GroupInfo, AttributeVectorCarriesTheShiftingInterestMark) {
  GroupDeal t;
  ASSERT_EQ(t.ask(OCMOADDLINFO_GROUP_ATTRIBS, 1), 0);
  EXPECT_EQ(t.info().retval_vint[OCMOADDLINFO_RETVAL_GRP_ATTRIB_SHIFTINT_SCHED], 0);
  // The attribute vector is read by fixed index, and retval_int keeps its not-available marker
  // instead of giving a length.
  EXPECT_EQ(t.info().retval_int, OCMOADDLINFO_RETVAL_INT_NA) << "no count";
  t.grp(1)->shiftint_sched = 2;
  ASSERT_EQ(t.ask(OCMOADDLINFO_GROUP_ATTRIBS, 1), 0);
  // The group stores 2 but the vector reports 1: the entry is a yes/no mark, not the stored
  // schedule value.
  EXPECT_EQ(t.info().retval_vint[OCMOADDLINFO_RETVAL_GRP_ATTRIB_SHIFTINT_SCHED], 1);
  t.grp(1)->shiftint_sched = 0;
}

TEST(GroupInfo, SubgroupsOfAGroupRecord) {
  GroupDeal t;
  // This request finds its group through the record pointer; the second argument of ask() selects
  // the attribute.
  t.info().inpval_ptr = t.grp(3);
  ASSERT_EQ(t.ask(OCMOADDLINFO_GET_GROUP_INFO, GET_GROUP_SUBGROUPS), 0) << t.msg();
  // Stops the test on a wrong count, because vint(2) would otherwise read entries that may not be
  // there.
  ASSERT_EQ(t.info().retval_int, 2);
  EXPECT_EQ(t.vint(2), (std::vector<int32_t>{1, 2}));

  // A ground group has none: nothing is set.
  t.info().inpval_ptr = t.grp(1);
  ASSERT_EQ(t.ask(OCMOADDLINFO_GET_GROUP_INFO, GET_GROUP_SUBGROUPS), 0);
  // The request before this one left a count of 2 and a vector, so the marker and the null show
  // that old outputs do not survive into a new answer.
  EXPECT_EQ(t.info().retval_int, OCMOADDLINFO_RETVAL_INT_NA);
  EXPECT_EQ(t.info().retval_vint, nullptr);

  // A record that is not the deal's group of its number.
  auto stray = std::make_unique<group>(); // too large a record for the stack
  // Group 1 exists in the deal, but at another address: a matching number is not enough, the
  // record itself must be the deal's.
  stray->gp_no = 1;
  t.info().inpval_ptr = stray.get();
  EXPECT_EQ(t.ask(OCMOADDLINFO_GET_GROUP_INFO, GET_GROUP_SUBGROUPS), 1);
  EXPECT_EQ(t.msg(), " group is not in deal");
  // A number above the highest group, 3, gets the same refusal as a foreign record with a known
  // number.
  stray->gp_no = 99;
  EXPECT_EQ(t.ask(OCMOADDLINFO_GET_GROUP_INFO, GET_GROUP_SUBGROUPS), 1);
  EXPECT_EQ(t.msg(), " group is not in deal");
  t.info().inpval_ptr = nullptr;
  EXPECT_EQ(t.ask(OCMOADDLINFO_GET_GROUP_INFO, GET_GROUP_SUBGROUPS), 1);
  EXPECT_EQ(t.msg(), " requires ocmo_addl_infop->inpval_ptr != NULL (176)");
}

TEST(GroupInfo, GroupRecordAttributes) {
  GroupDeal t;
  cmop deal = t.d.deal();
  // Each row gives the state to set up and the answer expected from it. The XRS_IO method follows
  // the net rate setting, 0 or 1, but only for a group of the XRS_WACIO kind. The coupon method is
  // asked of group 0 and is 1 when either the coupon setting or the net rate setting is 1. Refused
  // rows expect the not-available marker in retval_int.
  struct Case {
    int group_no;
    int attribute;
    int8_t kind;
    uint8_t netrate_setting;
    uint8_t coupon_setting;
    int32_t inpval_int;
    int result;
    int32_t value;
    const char *message;
  } cases[] = {
      {3, GET_GROUP_XRS_IO_METHOD, CMO_GROUP_XRS_WACIO, 0, 0, 0, 0, 0, nullptr},
      {3, GET_GROUP_XRS_IO_METHOD, CMO_GROUP_XRS_WACIO, 1, 0, 0, 0, 1, nullptr},
      {3, GET_GROUP_XRS_IO_METHOD, CMO_GROUP_ORDINARY, 1, 0, 0, 1, OCMOADDLINFO_RETVAL_INT_NA,
       "OCMOADDLINFO_GET_GROUP_INFO: XRS_IO_METHOD is meaningful only for XRS_IO pseudogroups"},
      {0, GET_GROUP_COUPON_METHOD, CMO_GROUP_ORDINARY, 0, 0, 0, 0, 0, nullptr},
      {0, GET_GROUP_COUPON_METHOD, CMO_GROUP_ORDINARY, 0, 1, 0, 0, 1, nullptr},
      {0, GET_GROUP_COUPON_METHOD, CMO_GROUP_ORDINARY, 1, 0, 0, 0, 1, nullptr},
      {0, GET_GROUP_COUPON_METHOD, CMO_GROUP_ORDINARY, 0, 0, 4, 1, OCMOADDLINFO_RETVAL_INT_NA,
       "inpval_int must be 0"},
      {1, GET_GROUP_COUPON_METHOD, CMO_GROUP_ORDINARY, 0, 0, 0, 1, OCMOADDLINFO_RETVAL_INT_NA,
       "OCMOADDLINFO_GET_GROUP_INFO: GET_GROUP_COUPON_METHOD is meaningful only for group 0"},
      {1, 0, CMO_GROUP_ORDINARY, 0, 0, 0, 1, OCMOADDLINFO_RETVAL_INT_NA,
       "OCMOADDLINFO_GET_GROUP_INFO: unknown attribute identifier "},
      {1, 7, CMO_GROUP_ORDINARY, 0, 0, 0, 1, OCMOADDLINFO_RETVAL_INT_NA,
       "OCMOADDLINFO_GET_GROUP_INFO: unknown attribute identifier "},
      {1, GET_GROUP_GROUND_GROUPS, CMO_GROUP_ORDINARY, 0, 0, 0, 1, OCMOADDLINFO_RETVAL_INT_NA,
       "Group request GET_GROUP_GROUND_GROUPS is not supported yet"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.group_no) + " attribute " + std::to_string(c.attribute));
    group *g = t.grp(c.group_no);
    const int8_t kind = g->gp_kind;
    // The kind is changed on the deal's own record for this row only; the end of the loop body
    // puts it back, as later rows use the same groups.
    g->gp_kind = c.kind;
    // Both settings are written for every row, so that no row inherits a value from the one
    // before.
    deal->pseudo.cmo_use_unmodified_netrate_for_xrs_wac_io = c.netrate_setting;
    // The coupon setting is kept on group 0, whichever group the row asks about.
    t.grp(0)->gp_unmodified_coupon_for_optint = c.coupon_setting;
    t.info().inpval_ptr = g;
    t.info().inpval_int = c.inpval_int;
    EXPECT_EQ(t.ask(OCMOADDLINFO_GET_GROUP_INFO, c.attribute), c.result);
    EXPECT_EQ(t.info().retval_int, c.value);
    if (c.message) {
      EXPECT_EQ(t.msg(), c.message);
    }
    g->gp_kind = kind;
  }
  deal->pseudo.cmo_use_unmodified_netrate_for_xrs_wac_io = 0;
  t.grp(0)->gp_unmodified_coupon_for_optint = 0;
  t.info().inpval_ptr = nullptr;
  t.info().inpval_int = 0;
}

TEST(GroupInfo, ParentsOfASubsetGroup) {
  GroupDeal t;
  EXPECT_EQ(t.ask(OCMOADDLINFO_SUBSET_GRP_PARENT_GRPS, 3), 1);
  EXPECT_EQ(t.msg(),
            "ocmo_addl_info() option OCMOADDLINFO_SUBSET_GRP_PARENT_GRPS available only for "
            "subset groups");
  // Only the kind changes. The parents then reported, 1 and 2, are the same groups that the
  // subgroup request lists for group 3.
  t.grp(3)->gp_kind = CMO_GROUP_SUBSET;
  ASSERT_EQ(t.ask(OCMOADDLINFO_SUBSET_GRP_PARENT_GRPS, 3), 0) << t.msg();
  ASSERT_EQ(t.info().retval_int, 2);
  EXPECT_EQ(t.vint(2), (std::vector<int32_t>{1, 2}));
  t.grp(3)->gp_kind = CMO_GROUP_ORDINARY;
}

TEST(GroupInfo, ParseStatusOnAnOutsourcedHandle) {
  GroupDeal t;
  t.d.h->ocmo_outsrc = 1;
  // On an outsourced handle the answer is 0 even for 77 and -5, which are no groups of this deal,
  // so the group number does not matter there.
  for (int no : {0, 2, 77, -5}) {
    ASSERT_EQ(t.ask(OCMOADDLINFO_GROUP_PARSED_INFO, no), 0) << no;
    EXPECT_EQ(t.info().retval_int, 0);
  }
  t.d.h->ocmo_outsrc = 0;
  // With the mark cleared the number is checked first: 77 is refused as invalid, while the valid
  // group 1 gets as far as the not-supported message.
  EXPECT_EQ(t.ask(OCMOADDLINFO_GROUP_PARSED_INFO, 77), 1);
  EXPECT_EQ(t.msg(), "Invalid group num passed - 77");
  EXPECT_EQ(t.ask(OCMOADDLINFO_GROUP_PARSED_INFO, 1), 1);
  EXPECT_EQ(t.msg(), "Group request OCMOADDLINFO_GROUP_PARSED_INFO is not supported yet");
}

// DELINQ_AVAIL_CODE LOANLEVEL = 3 (bits 1 and 2) on group 0; no AGGREGATE code.
TEST(GroupInfo, DelinquencyDataAvailable) {
  GroupDeal t;
  // Items 1 to 7 read the LOANLEVEL code, and adding 64 asks for the AGGREGATE code instead. Item
  // 6 gives 1 for code 64; item 7 gives 1 for code 128 and 2 when 256 is added. Items 0 and 8 and
  // a code of 0 give the not-available marker. With no AGGREGATE code, item 1 gives the marker but
  // item 7 gives 0.
  struct Case {
    int32_t item;
    int32_t code; // the LOANLEVEL code; -1 keeps the fixture's
    int32_t expected;
  } cases[] = {
      {1, -1, 1}, {2, -1, 0}, {6, -1, 0}, {7, -1, 0}, {0, -1, OCMOADDLINFO_RETVAL_INT_NA},
      {8, -1, OCMOADDLINFO_RETVAL_INT_NA},
      {64 + 1, -1, OCMOADDLINFO_RETVAL_INT_NA}, // AGGREGATE not given: no data
      {64 + 7, -1, 0},
      {6, 64, 1}, {7, 128, 1}, {7, 128 | 256, 2}, {3, 0, OCMOADDLINFO_RETVAL_INT_NA},
  };
  // A reference, so that writing codes[0][0] changes what the next request reads from the deal.
  auto &codes = t.d.deal()->hdr.delinq_avail_codes;
  ASSERT_FALSE(codes.empty());
  const int32_t given = codes[0][0];
  EXPECT_EQ(given, 3);
  for (const Case &c : cases) {
    // Code 0 is a real test value, which is why a negative number means to keep the fixture's
    // code.
    codes[0][0] = c.code < 0 ? given : c.code;
    t.info().inpval_int = c.item;
    // Items out of range also return 0 here; the marker in retval_int is their answer, not an
    // error.
    ASSERT_EQ(t.ask(OCMOADDLINFO_GROUP_DELINQ_AVAIL, 0), 0) << t.msg();
    EXPECT_EQ(t.info().retval_int, c.expected) << c.item << " " << c.code;
  }
  codes[0][0] = given;
  t.info().inpval_int = 64 + 1;
  t.info().inpval_date = 20240101;
  EXPECT_EQ(t.ask(OCMOADDLINFO_GROUP_DELINQ_AVAIL, 0), 1);
  EXPECT_EQ(t.msg(), "inpval_date must be 0");
  t.info().inpval_date = 0;
  t.info().inpval_int = 0;
}

// The root group's statistics: the deal file's list, and look-ups by name that may create.
TEST(GroupInfo, DealStatisticsOfTheRootGroup) {
  GroupDeal t;
  ASSERT_EQ(t.ask(OCMOADDLINFO_DEALSTATS), 0) << t.msg();
  // Kept for the whole test: the later comparisons with first check that the very same record
  // comes back, not just an equal one.
  const auto *first = static_cast<const cmo_dealstat *>(t.info().retval_ptr2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "WAC");
  EXPECT_DOUBLE_EQ(first->value, 5.25);

  char loss[] = "Loss";
  char missing[] = "CPR";
  t.info().inpval_str = loss;
  ASSERT_EQ(t.ask(OCMOADDLINFO_DEALSTATS), 0);
  ASSERT_NE(t.info().retval_ptr2, nullptr);
  // Being found and having a value are separate: the look-up returns a record for Loss, and that
  // record holds the CMO_DEALSTAT_NR value.
  EXPECT_DOUBLE_EQ(static_cast<const cmo_dealstat *>(t.info().retval_ptr2)->value,
                   CMO_DEALSTAT_NR);
  t.info().inpval_str = missing;
  // With number 0 a name that is not there gives null and stays absent; the same name with number
  // 1 below adds it.
  ASSERT_EQ(t.ask(OCMOADDLINFO_DEALSTATS, 0), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr) << "not created";
  // Cleared first, so that the 1 checked below can only come from the creation.
  t.d.deal()->hdr.dealstats_created = 0;
  ASSERT_EQ(t.ask(OCMOADDLINFO_DEALSTATS, 1), 0);
  const auto *made = static_cast<const cmo_dealstat *>(t.info().retval_ptr2);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name, "CPR");
  // A statistic made by a look-up starts with this value until something sets another.
  EXPECT_DOUBLE_EQ(made->value, 8888888.0);
  EXPECT_EQ(t.d.deal()->hdr.dealstats_created, 1);
  t.info().inpval_str = nullptr;

  // The deal reads no update file: request 124 takes the deal file's list both ways.
  for (int32_t choice : {0, 1}) {
    t.info().inpval_int = choice;
    ASSERT_EQ(t.ask(OCMOADDLINFO_DEALSTATS_FROM), 0) << choice;
    EXPECT_EQ(t.info().retval_ptr2, first) << choice;
  }
  // With an update file but no statistics from it, the (empty) latest list.
  t.d.deal()->clock.latest_cdu_date = 20240301;
  // Choice 0 gave the deal file's list in the loop above; once the update date is set, the same
  // choice gives the latest list, which is empty.
  t.info().inpval_int = 0;
  ASSERT_EQ(t.ask(OCMOADDLINFO_DEALSTATS_FROM), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
  ASSERT_EQ(t.ask(OCMOADDLINFO_DEALSTATS), 0);
  EXPECT_EQ(t.info().retval_ptr2, first) << "request 72 falls back on the deal file's";
  t.d.deal()->clock.latest_cdu_date = 0;
  t.info().inpval_int = 2;
  EXPECT_EQ(t.ask(OCMOADDLINFO_DEALSTATS_FROM), 1);
  EXPECT_EQ(t.msg(), "Invalid inpval_int value passed - 2");
  t.info().inpval_int = 0;
}

// Request 169 on a group without statistics and on the root group.
TEST(GroupInfo, DealStatisticsOfAnyGroup) {
  GroupDeal t;
  char name[] = "WAC";
  char fresh[] = "SEV";
  // Adding 128 to inpval_int lets a look-up create the name, so 128 + 1 with SEV succeeds on group
  // 2, which had no statistics. WAC is found on the root but not on group 2: a group does not fall
  // back on the root's list. Choice 2 on the root finds nothing, yet the request still returns 0.
  struct Case {
    int group_no;
    int32_t inpval_int;
    char *name;
    bool found;
  } cases[] = {
      {0, 0, nullptr, true}, {0, 1, nullptr, true}, {0, 1, name, true}, {0, 2, nullptr, false},
      {2, 0, nullptr, false}, {2, 1, name, false}, {2, 128 + 1, fresh, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.group_no) + " " + std::to_string(c.inpval_int));
    t.info().inpval_int = c.inpval_int;
    t.info().inpval_str = c.name;
    ASSERT_EQ(t.ask(OCMOADDLINFO_GET_DEALSTATS_INFO, c.group_no), 0) << t.msg();
    EXPECT_EQ(t.info().retval_ptr2 != nullptr, c.found);
    EXPECT_EQ(t.info().retval_int, 0);
    // retval_long repeats the deal's creation mark, so it stays equal to it both before and after
    // the row that creates SEV.
    EXPECT_EQ(t.info().retval_long, t.d.deal()->hdr.dealstats_created);
  }
  // Reads the output left by the last row of the table, so the creating row has to stay last.
  const auto *made = static_cast<const cmo_dealstat *>(t.info().retval_ptr2);
  EXPECT_EQ(made->name, "SEV");
  EXPECT_DOUBLE_EQ(made->value, 8888888.0);
  EXPECT_EQ(t.info().retval_long, 1);
  t.info().inpval_str = nullptr;
  t.info().inpval_int = 3;
  EXPECT_EQ(t.ask(OCMOADDLINFO_GET_DEALSTATS_INFO, 0), 1);
  EXPECT_EQ(t.msg(), "Invalid inpval_int value passed - 3");
  t.info().inpval_int = 0;
  EXPECT_EQ(t.ask(OCMOADDLINFO_GET_DEALSTATS_INFO, 5), 1);
  EXPECT_EQ(t.msg(), "can't find GROUP# 5 ");
}

// The deal's standardized variables decide the method; the records stand in the deal's list for
// the length of the test only.
TEST(GroupInfo, PdlProvisioningMethod) {
  GroupDeal t;
  cmop deal = t.d.deal();
  ASSERT_EQ(t.ask(OCMOADDLINFO_GROUP_PDL_PROVISIONING_METHOD, 1), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 0);

  char agg_name[] = "PDL_AGG";
  char debit_name[] = "PDL_DEBIT_PCT";
  auto agg = std::make_unique<definevar>();
  auto debit = std::make_unique<definevar>();
  agg->std_name = agg_name;
  agg->std_type = CMO_STD_GROUP_INFO;
  // The two records are given different groups on purpose. PDL_AGG counts only for its own group
  // 1, while PDL_DEBIT_PCT, with group 2, still affects the method of group 1.
  agg->group = 1;
  debit->std_name = debit_name;
  debit->std_type = CMO_STD_INFO;
  debit->group = 2;
  definevar *const saved = deal->cmo_standardvars;
  // Without PDL_AGG for the group the method is 0, which is also why group 2 gets 0 in the last
  // row. With it, the method is 3 while non-performing loans are not excluded. When they are
  // excluded, it is 2 without PDL_DEBIT_PCT and 1 with it.
  struct Case {
    bool with_agg, with_debit;
    uint8_t exclude_nonperf;
    int group_no;
    int32_t method;
  } cases[] = {
      {false, true, 1, 1, 0}, {true, false, 0, 1, 3}, {true, true, 0, 1, 3},
      {true, false, 1, 1, 2}, {true, true, 1, 1, 1}, {true, true, 1, 2, 0},
  };
  for (const Case &c : cases) {
    definevar *chain = nullptr;
    debit->next_std = nullptr;
    agg->next_std = nullptr;
    if (c.with_debit) chain = debit.get();
    if (c.with_agg) {
      // When both records are wanted PDL_AGG goes in front, so PDL_DEBIT_PCT has to be found
      // further down the chain.
      agg->next_std = chain;
      chain = agg.get();
    }
    deal->cmo_standardvars = chain;
    deal->settings.exclude_nonperf_from_support_basis = c.exclude_nonperf;
    // Calls the function itself instead of going through ask(), so the method is the return value
    // and no request record is involved.
    EXPECT_EQ(get_pdl_provisioning_method(deal, c.group_no), c.method)
        << c.with_agg << c.with_debit << int(c.exclude_nonperf) << " group " << c.group_no;
  }
  // The records belong to this test and are destroyed before the deal, so the deal must have its
  // own list back or it would be left pointing at freed memory.
  deal->cmo_standardvars = saved;
  deal->settings.exclude_nonperf_from_support_basis = 0;
  // The names are local arrays that the records do not own, so the pointers are taken out before
  // the records are destroyed.
  agg->std_name = debit->std_name = nullptr;

  EXPECT_EQ(t.ask(OCMOADDLINFO_GROUP_PDL_PROVISIONING_METHOD, -1), 1);
  EXPECT_EQ(t.msg(), "addl_info_no must be valid groupno");
  // The group number is valid again here, so the integer input is the only thing left to refuse.
  t.info().inpval_int = 1;
  EXPECT_EQ(t.ask(OCMOADDLINFO_GROUP_PDL_PROVISIONING_METHOD, 1), 1);
  EXPECT_EQ(t.msg(), "inpval_int must be 0");
  t.info().inpval_int = 0;
}

TEST(GroupInfo, RequestsNotSupportedYetNameThemselves) {
  GroupDeal t;
  struct Case {
    int code;
    const char *name;
  } cases[] = {
      {OCMOADDLINFO_GROUP_DRAWS, "OCMOADDLINFO_GROUP_DRAWS"},
      {OCMOADDLINFO_TR_COLLAT_CFTYPE, "OCMOADDLINFO_TR_COLLAT_CFTYPE"},
      {OCMOADDLINFO_GROUP_COLLAT_TYPE, "OCMOADDLINFO_GROUP_COLLAT_TYPE"},
      {OCMOADDLINFO_GROUP_CURRENCY, "OCMOADDLINFO_GROUP_CURRENCY"},
  };
  for (const Case &c : cases) {
    // Group 1 exists, so the refusal is about the request and not about the number.
    EXPECT_EQ(t.ask(c.code, 1), 1) << c.code;
    EXPECT_EQ(t.msg(), std::string("Group request ") + c.name + " is not supported yet");
  }
}

} // namespace
