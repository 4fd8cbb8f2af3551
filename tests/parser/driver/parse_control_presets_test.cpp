// The ready-made parse-control functions: which deals each one switches into weighted-average
// mode 7, read from the deal's handle and the optimised-parsing bits of the deal and its top
// deal; and the parser's call, which stores the deal's kind in the handle and applies the answer.
#include "api/ocmo_parse_control.h"

#include <gtest/gtest.h>

#include "deal/record/test_deal.h"
#include "parser/driver/parse_control.h"

namespace {

using preset_fcn = int32_t (*)(OCMO *, int32_t, int32_t *, void *, int32_t, int32_t);

constexpr int32_t kCategoryAgency = 0;
constexpr int32_t kCategoryPrivate = 1;
constexpr int32_t kCategoryMbspool = 3;
constexpr int32_t kAssetCreditCard = 1;
constexpr int32_t kAssetFloorplan = 5;
constexpr int32_t kAssetStudentLoans = 7;
constexpr int32_t kAssetCdo = 20;
constexpr int32_t kAssetReverseMortgage = 28;

struct Presets {
  const char *name;
  preset_fcn fcn;
};
const Presets kDefault{"default", &ocmo_default_parse_control_fcn};
const Presets kOptimized{"optimized", &ocmo_use_optimized_parse_control_fcn};
const Presets kTypical{"typical", &ocmo_typical_parse_control_fcn};
const Presets kTypical2{"typical2", &ocmo_typical_parse_control_fcn2};

// A child deal under a top deal, each with its handle.
struct Tree {
  TestDeal top{"TOPDEAL"};
  TestDeal child{"CHILD"};
  Tree() { child.deal.matriarch = &top.deal; }
};

struct Case {
  const char *what;
  Presets preset;
  bool child;           // decide for the child (else for the top deal)
  uint8_t top_bits;     // optimised-parsing bits of the top deal
  uint8_t own_bits;     // of the deal decided for
  int32_t top_asset;    // the top deal's asset type
  int32_t asset;        // the deal's asset type
  int32_t category;     // the deal's category
  int32_t stage;
  int32_t mode;         // the record's mode on entry
  int32_t this_deal;    // the record's this-deal switch
  int32_t answer;
  int32_t mode_after;
};

constexpr uint8_t kChildren = CMO_OPTIMIZED_PARSE_CHILDREN;
constexpr uint8_t kThisDeal = CMO_OPTIMIZED_PARSE_THIS_DEAL;

const Case kCases[] = {
    {"stage 2 decides nothing", kDefault, true, kChildren, 0, 0, 0, kCategoryPrivate, 2, 1, 0, 0, 1},
    {"a deal already in mode 7", kTypical, true, kChildren, 0, 0, 0, kCategoryPrivate, 1, 7, 0, 0,
     7},
    {"child of an optimised top: student loans", kDefault, true, kChildren, 0, 0,
     kAssetStudentLoans, kCategoryPrivate, 1, 1, 0, 1, 7},
    {"child of an optimised top: reverse mortgages", kOptimized, true, kChildren, 0, 0,
     kAssetReverseMortgage, kCategoryPrivate, 1, 3, 0, 1, 7},
    {"child of an optimised top: credit cards stay", kDefault, true, kChildren, 0, 0,
     kAssetCreditCard, kCategoryPrivate, 1, 1, 0, 0, 1},
    {"child of an optimised top: floorplan stays", kTypical, true, kChildren, 0, 0, kAssetFloorplan,
     kCategoryPrivate, 1, 1, 0, 0, 1},
    {"child without an asset type: MBSPOOL never", kDefault, true, kChildren, 0, 0, 0,
     kCategoryMbspool, 1, 1, 0, 0, 1},
    {"child without an asset type: AGENCY", kDefault, true, kChildren, 0, 0, 0, kCategoryAgency, 1,
     1, 0, 1, 7},
    {"the child flag is the top deal's, not the child's", kDefault, true, 0, kChildren, 0, 0,
     kCategoryPrivate, 1, 1, 0, 0, 1},
    {"the this-deal switch makes the child its own top", kDefault, true, kChildren, 0, 0, 0,
     kCategoryPrivate, 1, 1, 1, 0, 1},
    {"this deal: default switches whatever its kind", kDefault, false, 0, kThisDeal, 0,
     kAssetCreditCard, kCategoryMbspool, 1, 2, 0, 1, 7},
    {"this deal: typical switches", kTypical, false, 0, kThisDeal, 0, kAssetCreditCard,
     kCategoryMbspool, 1, 2, 0, 1, 7},
    {"this deal: typical2 does not", kTypical2, false, 0, kThisDeal, 0, kAssetCreditCard,
     kCategoryMbspool, 1, 2, 0, 0, 2},
    {"child of a CDO top without settings: default no", kDefault, true, 0, 0, kAssetCdo, 0,
     kCategoryPrivate, 1, 1, 0, 0, 1},
    {"child of a CDO top without settings: typical", kTypical, true, 0, 0, kAssetCdo, 0,
     kCategoryPrivate, 1, 1, 0, 1, 7},
    {"child of a CDO top without settings: typical2", kTypical2, true, 0, 0, kAssetCdo, 0,
     kCategoryPrivate, 1, 1, 0, 1, 7},
    {"child of a CDO top: the common rule still decides", kTypical2, true, 0, 0, kAssetCdo,
     kAssetCreditCard, kCategoryPrivate, 1, 1, 0, 0, 1},
};

TEST(ParseControlPresets, WhichDealsAreSwitched) {
  for (const Case &c : kCases) {
    Tree tree;
    TestDeal &decided = c.child ? tree.child : tree.top;
    tree.top.deal.settings.optimized_parsing = c.top_bits;
    if (c.child) tree.child.deal.settings.optimized_parsing = c.own_bits;
    else tree.top.deal.settings.optimized_parsing |= c.own_bits;
    tree.top.handle.ocmo_asset_type = c.top_asset;
    decided.handle.ocmo_asset_type = c.child ? c.asset : c.top_asset ? c.top_asset : c.asset;
    decided.handle.ocmo_deal_category = c.category;
    int32_t record[CMO_PCR_WORDS] = {c.mode, 4, c.this_deal};
    const int32_t answer = c.preset.fcn(&decided.handle, c.stage, record, nullptr, 0, 0);
    EXPECT_EQ(answer, c.answer) << c.preset.name << ": " << c.what;
    EXPECT_EQ(record[CMO_PCR_MODE], c.mode_after) << c.preset.name << ": " << c.what;
    EXPECT_EQ(record[CMO_PCR_DESCRIPTIVE], 4) << c.what;
  }
}

// The this-deal action keeps the mode the record held; the common rule keeps nothing.
TEST(ParseControlPresets, ThisDealKeepsTheRequestedMode) {
  Tree tree;
  tree.top.deal.settings.optimized_parsing = kThisDeal;
  int32_t record[CMO_PCR_WORDS] = {2, 0, 0};
  EXPECT_EQ(ocmo_default_parse_control_fcn(&tree.top.handle, 1, record, nullptr, 0, 0), 1);
  EXPECT_EQ(tree.top.deal.hdr.requested_mode, 2);

  tree.top.deal.settings.optimized_parsing = kChildren;
  tree.child.handle.ocmo_deal_category = kCategoryPrivate;
  int32_t child_record[CMO_PCR_WORDS] = {1, 0, 0};
  EXPECT_EQ(ocmo_typical_parse_control_fcn(&tree.child.handle, 1, child_record, nullptr, 0, 0), 1);
  EXPECT_EQ(tree.child.deal.hdr.requested_mode, 0);
}

// The parser stores the deal's mode, category and asset type in its handle before the call, and
// applies the preset's answer: a child of an optimised top deal parses in mode 7.
TEST(ParseControlPresets, ParserCallAppliesThePreset) {
  Tree tree;
  cmo_altu_settings top_settings, own_settings;
  top_settings.altu_parse_control_fcn =
      reinterpret_cast<ocmo_callback_fcn>(&ocmo_default_parse_control_fcn);
  own_settings.altu_parse_control_fcn = top_settings.altu_parse_control_fcn;
  tree.top.deal.cmo_lasting::altu = &top_settings;
  tree.child.deal.cmo_lasting::altu = &own_settings;
  tree.top.deal.settings.optimized_parsing = kChildren;
  tree.child.deal.open_mode = 1;
  tree.child.deal.deal_category = kCategoryPrivate;
  tree.child.deal.hdr.asset_types = {kAssetStudentLoans};
  tree.child.handle.ocmo_asset_type = -5; // stale: the parser replaces it
  cm_call_parse_control_fcn(&tree.child.deal, CMO_PARSE_CONTROL_LATEST_CDU);
  EXPECT_EQ(tree.child.handle.ocmo_asset_type, kAssetStudentLoans);
  EXPECT_EQ(tree.child.handle.ocmo_deal_category, kCategoryPrivate);
  EXPECT_EQ(tree.child.handle.ocmo_deal_mode, 1);
  EXPECT_EQ(tree.child.deal.open_mode, 7);

  // A deal without an asset type hands over 0.
  tree.child.deal.hdr.asset_types.clear();
  tree.child.deal.hdr.parse_control_stage = 0;
  tree.child.deal.open_mode = 1;
  tree.child.deal.deal_category = kCategoryMbspool;
  cm_call_parse_control_fcn(&tree.child.deal, CMO_PARSE_CONTROL_LATEST_CDU);
  EXPECT_EQ(tree.child.handle.ocmo_asset_type, 0);
  EXPECT_EQ(tree.child.deal.open_mode, 1);
  tree.top.deal.cmo_lasting::altu = nullptr;
  tree.child.deal.cmo_lasting::altu = nullptr;
}

} // namespace
