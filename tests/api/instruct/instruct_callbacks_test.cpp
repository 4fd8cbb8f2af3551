// The INSTRUCT writers on an opened deal: the caller's callbacks are asked with the top deal's
// public handle (a child deal's name in it while the child is described), the chains they hand
// back are written and released, and every check of a chain stops with its message.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/instruct/body_writer.h"
#include "api/instruct/callback_context.h"
#include "api/instruct/index_callback.h"
#include "api/instruct/instruct_state.h"
#include "api/instruct/pool_writer.h"
#include "api/instruct/schedule_writer.h"
#include "api/instruct/tranche_writer.h"
#include "api/instruct/update_writer.h"
#include "deal/record/deal_vectors.h"
#include "deal/errors/error_frame.h"
#include "deal/input/reader_state.h"
#include "deal/record/index_registry.h"
#include "parser/driver/file_start.h"
#include "parser/driver/deal_header_fields.h"
#include "payment/interest/index_values.h"
#include "instruct_records.h"
#include "parser/driver/update_frames.h"
#include "deal/items/lookups.h"
#include "deal/items/blocks.h"
#include "deal/items/credits.h"
#include "deal/items/symvar_table.h"
#include "parser/lexer/keywords.h"
#include "support/taking_trap.h"

namespace {

// What the callbacks hand back and what they saw.
struct Feed {
  // These five pointers own the chains a test has prepared. A chain belongs to the feed until a
  // callback gives it away; what is still here at the end is freed by the destructor of
  // InstructDeal.
  INSTRUCT_BODY_INFO *body = nullptr;
  INSTRUCT_TRBLK_INFO *tranches = nullptr;
  INSTRUCT_TRBLKU_INFO *updates = nullptr;
  INSTRUCT_SCHED_INFO *schedules = nullptr;
  INSTRUCT_POOL_INFO *pools = nullptr;
  // Counts the callbacks across the body, tranche, update, schedule, pool and index functions
  // together, so a test can tell whether a writer asked once and kept the chain or asked again.
  int calls = 0;
  std::string seen_name;
  cmop seen_deal = nullptr;
  int32_t seen_month = 0;
};
// Global because the callbacks are plain functions without an argument for a context of the test's
// own. Constructing an InstructDeal resets it, so a test must fill it after the deal is opened,
// not before.
Feed g_feed;

// The name is copied into a string at the time of the call, since the handle may show a child
// deal's name only while the callback runs. A null name is recorded as the empty string.
void saw(OCMO *top) {
  ++g_feed.calls;
  g_feed.seen_name = top->ocmo_dealname ? top->ocmo_dealname : "";
  g_feed.seen_deal = top->ocmo_cmop;
}

// Hands the prepared chain over and forgets it. Ownership goes to the writer, so the fixture's
// final frees cannot release the same chain twice. A second call without a refill therefore
// answers NULL, which the tests use as the empty answer; the return value is 0 in both cases.
template <typename T> int32_t hand(OCMO *top, T **out, T *&from) {
  saw(top);
  *out = from;
  from = nullptr;
  return 0;
}

int32_t body_fcn(OCMO *top, INSTRUCT_BODY_INFO **out) { return hand(top, out, g_feed.body); }
int32_t trblk_fcn(OCMO *top, INSTRUCT_TRBLK_INFO **out) { return hand(top, out, g_feed.tranches); }
int32_t updt_fcn(OCMO *top, INSTRUCT_TRBLKU_INFO **out, int32_t yymm) {
  // The month arrives as year and month in four digits: a deal whose update date is 20240301 is
  // asked for 2403.
  g_feed.seen_month = yymm;
  return hand(top, out, g_feed.updates);
}
int32_t sched_fcn(OCMO *top, INSTRUCT_SCHED_INFO **out) { return hand(top, out, g_feed.schedules); }
int32_t collat_fcn(OCMO *top, INSTRUCT_POOL_INFO **out, int32_t yymm, int32_t, int32_t, int32_t) {
  g_feed.seen_month = yymm;
  return hand(top, out, g_feed.pools);
}

// A body with just enough filled in to be accepted. Agency 1 comes out as FNMA in the written
// text, and the comment text is there to exercise the release of a field that is not written. The
// record is owned by whoever holds it last, normally the writer.
INSTRUCT_BODY_INFO *small_body(const char *center = nullptr) {
  auto *b = instruct_new<INSTRUCT_BODY_INFO>();
  b->ibd_dealer = instruct_text("ACME");
  b->ibd_payrules = instruct_text("PAY: SEQUENTIAL ( \"A\" )");
  b->ibd_optredeem = instruct_text("NONE");
  b->ibd_comment = instruct_text("released, not written");
  b->ibd_business_center = instruct_text(center);
  b->ibd_agency = 1;
  b->ibd_delay = 24;
  return b;
}

// The name goes through instruct_name with the size of the field, as it lies inside the record and
// is not a separately allocated text.
INSTRUCT_TRBLKU_INFO *update_of(const char *name) {
  auto *u = instruct_new<INSTRUCT_TRBLKU_INFO>();
  instruct_name(u->itru_name, sizeof u->itru_name, name);
  return u;
}

const std::string kInstructDirs = std::string(OCMO_TEST_DATA) + "/api/instruct";

// A fixture deal opened (PLAINDEAL of the handle tests by default), with the INSTRUCT callbacks
// set on its deal record for the test only.
struct InstructDeal {
  // The slots and settings are declared as members, so they are destroyed only after the
  // destructor body has run. The deal is thus freed while both still exist.
  OpenSlots slots;
  QuietSettings settings;
  OCMO *h = nullptr;

