// The no-writedown mark carried across exchanges, and the refresh of the tranches' marks that
// the parse driver's stage makes after a block changed. A deal built by hand: tranches 1 to 4
// with blocks 1 to 4 (tranche n holds block n; tranche 4 holds block 3 too, so that it shares a
// block with tranche 3), and the exchanges of each case.
#include "parser/derivation/exchange_no_writedown.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/blocks.h"
#include "deal/items/exchanges.h"
#include "parser/driver/open_check_stages.h"

namespace {

struct ExchangeDeal {
  ReaderDeal r;
  std::array<tranche, 4> t{};
  std::array<block, 4> b{};
  std::array<trblk, 5> links{};
  std::vector<cmo_exchange> exchanges;
  std::vector<cmo_exchange *> v;

  ExchangeDeal() {
    for (int i = 0; i < 4; ++i) {
      t[i].t_trno = static_cast<int16_t>(i + 1);
      t[i].t_next = i < 3 ? &t[i + 1] : nullptr;
      b[i].blk_no = i + 1;
      b[i].blk_next = i < 3 ? &b[i + 1] : nullptr;
      links[i].blk_no = i + 1; // no block pointer: looked up by number
      t[i].t_blocks = &links[i];
    }
    links[0].blk = &b[0]; // block 1 is attached already
    links[4].blk_no = 3;
    links[3].next = &links[4];
    r.deal.items.cmo_trp_list = &t[0];
    r.deal.items.cmo_blkp_list = &b[0];
  }
  ~ExchangeDeal() {
    r.deal.items.cmo_trp_list = nullptr;
    r.deal.items.cmo_blkp_list = nullptr;
    r.deal.pseudo.cmo_vexchanges = nullptr;
  }
  ExchangeDeal(const ExchangeDeal &) = delete;
  ExchangeDeal &operator=(const ExchangeDeal &) = delete;

  // An exchange: the originals given (right-hand side) for the exchange tranches (left-hand).
  void exchange(std::vector<int32_t> originals, std::vector<int32_t> received) {
    cmo_exchange &x = exchanges.emplace_back();
    x.xd_vright = std::move(originals);
    x.xd_vleft = std::move(received);
  }
  void propagate() {
    v.clear();
    for (cmo_exchange &x : exchanges) v.push_back(&x);
    v.push_back(nullptr);
    r.deal.pseudo.cmo_vexchanges = v.data();
    propagate_no_writedown_flags(&r.deal);
  }
  std::array<int, 4> tranche_marks() const {
    return {t[0].t_no_writedown, t[1].t_no_writedown, t[2].t_no_writedown, t[3].t_no_writedown};
  }
  std::array<int, 4> block_marks() const {
    return {b[0].blk_no_writedown, b[1].blk_no_writedown, b[2].blk_no_writedown,
            b[3].blk_no_writedown};
  }
};

} // namespace

