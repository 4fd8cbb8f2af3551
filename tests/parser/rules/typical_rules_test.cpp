// The typical payment rules of an information-only deal, generated for a small deal opened
// through the public interface (tranches A of two blocks, B, IO and X of one block each,
// blocks 1 to 5) with classes, notional marks and groups set by hand: the text that goes to
// merge buffer 0, rule by rule.
#include "parser/rules/typical_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "deal/items/lookups.h"
#include "deal/record/deal.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"

namespace {

const char kDeal[] = "! TYPICAL.CDI REVISED 20240101 #CMOVER_3.4E\n"
                     "! Settlement date: 20240130\n"
                     "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240225\n"
                     "TRANCHE \"A\" SEN_SEQ\n"
                     "BLOCK 3000000 AT 5 DELAY 24 NEXT 20240225\n"
                     "BLOCK 2000000 AT 5\n"
                     "TRANCHE \"B\" SEN_SEQ\n"
                     "BLOCK 3000000 AT 5.25\n"
                     "TRANCHE \"IO\" SEN_SEQ\n"
                     "BLOCK 1000000 AT 1\n"
                     "TRANCHE \"X\" SEN_SEQ\n"
                     "BLOCK 1000000 AT 5\n"
                     "GROUP 0\n"
                     "COLLATERAL\n"
                     "GNMA 20240101 1 0\n"
                     "M L1 FNMA 00 6.5 1 9000000 0.25 0.25 360 360\n"
                     "PAYMENT_RULES\n"
                     "---- PRINCIPAL\n"
                     "PAY: SEQUENTIAL ( \"A\" , \"B\" , \"IO\" , \"X\" )\n";

// A ground class over blocks of the deal, made by hand (the deal holds it only for the call).
struct HandClass {
  cmo_class k;
  std::vector<blkp> blocks;
  HandClass(cmop deal, const char *name, std::vector<int32_t> numbers, bool pseudo = false) {
    std::strncpy(k.class_name.text, name, sizeof k.class_name.text - 1);
    for (int32_t n : numbers) blocks.push_back(cmo_blockno_p(deal, n));
    k.class_vblocks = blocks.data();
    k.class_nblocks = static_cast<int16_t>(blocks.size());
    if (pseudo) k.class_role_bits |= CMO_CLASS_PSEUDO;
  }
  ~HandClass() { k.class_vblocks = nullptr; }
};

// The deal file, written before the deal is opened.
struct TypicalFile {
  TempDir dir{"ocmo_typical_rules"};
  std::string dirs;
  TypicalFile() {
    dir.put("typical.cdi", kDeal);
    dirs = dir.dir.string() + " " + dir.dir.string();
  }
};

struct Typical : TypicalFile, OpenedDeal {
  std::vector<HandClass *> classes;
  int16_t saved_top = 0;
  Typical() : OpenedDeal("TYPICAL", dirs) {
    if (h) saved_top = deal()->top_groupno;
  }
  ~Typical() {
    if (!h) return;
    deal()->items.cmo_classp_list = nullptr;
    deal()->top_groupno = saved_top;
    for (blkp b = deal()->items.cmo_blkp_list; b; b = b->blk_next) b->blk_groupno = 0;
  }
  void link(std::vector<HandClass *> list) {
    classes = list;
    for (size_t i = 0; i + 1 < list.size(); ++i) list[i]->k.class_next = &list[i + 1]->k;
    deal()->items.cmo_classp_list = list.empty() ? nullptr : &list[0]->k;
  }
  // The rules generated into an empty merge buffer 0; the first error in *error.
  std::string generate(std::string *error) {
    cmo_merge_buffer &buffer = deal()->hdr.merge_buffers[0];
    buffer = {};
    TakingTrap trap(deal());
    cm_build_set_of_typical_rules(deal());
    if (!trap.messages.empty()) *error = trap.messages.front();
    return buffer.text;
  }
};

const char kHead[] = "\nCMO BLOCK PAYMENT RULES\n\n------------\n";

// Every ground class gets its COUPON rule, then its SEQUENTIAL rule over its blocks that are
// not notional, names joined by "," alone; a pseudo class gets neither, nor does a class of
// classes.
TEST(TypicalRules, GroundClassesGetCouponAndSequentialRules) {
  Typical t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  cmop deal = t.deal();
  cmo_blockno_p(deal, 4)->blk_notional = 2; // IO
  HandClass px(deal, "PX", {5}, true), a(deal, "A", {1, 2, 4}), b(deal, "B", {3}),
      root(deal, "ROOT", {});
  cmo_class *subs[] = {&a.k, &b.k};
  root.k.class_vsub = subs;
  root.k.class_nsub = 2;
  t.link({&px, &a, &b, &root});
  std::string error;
  const std::string text = t.generate(&error);
  root.k.class_vsub = nullptr;
  EXPECT_EQ(error, "");
  EXPECT_EQ(text, std::string(kHead) +
                      "pay:  COUPON(\"A\")\n------------\n"
                      "pay:  COUPON(\"B\")\n------------\n"
                      "from: CASH_ACCOUNT( 100. )\n"
                      "pay:  SEQUENTIAL(A#1,A#2)\n------------\n"
                      "from: CASH_ACCOUNT( 100. )\n"
                      "pay:  SEQUENTIAL(B)\n------------\n");
}

// Without classes one rule pays every block that is not notional, in the deal's block order.
TEST(TypicalRules, DealWithoutClassesPaysItsBlocksInOrder) {
  Typical t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  cmo_blockno_p(t.deal(), 4)->blk_notional = 2;
  std::string error;
  EXPECT_EQ(t.generate(&error), std::string(kHead) + "pay:  SEQUENTIAL(A#1,A#2,B,X)\n------------\n");
  EXPECT_EQ(error, "");
}

// With groups 1 and 2, each group's share of the collections limits a CEILING rule per class
// that has blocks in the group, between its CollectSave line and its V1 update; a block left
// in group 0 refuses the deal.
TEST(TypicalRules, GroupsPayInProportionToTheirCollections) {
  Typical t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  cmop deal = t.deal();
  const int16_t groups[] = {1, 2, 2, 1, 1}; // blocks 1..5
  for (int32_t n = 1; n <= 5; ++n) cmo_blockno_p(deal, n)->blk_groupno = groups[n - 1];
  deal->top_groupno = 2;
  HandClass a(deal, "A", {1, 2}), b(deal, "B", {3});
  t.link({&a, &b});
  std::string error;
  const std::string sequential_a1 = "from: CASH_ACCOUNT( 100. )\n"
                                    "calculate:  #CollectSave = COLLECTION\n"
                                    "subject to: CEILING( V1 )\n"
                                    "pay:  SEQUENTIAL(";
  const std::string update = ")\n------------\n"
                             "calculate:  V1 = V1 - (#CollectSave - COLLECTION )\n------------\n";
  EXPECT_EQ(t.generate(&error), std::string(kHead) +
                                    "pay:  COUPON(\"A\")\n------------\n"
                                    "pay:  COUPON(\"B\")\n------------\n"
                                    "calculate:  #CollectFrac = COLLECTION / COLL_P\n------------\n"
                                    "calculate:  V1 = COLL_P(1) * #CollectFrac\n------------\n" +
                                    sequential_a1 + "A#1" + update +
                                    "calculate:  V1 = COLL_P(2) * #CollectFrac\n------------\n" +
                                    sequential_a1 + "A#2" + update + sequential_a1 + "B" + update);
  EXPECT_EQ(error, "");

  cmo_blockno_p(deal, 5)->blk_groupno = 0;
  t.generate(&error);
  EXPECT_EQ(error.rfind("Info-only deal has collateral groups, but X not assigned a GROUP number", 0),
            0u)
      << error;
}

} // namespace