  explicit InstructDeal(const char *name = "PLAINDEAL", const std::string &dir = kOpenDir,
                        bool collat_tranches = false) {
    // Drops the pointers of the previous test without freeing them; that is the work of the
    // previous fixture's destructor. Two InstructDeal objects alive at once would share this one
    // feed, and the second would wipe what the first had prepared.
    g_feed = Feed{};
    // Must be set before the open, which receives the settings. The tests that send an update for
    // COLLAT pass true here.
    settings.ocmomisc_make_collat_tranche = collat_tranches;
    const std::string dirs = dir + " " + dir;
    h = ocmo_deal(&settings, dirs.c_str(), name, 0, 0, 0, 0, nullptr, nullptr);
    // A fatal assertion cannot be used in a constructor, so the failure is recorded and h stays
    // null. Each test then stops itself with its own ASSERT_NE on h before it touches the deal.
    if (!h) {
      ADD_FAILURE() << (settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "");
      return;
    }
    h->ocmo_return_if_error = 1;
    cmop d = deal();
    // The table has one function type for callbacks of different signatures, hence the casts. A
    // function may only be called through its real type, so the signature of each callback here
    // has to match what the writer casts the slot back to. The index function is left out on
    // purpose: the tests that need it install it themselves.
    d->instruct_fcns[CMO_INSTRUCT_BODY_FCN] = reinterpret_cast<ocmo_callback_fcn>(&body_fcn);
    d->instruct_fcns[CMO_INSTRUCT_TRBLK_FCN] = reinterpret_cast<ocmo_callback_fcn>(&trblk_fcn);
    d->instruct_fcns[CMO_INSTRUCT_TRBLK_UPDT_FCN] = reinterpret_cast<ocmo_callback_fcn>(&updt_fcn);
    d->instruct_fcns[CMO_INSTRUCT_SCHED_FCN] = reinterpret_cast<ocmo_callback_fcn>(&sched_fcn);
    d->instruct_fcns[CMO_INSTRUCT_COLLAT_FCN] = reinterpret_cast<ocmo_callback_fcn>(&collat_fcn);
  }
  // A copy would hold the same handle and free the deal a second time.
  InstructDeal(const InstructDeal &) = delete;
  InstructDeal &operator=(const InstructDeal &) = delete;
  cmop deal() const { return h->ocmo_cmop; }
  ~InstructDeal() {
    // The handle is null when the open failed or when the test has already freed the deal itself.
    // In both cases only the unused chains below remain to be released.
    if (h) {
      // The order matters: the callbacks are taken out first so that the rest of the teardown
      // cannot reach them, then a pending chain is released, and the deal goes last because deal()
      // reads through the handle.
      std::memset(deal()->instruct_fcns, 0, sizeof deal()->instruct_fcns);
      cm_instruct_release_state(deal());
      ocmo_free(&h);
    }
    // Frees what no callback has handed out. A chain that was handed out has left a null pointer
    // here, because hand() cleared it.
    cm_free_ibdp(g_feed.body);
    cm_free_itrp(g_feed.tranches);
    cm_free_itrup(g_feed.updates);
    cm_free_isap(g_feed.schedules);
    cm_free_ipip(g_feed.pools);
  }

  // Runs the writer in an error frame; the message of the error that stopped it, else "".
  template <class Body> std::string error_of(Body &&body) {
    // The buffer is emptied first so that an old message cannot be taken for a new one, and the
    // text is copied out before the next run clears it again. An empty result means only that the
    // body was not left by a jump: an error that a trap has taken also gives the empty string.
    cmoerrp e = cm_thread_get_cmoerrp(deal());
    e->msgbuf[0] = '\0';
    const int jumped = cm_run_in_frame(e, std::forward<Body>(body));
    return jumped ? std::string(e->msgbuf) : "";
  }
};

// An empty part is found in every text, so has(msg, "") is true even when there is an error
// message. Tests whose cases use an empty message for success therefore compare the message with
// "" separately.
bool has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

} // namespace

// The feed is fresh in each round, so every callback answers NULL while returning 0. The writer
// must treat the missing chain itself as the error, and must do so after asking once.
TEST(InstructCallbacks, EmptyAnswersAreRefused) {
  struct Case {
    const char *writer;
    void (*run)(cmop);
    const char *message;
  };
  // The expected texts are searched for exactly, including their double blanks and the blanks at
  // the end, so a change of spacing in a message shows up here.
  const Case cases[] = {
      {"body", [](cmop d) { cm_wrmem_cdi_body(d); },
       "Parsing CDI body in memory  INSTRUCT_BODY_INFO = NULL "},
      {"tranches", [](cmop d) { std::string m; cm_wrmem_tranches(d, m); },
       "Parsing CDI tranches in memory INSTRUCT_TRBLK_INFO = NULL "},
      {"tranche updates", [](cmop d) { cm_wrmem_cdu_body(d); },
       "Parsing CDU tranches in memory  for deal PLAINDEAL. INSTRUCT_TRBLKU_INFO = NULL"},
      {"pools", [](cmop d) { std::string m; cm_wrmem_one_pool(d, m); },
       "Parsing collateral in memory for deal PLAINDEAL. INSTRUCT_POOL_INFO = NULL "},
  };
  for (const Case &c : cases) {
    InstructDeal d;
    ASSERT_NE(d.h, nullptr);
    const std::string msg = d.error_of([&] { c.run(d.deal()); });
    EXPECT_TRUE(has(msg, c.message)) << c.writer << ": " << msg;
    EXPECT_EQ(g_feed.calls, 1) << c.writer;
  }
}

TEST(InstructCallbacks, TheTopDealSeesItsHandleUnchanged) {
  InstructDeal d;
  ASSERT_NE(d.h, nullptr);
  // Kept as a pointer and compared as one later: the handle must hold the very same buffer after
  // the call, not merely an equal name.
  char *name_before = d.h->ocmo_dealname;
  g_feed.body = small_body();
  EXPECT_EQ(d.error_of([&] { cm_wrmem_cdi_body(d.deal()); }), "");
  EXPECT_EQ(g_feed.seen_name, "PLAINDEAL");
  EXPECT_EQ(g_feed.seen_deal, d.deal());
  EXPECT_EQ(d.h->ocmo_dealname, name_before);
}

// A child deal's callback sees the child's name and record in the top handle; afterwards, also
// after an error, the handle shows the top deal again.
TEST(InstructCallbacks, AChildDealIsSwappedInForTheCallbackOnly) {
  InstructDeal top;
  ASSERT_NE(top.h, nullptr);
  cmo child;
  // Gives the child the lasting part of the opened deal's record, so the writer finds the same
  // callbacks and settings in it. The copy shares pointers with the top deal, which is why it is
  // emptied again before the test ends.
  static_cast<cmo_lasting &>(child) = static_cast<const cmo_lasting &>(*top.deal());
  child.parent = top.deal();
  child.deal_name = "CHILD1";
  char *name_before = top.h->ocmo_dealname;
  // The first round hands over a good tranche and the second hands over NULL, which makes the
  // writer stop with an error. The same checks after both show that the handle is put back on the
  // normal way out and on the jump.
  for (bool fails : {false, true}) {
    // Without this the second round could pass on the name left by the first.
    g_feed.seen_name.clear();
    g_feed.tranches = fails ? nullptr : instruct_tranche("A", instruct_block(5.0, 1.0));
    std::string merge;
    // The frame is taken from the top deal, and the result of the run is kept directly because the
    // test needs to know whether the writer was left by a jump, not the message.
    cmoerrp e = cm_thread_get_cmoerrp(top.deal());
    const int jumped = cm_run_in_frame(e, [&] { cm_wrmem_tranches(&child, merge); });
    EXPECT_EQ(jumped != 0, fails);
    EXPECT_EQ(g_feed.seen_name, "CHILD1");
    EXPECT_EQ(g_feed.seen_deal, &child);
    // Pointer and text are both checked: the first shows that the handle has its own buffer back,
    // the second that the child's name was not written into that buffer.
    EXPECT_EQ(top.h->ocmo_dealname, name_before);
    EXPECT_STREQ(top.h->ocmo_dealname, "PLAINDEAL");
    EXPECT_EQ(top.h->ocmo_cmop, top.deal());
    EXPECT_EQ(has(merge, "\nTRANCHE \"A\" "), !fails) << merge;
  }
  // The child is destroyed before the top deal, being declared later. Emptying the copied part and
  // the parent link first leaves it holding nothing that belongs to the deal still open.
  static_cast<cmo_lasting &>(child) = cmo_lasting{};
  child.parent = nullptr;
}