// What the originals give their exchange tranches. Tranche 1 is always exempt by its keyword
// (2); option bits are the tranches' block credit-support flags, bit 1 keeping a tranche out.
TEST(ExchangeNoWritedown, MarksAndOptionBitsTravelToTheExchangeTranches) {
  struct Case {
    const char *why;
    std::vector<int32_t> originals, received;
    int8_t mark2;                  // tranche 2's mark before
    uint8_t bits1, bits2, bits3;   // option bits before
    std::array<int, 4> tranches;   // marks after
    std::array<int, 4> blocks;
    std::array<int, 3> bits_after; // tranches 1 to 3
    uint8_t t_changed, blk_changed;
  } cases[] = {
      {"every original exempt", {1, 2}, {3}, 1, 4, 16, 0, {2, 1, 1, 0}, {0, 0, 1, 0},
       {4, 16, 20}, 1, 1},
      {"one original without the mark: bits only", {1, 2}, {3}, 0, 4, 16, 0, {2, 0, 0, 0},
       {0, 0, 0, 0}, {4, 16, 20}, 0, 0},
      {"an exchange tranche kept out by its option bit 1", {1}, {3}, 0, 4, 0, 1, {2, 0, 0, 0},
       {0, 0, 0, 0}, {4, 0, 5}, 0, 0},
      {"the kept-out bit of an original reaches the exchange tranche, after its own test",
       {1}, {3}, 0, 1, 0, 0, {2, 0, 1, 0}, {0, 0, 1, 0}, {1, 0, 1}, 1, 1},
      {"no originals counts as all exempt", {}, {2, 3}, 0, 0, 0, 0, {2, 1, 1, 0}, {0, 1, 1, 0},
       {0, 0, 0}, 1, 1},
      {"an exchange tranche by keyword keeps 2", {1}, {2}, 2, 0, 0, 0, {2, 2, 0, 0},
       {0, 1, 0, 0}, {0, 0, 0}, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ExchangeDeal d;
    d.t[0].t_no_writedown = 2;
    d.t[1].t_no_writedown = c.mark2;
    d.t[0].t_cs_block_flags = c.bits1;
    d.t[1].t_cs_block_flags = c.bits2;
    d.t[2].t_cs_block_flags = c.bits3;
    d.exchange(c.originals, c.received);
    d.propagate();
    EXPECT_EQ(d.tranche_marks(), c.tranches);
    EXPECT_EQ(d.block_marks(), c.blocks);
    EXPECT_EQ((std::array<int, 3>{d.t[0].t_cs_block_flags, d.t[1].t_cs_block_flags,
                                  d.t[2].t_cs_block_flags}),
              c.bits_after);
    EXPECT_EQ(d.r.deal.blocks.cmo_t_no_wd_changed, c.t_changed);
    EXPECT_EQ(d.r.deal.blocks.cmo_blk_no_wd_changed, c.blk_changed);
  }
}

// Exchanges are taken in vector order: a mark an earlier exchange gives makes the originals of a
// later one exempt, not the other way round.
TEST(ExchangeNoWritedown, ExchangesInVectorOrder) {
  for (const bool chained_first : {true, false}) {
    SCOPED_TRACE(chained_first);
    ExchangeDeal d;
    d.t[0].t_no_writedown = 2;
    if (chained_first) d.exchange({1}, {2});
    d.exchange({2}, {3});
    if (!chained_first) d.exchange({1}, {2});
    d.propagate();
    EXPECT_EQ(d.t[2].t_no_writedown, chained_first ? 1 : 0);
  }
}

// After the propagation changed a block, the driver's refresh marks every tranche of a credit
// deal that has an exempt block that is not notional: tranche 4 shares block 3 with the exchange
// tranche 3. No block changed, or no credit deal, leaves tranche 4 as it is.
TEST(ExchangeNoWritedown, TheDriversRefreshMarksTranchesSharingABlock) {
  struct Case {
    const char *why;
    bool exempt_original;
    uint8_t credit_deal;
    int expected4;
  } cases[] = {
      {"a block changed in a credit deal", true, 1, 1},
      {"no block changed", false, 1, 0},
      {"no credit deal", true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ExchangeDeal d;
    d.r.deal.hdr.credit_deal = c.credit_deal;
    d.t[0].t_no_writedown = c.exempt_original ? 2 : 0;
    d.exchange({1}, {3});
    d.propagate();
    cm_drive_nowritedown_refresh(&d.r.deal);
    EXPECT_EQ(d.t[3].t_no_writedown, c.expected4);
    EXPECT_EQ(d.t[2].t_no_writedown, c.exempt_original ? 1 : 0);
  }
}

// A tranche or block number the deal does not have fails through its look-up.
TEST(ExchangeNoWritedown, BadNumbersFailThroughTheLookUps) {
  struct Case {
    const char *why;
    std::vector<int32_t> originals, received;
    int32_t bad_block; // a link of tranche 2 to a block the deal lacks; 0 none
    const char *message;
  } cases[] = {
      {"an original", {9}, {2}, 0, "trno not found"},
      {"an exchange tranche", {1}, {9}, 0, "trno not found"},
      {"a block of an exchange tranche", {1}, {2}, 9, "blk# not found"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ExchangeDeal d;
    d.t[0].t_no_writedown = 2;
    if (c.bad_block) d.links[1].blk_no = c.bad_block;
    d.exchange(c.originals, c.received);
    EXPECT_NE(d.r.land([&] { d.propagate(); }), 0);
    EXPECT_NE(d.r.msg().find(c.message), std::string::npos) << d.r.msg();
  }
}