TEST(InstructCallbacks, TheBodyBecomesTheDealsMemoryBody) {
  InstructDeal d;
  ASSERT_NE(d.h, nullptr);
  g_feed.body = small_body();
  EXPECT_EQ(d.error_of([&] { EXPECT_EQ(cm_wrmem_cdi_body(d.deal()), 1); }), "");
  ASSERT_NE(d.deal()->rec_qbuff, nullptr);
  const std::string text = d.deal()->rec_qbuff->data;
  // A search that may match only at position 0 is a test for a prefix: the memory body has to
  // begin with these header lines.
  EXPECT_EQ(text.rfind("! PLAINDEAL.CDI\n!\n! CDI body created by INSTRUCT feature.\n!", 0), 0u);
  EXPECT_TRUE(has(text, "\n! DEALER: ACME"));
  EXPECT_TRUE(has(text, "\n   FNMA    "));
  EXPECT_EQ(d.deal()->rec_in_memory, 1);
}

TEST(InstructCallbacks, BodyRefusals) {
  struct Case {
    void (*shape)(INSTRUCT_BODY_INFO &);
    const char *message;
  };
  // The second case is accepted: 0x100 | 2 is 258, larger than the refused 100, so the agency
  // check is not a plain upper limit on the whole number.
  const Case cases[] = {
      {[](INSTRUCT_BODY_INFO &b) { b.ibd_agency = 100; },
       "Parsing CDI body in memory  INSTRUCT_BODY_INFO agency code 100 has no agency name "},
      {[](INSTRUCT_BODY_INFO &b) { b.ibd_agency = 0x100 | 2; }, ""},
      {[](INSTRUCT_BODY_INFO &b) {
         // The record owns its texts, so the one set by small_body is freed before its pointer is
         // overwritten.
         std::free(b.ibd_payrules);
         // The pay rules alone take CMO_BODY_CHARS characters; the header lines the writer puts
         // around them bring the whole text over the limit.
         b.ibd_payrules = instruct_text(std::string(CMO_BODY_CHARS, 'x').c_str());
       },
       "exceeds the 65538 a memory body holds "},
  };
  for (const Case &c : cases) {
    InstructDeal d;
    ASSERT_NE(d.h, nullptr);
    g_feed.body = small_body();
    c.shape(*g_feed.body);
    const std::string msg = d.error_of([&] { cm_wrmem_cdi_body(d.deal()); });
    if (!*c.message) {
      EXPECT_EQ(msg, "");
    }
    else EXPECT_TRUE(has(msg, c.message)) << msg;
  }
}

// The tranche writer names indexes from the deal's environment and takes the body's business
// centre as the deal's; a record that fails a check stops the writer with its message.
TEST(InstructCallbacks, TranchesFromTheCallback) {
  InstructDeal d;
  ASSERT_NE(d.h, nullptr);
  // The body has to be written first, since it is the body that carries the business centre LON
  // checked on the deal further down.
  g_feed.body = small_body("LON");
  ASSERT_EQ(d.error_of([&] { cm_wrmem_cdi_body(d.deal()); }), "");
  INSTRUCT_BLK_INFO *b = instruct_block(100.0, 5.0);
  b->iblk_bd_method = 1;
  INSTRUCT_TRBLK_INFO *a = instruct_tranche("A", b);
  a->itr_next = instruct_tranche("B", instruct_block(50.0, 5.5));
  g_feed.tranches = a;
  // The old content must be gone afterwards: the check below wants the TRANCHE line at position 0,
  // so the writer replaces the string and does not append to it.
  std::string merge = "kept ";
  ASSERT_EQ(d.error_of([&] { cm_wrmem_tranches(d.deal(), merge); }), "");
  EXPECT_EQ(merge.rfind("\nTRANCHE \"A\" ", 0), 0u) << merge;
  EXPECT_EQ(d.deal()->conv.bdcenter, "LON");
  EXPECT_TRUE(has(merge, " BUSINESS_DAY FOLLOWING \nTRANCHE CUSIP\n \"A\"  000000000  \n!")) << merge;
  EXPECT_TRUE(has(merge, "\nTRANCHE \"B\" ")) << merge;

  // The name is asked from the deal instead of being spelled out here, so the test does not depend
  // on what the environment calls index 1. It must not be empty, or the comparison below would
  // prove nothing about the name.
  const std::string name = cm_env_index_name(d.deal(), 1);
  ASSERT_FALSE(name.empty());
  INSTRUCT_BLK_INFO *f = instruct_block(100.0, 5.0);
  f->iblk_float = 1;
  f->iblk_index = 1;
  f->iblk_index_mult = 2.0;
  g_feed.tranches = instruct_tranche("A", f);
  merge.clear();
  ASSERT_EQ(d.error_of([&] { cm_wrmem_tranches(d.deal(), merge); }), "");
  EXPECT_TRUE(has(merge, "\n  2.000000000 * " + name + " + 0.000000000 ")) << merge;

  // The bad method sits in the second tranche behind a good first one. That merge stays empty
  // shows that the whole chain is checked before the first tranche is written.
  INSTRUCT_BLK_INFO *bad = instruct_block(100.0, 5.0);
  bad->iblk_bd_method = 14;
  g_feed.tranches = instruct_tranche("A", instruct_block(1.0, 1.0));
  g_feed.tranches->itr_next = instruct_tranche("B", bad);
  merge.clear();
  EXPECT_TRUE(has(d.error_of([&] { cm_wrmem_tranches(d.deal(), merge); }),
                  "Invalid businessday method for INSTRUCT block"));
  EXPECT_EQ(merge, "") << "nothing of a refused chain is written";
}

TEST(InstructCallbacks, SchedulesOnePerCall) {
  InstructDeal d;
  ASSERT_NE(d.h, nullptr);
  INSTRUCT_SCHED_INFO *s1 = instruct_schedule("S1", 1);
  s1->isa_next = instruct_schedule("S2", 2);
  s1->isa_next->isa_next = instruct_schedule("S3", 3);
  g_feed.schedules = s1;
  std::vector<int> returns;
  std::vector<std::string> texts;
  ASSERT_EQ(d.error_of([&] {
    // Three schedules take four calls. The first call asks the callback and the chain then waits
    // in the deal's INSTRUCT state; each call writes one schedule and returns 0, and the fourth
    // finds none left, returns 1 and releases the state. Hence one callback in total.
    for (int i = 0; i < 4; ++i) {
      std::string merge = "old text";
      returns.push_back(cm_wrmem_one_schedule(d.deal(), merge));
      texts.push_back(merge);
    }
  }), "");
  EXPECT_EQ(returns, (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(texts[0], "\nSCHEDULE \"S1\" \n20240125 1000.000000000\n999999");
  EXPECT_EQ(texts[2].rfind("\nSCHEDULE \"S3\" ", 0), 0u);
  EXPECT_EQ(g_feed.calls, 1);
  EXPECT_EQ(cm_instruct_find_state(d.deal()), nullptr) << "released with the chain";

  // A chain of none: the first call finds nothing at once.
  std::string merge;
  // The feed is empty by now, so the callback answers NULL. For schedules this is not an error,
  // unlike for the body, tranches, updates and pools: the writer returns 1 for nothing to write.
  // The callback count of 2 shows that a finished chain makes the next call ask again.
  EXPECT_EQ(d.error_of([&] { EXPECT_EQ(cm_wrmem_one_schedule(d.deal(), merge), 1); }), "");
  EXPECT_EQ(g_feed.calls, 2);

  g_feed.schedules = instruct_schedule("S1", 1);
  g_feed.schedules->isa_next = instruct_schedule("EMPTY", 0);
  // Both calls run in one frame, so the test holds whether the schedule without elements is
  // refused at the first call or when its turn comes. The state must be gone after the error as
  // well.
  const std::string msg = d.error_of([&] {
    cm_wrmem_one_schedule(d.deal(), merge);
    cm_wrmem_one_schedule(d.deal(), merge);
  });
  EXPECT_TRUE(has(msg, "Parsing record in memory. INSTRUCT schedule need at least one element "
                       "for schedule. EMPTY")) << msg;
  EXPECT_EQ(cm_instruct_find_state(d.deal()), nullptr);
}

// Each new block is put at the head of the list. The blocks are identical here, so their reversed
// order does not matter; with 0 blocks the record carries no block at all, which is what the
// credit and collateral updates need.
INSTRUCT_TRBLKU_INFO *update_with_blocks(const char *name, int32_t kind, int blocks) {
  INSTRUCT_TRBLKU_INFO *u = update_of(name);
  u->itru_pseudo_type = kind;
  for (int i = 0; i < blocks; ++i) {
    auto *b = instruct_new<INSTRUCT_BLKU_INFO>();
    b->iblku_next = u->itru_blkup;
    u->itru_blkup = b;
  }
  return u;
}

// Every record is checked before anything is written; the first failing record stops the
// writer with its message, and a chain that passes is written.
TEST(InstructCallbacks, TrancheUpdateChecks) {
  const char *const written = "";
  struct Case {
    const char *deal;
    const char *name;
    int32_t kind;
    int blocks;
    const char *message;
  };
  const char *const collat_kind = "Parsing record in memory for deal PLAINDEAL tranche COLLAT.  "
                                  "INSTRUCT COLLAT tranche has incorrect itru_pseudo_type.";
  const char *const credit_kind = "Parsing record in memory for deal INSTRCRED tranche RF.  "
                                  "INSTRUCT CREDIT tranche has incorrect itru_pseudo_type. ";
  // A tranche of one block needs exactly one block update: 0 and 2 are refused with different
  // messages. The name "a" finds tranche A, so case is ignored. For the credit RF the kinds 4 and
  // 8 are refused while 5 and 7 pass; for COLLAT the kind 4 passes and 0 and 5 do not.
  const Case cases[] = {
      {"PLAINDEAL", "NOSUCH", 0, 1,
       "Parsing record in memory for deal PLAINDEAL. Incorrect updt tranche name in "
       "INSTRUCT_TRBLKU_INFO NOSUCH"},
      {"PLAINDEAL", "A", 0, 0,
       "Parsing record in memory for deal PLAINDEAL tranche A. INSTRUCT tranche need at least one "
       "block."},
      {"PLAINDEAL", "A", 0, 2,
       "Parsing record in memory for deal PLAINDEAL. Incorrect number of blocks in "
       "INSTRUCT_TRBLKU_INFO for tranche A."},
      {"PLAINDEAL", "a", 0, 1, written},
      {"INSTRCRED", "RF", 4, 0, credit_kind},
      {"INSTRCRED", "RF", 8, 0, credit_kind},
      {"INSTRCRED", "RF", 5, 0, written},
      {"INSTRCRED", "RF", 7, 0, written},
      {"PLAINDEAL", "COLLAT", 0, 0, collat_kind},
      {"PLAINDEAL", "COLLAT", 5, 1, collat_kind},
      {"PLAINDEAL", "COLLAT", 4, 0, written},
  };
  for (const Case &c : cases) {
    const bool mine = std::string(c.deal) == "INSTRCRED";
    InstructDeal d(c.deal, mine ? kInstructDirs : kOpenDir, true);
    ASSERT_NE(d.h, nullptr);
    // The writer derives the month for the callback from this date: 20240301 without the day is
    // 202403, and its last four digits are the 2403 checked below.
    d.deal()->clock.cdu_date = 20240301;
    // A good record for B comes first, so a refusal has to come from the second record. This shows
    // that the writer checks the chain beyond its head.
    g_feed.updates = update_with_blocks("B", 0, 1);
    g_feed.updates->itru_next = update_with_blocks(c.name, c.kind, c.blocks);
    const std::string msg = d.error_of([&] { cm_wrmem_cdu_body(d.deal()); });
    if (*c.message)
      EXPECT_TRUE(has(msg, c.message)) << c.deal << " " << c.name << ": " << msg;
    else
      EXPECT_EQ(msg, "") << c.deal << " " << c.name;
    EXPECT_EQ(g_feed.seen_month, 2403);
  }
}

// The misc record's counts within its arrays: more named values than the record holds are cut
// to its 500 (each of them written), full index-trigger and schedule arrays are written whole,
// and a count outside its array or a name that fills its field is refused.
TEST(InstructCallbacks, TrancheUpdateMiscLimits) {
  struct Case {
    void (*shape)(INSTRUCT_MISC_INFO &);
    const char *message; // empty: written
    const char *line;    // the kind of line counted in the written text
    int lines;
  };
  const Case cases[] = {
      {[](INSTRUCT_MISC_INFO &m) {
         // Too many is not treated like a negative count: 600 is cut to 500 and written, while -1
         // is refused. The names array is filled to its full size, so each of the 500 lines has a
         // name to count.
         m.imisc_n_values = 600;
         for (int i = 0; i < INSTRUCT_MAX_MISC_VALUES; ++i)
           std::snprintf(m.imisc_names[i], sizeof m.imisc_names[i], "#V%d", i + 1);
       },
       "", "! MISCVARS #V", 500},
      {[](INSTRUCT_MISC_INFO &m) { m.imisc_n_values = -1; },
       "INSTRUCT_MISC_INFO imisc_n_values -1 outside 0 to 500", "", 0},
      {[](INSTRUCT_MISC_INFO &m) {
         m.imisc_n_index_triggers = 25;
         for (int32_t &x : m.imisc_index_triggers) x = 1;
       },
       "", "! INITIAL INDEX ", 25},
      {[](INSTRUCT_MISC_INFO &m) { m.imisc_n_index_triggers = 26; },
       "INSTRUCT_MISC_INFO imisc_n_index_triggers 26 outside 0 to 25", "", 0},
      {[](INSTRUCT_MISC_INFO &m) {
         m.imisc_n_scheds = 16;
         // The numbers start at 1, giving each of the 16 entries a nonzero schedule and a nonzero
         // trigger.
         for (int i = 0; i < 16; ++i) m.imisc_sched_triggered[i] = m.imisc_sched_numbers[i] = i + 1;
       },
       "", "TRIGGER\n", 16},
      {[](INSTRUCT_MISC_INFO &m) { m.imisc_n_scheds = 17; },
       "INSTRUCT_MISC_INFO imisc_n_scheds 17 outside 0 to 16", "", 0},
      {[](INSTRUCT_MISC_INFO &m) { std::memset(m.imisc_names[1], 'N', sizeof m.imisc_names[1]); },
       "INSTRUCT_MISC_INFO name 2 longer than 20 characters", "", 0},
  };
  for (const Case &c : cases) {
    InstructDeal d;
    ASSERT_NE(d.h, nullptr);
    d.deal()->clock.cdu_date = 20240301;
    g_feed.updates = update_with_blocks("A", 0, 1);
    auto *misc = instruct_new<INSTRUCT_MISC_INFO>();
    // The starting point is a record that would pass, with two named values. The last case then
    // overwrites the second name without a closing zero; the count of 2 makes the writer look at
    // it, and the message counts names from 1.
    misc->imisc_n_values = 2;
    instruct_name(misc->imisc_names[0], sizeof misc->imisc_names[0], "#V1");
    instruct_name(misc->imisc_names[1], sizeof misc->imisc_names[1], "#V2");
    c.shape(*misc);
    g_feed.updates->itru_miscp = misc;
    const std::string msg = d.error_of([&] { cm_wrmem_cdu_body(d.deal()); });
    if (*c.message) {
      EXPECT_TRUE(has(msg, c.message)) << msg;
      continue;
    }
    ASSERT_EQ(msg, "");
    ASSERT_NE(d.deal()->rec_qbuff, nullptr);
    const std::string text = d.deal()->rec_qbuff->data;
    int lines = 0;
    // Counts the occurrences of the marker by searching on from one character after the last hit.
    // One marker is written per entry, so the number of hits is the number of entries written.
    for (size_t at = text.find(c.line); at != std::string::npos; at = text.find(c.line, at + 1))
      ++lines;
    EXPECT_EQ(lines, c.lines) << c.line;
  }
}

// A refused misc record under an error trap that takes the error: the refusal is raised once and
// nothing is written, since a negative count would otherwise be written as a range.
TEST(InstructCallbacks, TakenMiscRefusalWritesNothing) {
  InstructDeal d;
  ASSERT_NE(d.h, nullptr);
  d.deal()->clock.cdu_date = 20240301;
  g_feed.updates = update_with_blocks("A", 0, 1);
  auto *misc = instruct_new<INSTRUCT_MISC_INFO>();
  misc->imisc_n_values = -1;
  g_feed.updates->itru_miscp = misc;
  // With the trap in place the error does not jump, so the writer carries on after raising it and
  // has to return by itself. That is why the message from the frame is empty and the refusal is
  // looked for in the trap's own list. The trap is declared after the deal and so ends before it.
  TakingTrap taken(d.deal(), true);
  const std::string msg = d.error_of([&] { cm_wrmem_cdu_body(d.deal()); });
  EXPECT_EQ(msg, "");
  ASSERT_EQ(taken.messages.size(), 1u);
  EXPECT_TRUE(has(taken.messages[0], "imisc_n_values -1 outside 0 to 500")) << taken.messages[0];
  EXPECT_EQ(d.deal()->rec_qbuff, nullptr);
}

// The miscellaneous variables of the tranche updates, read back as the month's update file of
// INSTRCRED. The first amount is the TOTAL account, which every deal reads; the deal line's
// other amounts and the variables' values are read by the wide categories only (for the others
// those lines are comments, and the deal keeps its values). A system variable's name is never
// written, so its value cannot reach the deal.
TEST(InstructCallbacks, MiscVariablesReadBackAsTheMonthsUpdate) {
  struct Case {
    uint8_t category;
    bool read; // the variables and the deal line's other amounts are read
  } cases[] = {{CMO_CATEGORY_WL, true}, {8 /* AGENCY_CREDIT */, true}, {0 /* AGENCY */, false},
               {1 /* PRIVATE */, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.category));
    // Opened anew for each category, since reading the update changes the deal's accounts and
    // variables and would spoil the next round.
    InstructDeal d("INSTRCRED", kInstructDirs, true);
    ASSERT_NE(d.h, nullptr);
    // Puts the real writer into the slot for the update body, so cm_pars_cdu below gets its month
    // from the callback's chain and not from a file on disk.
    d.slots.table.wrmem_cdu_body = &cm_wrmem_cdu_body;
    d.deal()->deal_category = c.category;
    // Both variables exist before the update and start at 1.0, which differs from the 0.25 and 3.0
    // sent. A value still at 1.0 afterwards therefore means that the line was not read.
    const int32_t rate = cm_addnew_symvar(d.deal(), "#RATE", 1.0);
    const int32_t count = cm_addnew_symvar(d.deal(), "#COUNT", 1.0);
    INSTRUCT_TRBLKU_INFO *a = update_with_blocks("A", 0, 1);
    a->itru_next = update_with_blocks("B", 0, 1);
    auto *misc = instruct_new<INSTRUCT_MISC_INFO>();
    misc->imisc_amount1 = 1500.0;
    misc->imisc_amount2 = 20.0;
    misc->imisc_amount3 = 30.0;
    misc->imisc_amount4 = 40.0;
    // The system variable stands between the two others on purpose. Leaving it out must not shift
    // the values: #COUNT still has to receive 3.0 and not 20240301.
    const char *names[] = {"#RATE", "#_LATEST_CDU_DATE", "#COUNT"};
    const double values[] = {0.25, 20240301.0, 3.0};
    misc->imisc_n_values = 3;
    for (int i = 0; i < 3; ++i) {
      instruct_name(misc->imisc_names[i], sizeof misc->imisc_names[i], names[i]);
      misc->imisc_values[i] = values[i];
    }
    a->itru_miscp = misc;
    g_feed.updates = a;
    const std::string msg = d.error_of([&] { cm_pars_cdu(d.deal(), 20240301); });
    ASSERT_EQ(msg, "");
    const cmo_section_fields &s = d.deal()->sect;
    EXPECT_EQ(s.cmo_acct[CMO_ACCT_TOTAL], 1500.0);
    EXPECT_EQ(s.cmo_miscvar2, c.read ? 20.0 : 0.0);
    EXPECT_EQ(s.cmo_miscvar3, c.read ? 30.0 : 0.0);
    EXPECT_EQ(s.cmo_miscvar4, c.read ? 40.0 : 0.0);
    EXPECT_EQ(cm_symvar_entry(d.deal(), rate)->sv_value, c.read ? 0.25 : 1.0);
    EXPECT_EQ(cm_symvar_entry(d.deal(), count)->sv_value, c.read ? 3.0 : 1.0);
  }
}

// One collateral line a call, in the deal's agency, with the record's terms; what the writer
// cannot place in a pool record yet is refused by name, and the chain is released either way.
TEST(InstructCallbacks, PoolsOnePerCall) {
  InstructDeal d;
  ASSERT_NE(d.h, nullptr);
  // Builds a pool that the writer accepts, so that each refusal case further down differs from a
  // good record in one respect only.
  auto pool_of = [](const char *name, double wac) {
    auto *p = instruct_new<INSTRUCT_POOL_INFO>();
    instruct_name(p->ipi_name, sizeof p->ipi_name, name);
    instruct_name(p->ipi_type, sizeof p->ipi_type, "00");
    // Copies the two letters alone, without a closing zero.
    std::memcpy(p->ipi_state, "NY", 2);
    instruct_name(p->ipi_zip, sizeof p->ipi_zip, "10001");
    p->ipi_factor = 0.5;
    p->ipi_wac = wac;
    p->ipi_balance = 1000000.0;
    p->ipi_orig_term = 360;
    p->ipi_rem_term = 350;
    p->ipi_wala = 10;
    return p;
  };
  g_feed.pools = pool_of("P1", 6.5);
  g_feed.pools->ipi_next = pool_of("P2", 7.0);
  g_feed.pools->ipi_next->ipi_extra = instruct_text("CURPMT 100");
  std::vector<int> returns;
  std::vector<std::string> texts;
  ASSERT_EQ(d.error_of([&] {
    // Two pools take three calls: 0 and 0 for the lines written, then 1 when the chain is used up
    // and the state has been released. As with schedules, the old content of the string is
    // replaced.
    for (int i = 0; i < 3; ++i) {
      std::string merge = "old text";
      returns.push_back(cm_wrmem_one_pool(d.deal(), merge));
      texts.push_back(merge);
    }
  }), "");
  EXPECT_EQ(returns, (std::vector<int>{0, 0, 1}));
  // The rate 6.5 is written with four decimals and the factor 0.5 with twelve. The pair 350:10 is
  // the remaining term and the age, followed by the original term of 360. GNMA comes from the
  // deal, since the pool record here sets no agency.
  EXPECT_EQ(texts[0], "\nM         P1  GNMA 00 6.5000  0.500000000000   1000000.00 0.0000 0.0000 "
                      "350:10 350:10 360 STATE NY 10001 NO_CHECK");
  EXPECT_TRUE(has(texts[1], " 7.0000 ")) << texts[1];
  EXPECT_TRUE(has(texts[1], " NO_CHECK CURPMT 100 ")) << texts[1];
  // The pool callback's month comes from the latest update date of the deal, not from
  // clock.cdu_date as for the tranche updates. For 20240301, dividing by 100 gives 202403, and the
  // remainder by 10000 is 2403.
  EXPECT_EQ(g_feed.seen_month, (d.deal()->clock.latest_cdu_date / 100) % 10000);
  EXPECT_EQ(cm_instruct_find_state(d.deal()), nullptr);

  struct Case {
    std::function<void(INSTRUCT_POOL_INFO &)> shape;
    const char *message;
  };
  const Case cases[] = {
      {[](INSTRUCT_POOL_INFO &p) {
         p.ipi_armp = instruct_new<INSTRUCT_ARM_INFO>();
         // Fills the name to its last byte, leaving no closing zero; the writer has to notice this
         // from the field's size without reading past it.
         std::memset(p.ipi_armp->iarm_index_name, 'X', sizeof p.ipi_armp->iarm_index_name);
       },
       "INSTRUCT pool P1 ARM index sub-series name not terminated within 30 characters"},
      {[](INSTRUCT_POOL_INFO &p) {
         // The servicing record and its text are hung on the pool and so belong to the chain,
         // which the writer releases also when it refuses it.
         p.ipi_servp = instruct_new<INSTRUCT_SERV_INFO>();
         p.ipi_servp->iserv_texts[3] = instruct_text("0.25");
       },
       "INSTRUCT pools: servicing texts cm_copy_piservinfo_struct is not supported yet"},
      {[](INSTRUCT_POOL_INFO &p) { p.ipi_amount4 = 0.25; },
       "INSTRUCT pools: the pool-record field ipi_amount3/ipi_amount4 is not supported yet"},
      {[](INSTRUCT_POOL_INFO &p) { p.ipi_block2[23] = 1; },
       "INSTRUCT pools: the pool-record field ipi_block1/ipi_block2 is not supported yet"},
      {[](INSTRUCT_POOL_INFO &p) { std::memset(p.ipi_type, 'T', sizeof p.ipi_type); },
       "INSTRUCT pool P1 type of more than 20 characters"},
      {[](INSTRUCT_POOL_INFO &p) { instruct_name(p.ipi_zip, sizeof p.ipi_zip, "10001-1234"); },
       "INSTRUCT pool P1 ZIP code of more than 5 characters"},
  };
  for (const Case &c : cases) {
    g_feed.pools = pool_of("P1", 6.5);
    c.shape(*g_feed.pools);
    std::string merge;
    const std::string msg = d.error_of([&] { cm_wrmem_one_pool(d.deal(), merge); });
    EXPECT_TRUE(has(msg, c.message)) << msg;
    // A refused chain must not stay pending, or the next call would continue with it instead of
    // asking the callback.
    EXPECT_EQ(cm_instruct_find_state(d.deal()), nullptr) << c.message;
  }
}

namespace {

// Kept apart from the feed, because this callback returns its answer as a number and hands over no
// chain. These three are not reset by InstructDeal, so each case sets the answer before it makes
// its call.
double g_index_answer = 0.0;
int32_t g_index_month = 0;
std::string g_index_subname;

double index_fcn(OCMO *top, int32_t, const char *subname, int32_t yymm, int32_t, int32_t) {
  saw(top);
  g_index_month = yymm;
  // A null sub-series name is recorded as a visible word, which keeps it distinct from an empty
  // name.
  g_index_subname = subname ? subname : "(none)";
  return g_index_answer;
}

} // namespace

TEST(InstructCallbacks, IndexFunction) {
  struct Case {
    double answer;
    int32_t date;
    const char *subname;
    bool given;             // the function's value is the result
    int32_t month;
    const char *message;    // empty: no error
  };
  // An answer of 0.0 is a real value and counts as given. Only the special no-value answer passes
  // the question on, and a negative answer such as -0.5 is an error.
  const Case cases[] = {
      {4.25, 20240317, nullptr, true, 2403, ""},
      {4.25, 20240301, "IAC", true, 2403, ""},
      {0.0, 20241201, nullptr, true, 2412, ""},
      {OCMO_INSTRUCT_NO_INDEX_VALUE, 20240317, nullptr, false, 2403, ""},
      {-0.5, 20240317, nullptr, false, 2403,
       " INSTRUCT index function returns: -0.500000 for deal PLAINDEAL"},
  };
  for (const Case &c : cases) {
    InstructDeal d;
    ASSERT_NE(d.h, nullptr);
    d.deal()->instruct_fcns[CMO_INSTRUCT_INDEX_FCN] = reinterpret_cast<ocmo_callback_fcn>(&index_fcn);
    g_index_answer = c.answer;
    // Starts at a number that is none of the answers, so finding the answer in it afterwards
    // proves that the function stored it.
    double value = -1.0;
    bool given = false;
    const std::string msg =
        d.error_of([&] { given = cm_instruct_index_value(d.deal(), 1, c.subname, c.date, &value); });
    EXPECT_TRUE(has(msg, c.message)) << msg;
    if (!*c.message) {
      EXPECT_EQ(msg, "");
    }
    EXPECT_EQ(given, c.given) << c.answer;
    if (c.given) {
      EXPECT_EQ(value, c.answer);
    }
    EXPECT_EQ(g_index_month, c.month);
    EXPECT_EQ(g_index_subname, c.subname ? c.subname : "(none)");
    EXPECT_STREQ(d.h->ocmo_dealname, "PLAINDEAL");
  }
  // A new deal has only the five callbacks set by the fixture. Its construction also reset the
  // call counter, so the 0 below belongs to this deal alone.
  InstructDeal d;
  ASSERT_NE(d.h, nullptr);
  double value = 0.0;
  EXPECT_FALSE(cm_instruct_index_value(d.deal(), 1, nullptr, 20240301, &value))
      << "a deal without the function";
  EXPECT_EQ(g_feed.calls, 0);
}

// The index look-up asks the caller's function first: its value is the result, a value handed
// on goes to the deal's own data (PLAINDEAL has no index history: no value), and a negative one
// is refused.
TEST(InstructCallbacks, TheIndexLookUpAsksTheIndexFunction) {
  struct Case {
    double answer;
    double result;
    const char *message; // empty: no error
  };
  const Case cases[] = {
      {4.25, 4.25, ""},
      {0.0, 0.0, ""},
      {OCMO_INSTRUCT_NO_INDEX_VALUE, CMO_NO_INIT_INDEX_VALUE, ""},
      {-0.5, CMO_NO_INIT_INDEX_VALUE, " INSTRUCT index function returns: -0.500000 for deal PLAINDEAL"},
  };
  for (const Case &c : cases) {
    InstructDeal d;
    ASSERT_NE(d.h, nullptr);
    d.deal()->instruct_fcns[CMO_INSTRUCT_INDEX_FCN] = reinterpret_cast<ocmo_callback_fcn>(&index_fcn);
    g_index_answer = c.answer;
    double value = 0.0;
    const std::string msg = d.error_of([&] { value = cmo_hist_idx_val(d.deal(), 1, nullptr, 20240317, 0); });
    EXPECT_TRUE(has(msg, c.message)) << msg;
    // The result column counts only for the cases without an error. In the refused case the jump
    // skips the assignment, so there is no result to compare.
    if (!*c.message) {
      EXPECT_EQ(msg, "");
      EXPECT_EQ(value, c.result) << c.answer;
    }
    EXPECT_EQ(g_index_month, 2403);
  }
}

// A chain still pending when its deal is freed goes with the deal.
TEST(InstructCallbacks, TheTeardownReleasesAPendingChain) {
  InstructDeal d;
  ASSERT_NE(d.h, nullptr);
  // Taken before the free, because the handle is null afterwards and deal() would read through it.
  // The test itself uses the pointer only to ask for the state.
  const cmo *deal = d.deal();
  cm_instruct_state &state = cm_instruct_state_of(d.deal());
  // Sets up by hand what a schedule writer leaves between two calls: a kind and a chain still
  // waiting to be written.
  state.instruct_kind = INSTRUCT_SCHEDULES;
  state.instruct_pending = instruct_schedule("S1", 2);
  // The fixture's destructor normally does this, but it skips its deal part once the handle is
  // null, so the test clears the table before it frees the deal.
  std::memset(d.deal()->instruct_fcns, 0, sizeof d.deal()->instruct_fcns);
  ocmo_free(&d.h);
  EXPECT_EQ(cm_instruct_find_state(deal), nullptr);
}

// The update text of the tranche updates, read back as the month's update file of INSTRCRED: the
// tranche rows (interest under Int$Paid, principal under Princ$Paid), the collateral row, the
// block factors (a skipped block update leaves its block alone), the credit enhancement's
// balances.
TEST(InstructCallbacks, TrancheUpdatesReadBackAsTheMonthsUpdate) {
  InstructDeal d("INSTRCRED", kInstructDirs, true);
  ASSERT_NE(d.h, nullptr);
  d.slots.table.wrmem_cdu_body = &cm_wrmem_cdu_body;
  INSTRUCT_TRBLKU_INFO *a = update_with_blocks("A", 0, 1);
  // Interest, principal and balance come back as items 1, 0 and 6 of the distribution. The numbers
  // fit together: 4750000 left and 250000 paid make 5000000, of which the block factor 0.95 is
  // again 4750000.
  a->itru_int_paid = 20833.33;
  a->itru_prin_paid = 250000.0;
  a->itru_bal_ntl = 4750000.0;
  a->itru_blkup->iblku_amt = 0.95;
  a->itru_blkup->iblku_prev_amt = 1.0;
  INSTRUCT_TRBLKU_INFO *b = update_with_blocks("B", 0, 1);
  b->itru_int_paid = 13125.0;
  // A factor of 0.5 is sent together with the skip mark. If the mark were ignored, block 2 would
  // end at 0.5 instead of the 1.0 checked below.
  b->itru_blkup->iblku_amt = 0.5;
  b->itru_blkup->iblku_skip = 1;
  // The credit RF is sent with kind 5 and the collateral with kind 4, both without blocks, as the
  // kind checks of the writer demand.
  INSTRUCT_TRBLKU_INFO *rf = update_with_blocks("RF", 5, 0);
  rf->itru_start_bal = 80000.0;
  rf->itru_payout_accum = 20000.0;
  INSTRUCT_TRBLKU_INFO *collat = update_with_blocks("COLLAT", 4, 0);
  collat->itru_int_paid = 43333.33;
  collat->itru_prin_paid = 262500.0;
  collat->itru_orig_bal = 8000000.0;
  collat->itru_prev_bal = 8000000.0;
  // The current balance is the previous one less the principal paid: 8000000 - 262500 = 7737500.
  collat->itru_cur_bal = 7737500.0;
  a->itru_next = b;
  b->itru_next = rf;
  rf->itru_next = collat;
  g_feed.updates = a;
  const std::string msg = d.error_of([&] { cm_pars_cdu(d.deal(), 20240301); });
  ASSERT_EQ(msg, "");
  // Row 4 is the collateral tranche, which exists because the deal was opened with the collateral
  // tranche switched on. RF has no row, since its amounts go to the credit record checked at the
  // end.
  struct Row {
    int32_t trno;
    std::vector<double> dist; // distribution items 0 (principal) to 6
  } rows[] = {
      {1, {250000.0, 20833.33, 0, 0, 0, 0, 4750000.0}},
      {2, {0, 13125.0, 0, 0, 0, 0, 0}},
      {4, {262500.0, 43333.33, 0, 0, 8000000.0, 8000000.0, 7737500.0}},
  };
  for (const Row &r : rows) {
    const trp t = cmo_trancheno_p(d.deal(), r.trno);
    ASSERT_NE(t, nullptr);
    for (size_t k = 0; k < r.dist.size(); ++k)
      EXPECT_NEAR(t->t_dist[k], r.dist[k], 1e-9) << r.trno << " item " << k;
  }
  EXPECT_DOUBLE_EQ(cmo_blockno_p(d.deal(), 1)->blk_factor, 0.95);
  EXPECT_EQ(cmo_blockno_p(d.deal(), 2)->blk_factor, 1.0); // its update was skipped
  ASSERT_EQ(d.deal()->items.n_credits, 1);
  EXPECT_EQ(d.deal()->items.credits[0]->cr_cdu_starting_balance, 80000.0);
  EXPECT_EQ(d.deal()->items.credits[0]->cr_total_payout_accum, 20000.0);
}

// A host fills INSTRUCT_ARM_INFO by the layout of the pool's ARM record, so its field positions
// are frozen here on the 64-bit platform: the chain word, the start and the index, the 30-byte
// name padded to a word, ten 32-bit words, thirteen doubles, three integers (padded), three
// doubles and the block pointer.
TEST(InstructRecords, ArmRecordKeepsTheArmRecordLayout) {
  // The offsets follow from the sizes: the name starts at 16 and its 30 bytes end at 46, padded to
  // 48; ten words of 4 bytes reach 88; four and nine doubles reach 120 and 192; three integers end
  // at 204, padded to 208; three doubles reach 232, and the pointer closes the record at 240. A
  // field inserted or resized moves what comes after it and fails here.
  struct Case {
    size_t offset, expected;
    const char *field;
  } cases[] = {
      {offsetof(INSTRUCT_ARM_INFO, iarm_next), 0, "the chain word"},
      {offsetof(INSTRUCT_ARM_INFO, iarm_stage_start), 8, "stage start"},
      {offsetof(INSTRUCT_ARM_INFO, iarm_index), 12, "index number"},
      {offsetof(INSTRUCT_ARM_INFO, iarm_index_name), 16, "sub-series name"},
      {offsetof(INSTRUCT_ARM_INFO, iarm_ntill_intreset), 48, "first of the ten words"},
      {offsetof(INSTRUCT_ARM_INFO, iarm_negam_limit_action), 84, "last of the ten words"},
      {offsetof(INSTRUCT_ARM_INFO, iarm_index_mult), 88, "first of the four doubles"},
      {offsetof(INSTRUCT_ARM_INFO, iarm_life_floor), 120, "first of the nine doubles"},
      {offsetof(INSTRUCT_ARM_INFO, iarm_pmt_floor), 184, "last of the nine doubles"},
      {offsetof(INSTRUCT_ARM_INFO, iarm_convertible), 192, "first of the three integers"},
      {offsetof(INSTRUCT_ARM_INFO, iarm_subpool_frac), 208, "first of the last three doubles"},
      {offsetof(INSTRUCT_ARM_INFO, iarm_indexval), 232, "the block pointer"},
      {sizeof(INSTRUCT_ARM_INFO), 240, "the whole record"},
      {sizeof(INSTRUCT_ARM_INDEXVAL), 16, "the block"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.offset, c.expected) << c.field;
}
