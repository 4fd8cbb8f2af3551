// TRANCHE records through the dispatcher: new tranches, REPLACE, the residual "R", the old form
// with its name on the next record, the reset values, the keywords by error-check level, the
// type against the tranche-type table, and the faults of each step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/errors/errdie.h"
#include "deal/threads/thread_access.h"
#include "parser/lexer/keywords.h"
#include "parser/tranches/tranche_decl_fixture.h"
#include "parser/tranches/tranche_declarations.h"
#include "parser/tranches/tranche_types.h"
#include "deal/runstate/two_currencies.h"
#include "support/taking_trap.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The first block of a deal: it must give its delay; the later blocks copy it.
const std::string kFirst = "TRANCHE \"A1\" SEN\nBLOCK 1000 AT 5 DELAY 24 NEXT 20240125\n";

// Four records leave two counted tranches and three blocks: A1 brings block 1, A2 block 2, the
// REPLACE reuses block 1, and the residual brings block 3. The residual is in the deal's list but
// has number 0, so it does not raise cmo_ntranches.
TEST(TrancheRecords, NewReplaceAndResidual) {
  DeclDeal d;
  // The order of the records matters. A2 gives no DELAY and is read before the REPLACE, so it
  // copies 24 from block 1 as first declared; read after it, block 1 would already hold the
  // replacing DELAY 0.
  ASSERT_EQ(d.dispatch(kFirst + "TRANCHE \"A2\" JUN\nBLOCK 500 AT 6\n"
                                "TRANCHE REPLACE \"A1\" SEN\nBLOCK 2000 AT 4 DELAY 0\n"
                                "TRANCHE \"R\" RES\nBLOCK 0 AT 0\n"),
            0)
      << d.msg();
  const cmo_items &it = d.deal.items;
  EXPECT_EQ(it.cmo_ntranches, 2) << "REPLACE and the residual make no tranche";
  EXPECT_EQ(it.cmo_nblocks, 3);
  // The residual heads the list although its record comes last, so code that walks from
  // cmo_trp_list meets number 0 first and then the tranches in number order.
  trp r = it.cmo_trp_list;
  ASSERT_TRUE(r);
  EXPECT_EQ(r->t_trno, 0);
  EXPECT_STREQ(r->t_name.text, "R");
  EXPECT_EQ(d.deal.blocks.cmo_residual_declared, 1);
  EXPECT_EQ(d.deal.blocks.cmo_tranche_seen, 1);
  trp a1 = d.tr("A1"), a2 = d.tr("A2");
  ASSERT_TRUE(a1 && a2);
  EXPECT_EQ(a1->t_trno, 1);
  EXPECT_EQ(a2->t_trno, 2);
  EXPECT_EQ(r->t_next, a1);
  EXPECT_EQ(a1->t_next, a2);
  // The display order holds tranche numbers in the order of declaration, so the residual's 0 comes
  // last here while it is first in the list.
  EXPECT_THAT(d.display_order(), ElementsAre(1, 2, 0)) << "a REPLACE adds no second entry";
  // The REPLACE rewrote block 1 in place; block 2 kept the delay and pay date it copied.
  blkp b1 = d.nth(1), b2 = d.nth(2);
  EXPECT_DOUBLE_EQ(b1->blk_origbal, 2000);
  EXPECT_DOUBLE_EQ(b1->blk_curbal, 2000);
  EXPECT_DOUBLE_EQ(b1->blk_origcpn, 4);
  EXPECT_EQ(b1->blk_delay, 0);
  EXPECT_EQ(b2->blk_delay, 24);
  EXPECT_EQ(b2->blk_base_stage.stage_nextpay, 20240125);
  EXPECT_EQ(b2->blk_trp, a2);
  EXPECT_EQ(b2->blk_tr_pos, 1);
  // The replacing BLOCK line gives no NEXT, and the deal's first pay date is still the one from
  // the first declaration.
  EXPECT_EQ(d.deal.blocks.cmo_first_block_paydate, 20240125);
  // The REPLACE must reuse the tranche's link as well as its block; a second link to block 1 would
  // count the block twice for A1.
  ASSERT_EQ(a1->t_nblocks, 1);
  EXPECT_EQ(a1->t_blocks->blk_no, 1);
}

// A plain record with no tranche keywords shows what a tranche holds before any keyword sets it.
// Later code tells "not given" from a real value by these numbers, so a changed reset value has to
// be changed wherever it is tested for.
TEST(TrancheRecords, ResetValues) {
  DeclDeal d;
  d.deal.blocks.cmo_default_delay = 14;
  ASSERT_EQ(d.dispatch(kFirst), 0) << d.msg();
  trp t = d.tr("A1");
  ASSERT_TRUE(t);
  // The BLOCK line's DELAY 24 stays with the block; the tranche's own delay comes from the deal's
  // default, which has to be set before the record is read.
  EXPECT_EQ(t->t_delay, 14) << "the deal's default delay";
  EXPECT_EQ(t->t_declared, 1);
  // The unset index is -1 because 0 is a real index: LIBOR_1MO has position 0.
  EXPECT_EQ(t->t_dm_index, -1);
  EXPECT_DOUBLE_EQ(t->t_alt_factor, 1.0);
  EXPECT_DOUBLE_EQ(t->t_stat_a, -1.0);
  EXPECT_DOUBLE_EQ(t->t_stat_b, 9999999.0);
  EXPECT_EQ(t->t_collar_speed_type, 13);
  for (double c : t->t_collars) EXPECT_DOUBLE_EQ(c, 8888888.0);
  for (double v : t->t_reported) EXPECT_DOUBLE_EQ(v, 8888888.0);
  EXPECT_DOUBLE_EQ(t->t_pmt_date, 0.0);
}

// The old form: a tranche number (dropped), the name on the next record, then a date and a
// number (dropped), the delay and the block% list up to 99.
TEST(TrancheRecords, OldFormWithBlockPercentList) {
  // The list links to blocks by number and makes none, so two tranches with a block each come
  // first. In "1 60 50" the numbers are block 1, 60 percent of principal and 50 percent of
  // interest, stored as 0.6 and 0.5; "2 40 50" gives the rest of both blocks' pattern as 0.4 and
  // 0.5.
  DeclDeal d;
  ASSERT_EQ(d.dispatch(kFirst + "TRANCHE \"A2\" SEN\nBLOCK 1000 AT 5\n"
                                "TRANCHE 3\nB\n20240101\n100\n12\n1 60 50\n2 40 50\n99\n"),
            0)
      << d.msg();
  trp b = d.tr("B");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->t_trno, 3);
  EXPECT_EQ(b->t_delay, 12);
  const auto links = DeclDeal::links_of(b);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].blk_no, 1);
  EXPECT_DOUBLE_EQ(links[0].prin, 0.6);
  EXPECT_DOUBLE_EQ(links[0].interest, 0.5);
  EXPECT_EQ(links[1].blk_no, 2);
  EXPECT_DOUBLE_EQ(links[1].prin, 0.4);
  EXPECT_DOUBLE_EQ(links[1].interest, 0.5);
  EXPECT_EQ(d.deal.items.cmo_nblocks, 2) << "the list makes no block";
  EXPECT_THAT(d.display_order(), ElementsAre(1, 2, 3));
}

// An old-form record named R becomes the residual: the tranche it made is given back.
TEST(TrancheRecords, OldFormResidual) {
  // The name R is known only on the second record, after a tranche has been made for the first.
  // The count must therefore fall back to 1, and the type and declared mark read so far must end
  // up on the residual.
  DeclDeal d;
  ASSERT_EQ(d.dispatch(kFirst + "TRANCHE 2 RES\nR\n20240101\n100\n0\n1 0 0\n99\n"), 0) << d.msg();
  EXPECT_EQ(d.deal.items.cmo_ntranches, 1);
  trp r = d.deal.items.cmo_trp_list;
  EXPECT_STREQ(r->t_name.text, "R");
  EXPECT_STREQ(r->t_type, "RES");
  EXPECT_EQ(r->t_declared, 1);
  EXPECT_EQ(d.deal.blocks.cmo_residual_declared, 1);
  // The list is exactly the residual and then A1; a third entry would be the tranche that was
  // given back.
  EXPECT_EQ(r->t_next, d.tr("A1"));
  EXPECT_EQ(r->t_next->t_next, nullptr);
  // The line "1 0 0" gives block 1 with zero shares. It still counts as a link, which keeps the
  // residual from failing as a tranche with no block list.
  EXPECT_EQ(r->t_nblocks, 1);
}

// Each text is built to reach one fault and no earlier one. Cases that start with kFirst need a
// tranche to collide with or use, or a first block whose delay can be copied; the others give
// DELAY themselves unless its absence is the fault.
TEST(TrancheRecords, Faults) {
  struct Case {
    std::string text;
    const char *message;
    const char *why;
  } cases[] = {
      {kFirst + "TRANCHE \"A1\"\nBLOCK 5 AT 5\n", "Tranche declared twice: A1", "same name"},
      {"TRANCHE REPLACE \"B\"\nBLOCK 5 AT 5 DELAY 0\n", "Can't REPLACE unknown tranche: B",
       "unknown"},
      {"TRANCHE REPLACE 3\nB\n", "Can't REPLACE a tranche declared without a quoted name",
       "REPLACE of the old form"},
      {"TRANCHE \"A1\"\nBLOCK 1000 AT 5\n", "First block needs explicit DELAY", "no DELAY"},
      {"TRANCHE \"Z\" CAB_Z\nBLOCK 1000 AT 5 DELAY 0\n",
       "CAB bonds must have CAB_BASIS after tranche type", "CAB without basis"},
      {kFirst + "TRANCHE REPLACE \"A1\"\nBLOCK 1 AT 1 DELAY 0\nBLOCK 2 AT 2\n",
       "Can't REPLACE more blocks than in original tranche: A1", "one block too many"},
      {"TRANCHE \"A1\"\nBLOCK 1 AT 5 DELAY 0\nBLOCK 2 AT 5\nTRANCHE REPLACE \"A1\"\n"
       "BLOCK 1 AT 1 DELAY 0\n",
       "Didn't REPLACE enough blocks of tranche A1", "one block too few"},
      {kFirst + "TRANCHE REPLACE \"A1\"\n", "Didn't REPLACE enough blocks of tranche A1",
       "no block at the end of the file"},
      {"TRANCHE \"A1\"\n", "No block dependencies for tranche", "no block at all"},
      {"TRANCHE \"A1\"\nBLOCK 1000 DELAY 0\n",
       "Block must FLOAT for calculated initial coupon. Otherwise specify AT explicit rate.",
       "no AT and no FLOAT"},
      {kFirst + "TRANCHE \"IO\"\nBLOCK USE IO OF \"A1\" DELAY 0\n",
       "Block keyword not allowed in a USE block", "keyword after USE"},
      {"TRANCHE 1\nA1\n20240101\n100\n0\n99\n", "Tranche has no block list A1", "empty list"},
      {"TRANCHE 1\nA1\n20240101\n100\n0\n1 100 100\n", "EOF in block% list", "list not ended"},
      {"TRANCHE \"A1\"\nBLOCK PCT 50 AT 5 DELAY 0\n",
       "Block PCT must be used with NOTIONAL WITH", "PCT of a block that is no notional"},
      {"TRANCHE \"A1\" BLOCK_BALANCE 5\nBLOCK 1 AT 5 DELAY 0\n",
       "Can't REPLACE tranche BLOCK_xxx if multiple blocks: A1", "a new tranche has no block"},
      {"TRANCHE \"A1\"\nBLOCK 1000 AT PASS_THRU DELAY 0\n", "can't find GROUP# 0",
       "no group to take a rate from"},
  };
  // Every case gets a new deal, since a fault leaves the record half read and its tranches and
  // blocks would disturb the next case. With no trap set, the error leaves the dispatcher and
  // shows as a nonzero result.
  for (const Case &c : cases) {
    DeclDeal d;
    EXPECT_NE(d.dispatch(c.text), 0) << c.why;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.why;
  }
}

// INDEX_DEPS lists the indexes a tranche depends on (each once, up to a "!" or a word that is no
// index); CURRENCY names the tranche's currency. Index numbers are the built-in list's positions.
TEST(TrancheRecords, IndexDependenciesAndCurrency) {
  // In the first case the second LIBOR_1MO is dropped, giving 0 and 1 in the order first named. In
  // the second, "!" ends the index list but not the record, so CURRENCY after it is still read as
  // a keyword.
  struct Case {
    const char *keywords;
    std::vector<int32_t> deps;
    bool euro;
  } cases[] = {
      {"INDEX_DEPS ONLY LIBOR_1MO LIBOR_3MO LIBOR_1MO", {0, 1}, false},
      {"INDEX_DEPS CMT_1YR ! CURRENCY EUR", {5}, true},
      {"CURRENCY EUR INDEX_DEPS LIBOR_3MO", {1}, true},
  };
  for (const Case &c : cases) {
    TwoCurrencies<DeclDeal> d;
    const std::string text = std::string("TRANCHE \"A1\" ") + c.keywords + "\nBLOCK 1000 AT 5 DELAY 0\n";
    ASSERT_EQ(d.dispatch(text), 0) << c.keywords << ": " << d.msg();
    const trp t = d.tr("A1");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::vector<int32_t>(t->t_idx_deps, t->t_idx_deps + t->t_nidx_deps), c.deps)
        << c.keywords;
    // A tranche without CURRENCY keeps a null pointer instead of pointing at some default
    // currency, so readers of t_currency must allow for null.
    EXPECT_EQ(t->t_currency, c.euro ? d.eur : nullptr) << c.keywords;
  }
}

// With the caller's INSTRUCT tranche callback, the placeholder tranche "INSTRUCT" asks the
// tranche writer for its records (a table without one is refused by name); any other tranche
// record is the deal file's own.
int no_callback(void *, void *) { return 0; }

TEST(TrancheRecords, InstructTranchesAreRefused) {
  DeclDeal d;
  d.deal.instruct_fcns[CMO_INSTRUCT_TRBLK_FCN] = reinterpret_cast<ocmo_callback_fcn>(&no_callback);
  EXPECT_NE(d.dispatch("TRANCHE \"INSTRUCT\"\n"), 0);
  EXPECT_THAT(d.msg(), HasSubstr("cm_wrmem_tranches is not supported yet"));
  // The refusal comes before a tranche is counted, so the placeholder leaves no number used up.
  EXPECT_EQ(d.deal.items.cmo_ntranches, 0);
}

// The same callback is set as in the refusal test, so the tranche name alone makes the difference:
// "A1" is read from the file in the usual way.
TEST(TrancheRecords, OnlyThePlaceholderAsksTheInstructWriter) {
  DeclDeal d;
  d.deal.instruct_fcns[CMO_INSTRUCT_TRBLK_FCN] = reinterpret_cast<ocmo_callback_fcn>(&no_callback);
  ASSERT_EQ(d.dispatch(kFirst), 0) << d.msg();
  EXPECT_EQ(d.deal.items.cmo_ntranches, 1);
}

// Keywords before and after the type, matched by prefix below SERIOUS and as whole words from
// SERIOUS on; MODELING is never a prefix; after "!" unknown words pass below SERIOUS.
TEST(TrancheRecords, KeywordsByLevel) {
  // Levels 0 and 1 lie on either side of SERIOUS, which is why the same record appears with both.
  // For example "PSEUDOX SEN" at level 0 is the keyword PSEUDO followed by the type SEN, and at
  // level 1 it is an error.
  struct Case {
    int32_t level;
    const char *record;
    const char *type; // NULL: the record fails with "Not a valid keyword"
    int8_t kind;
    // The expected codes are 0 for a plain tranche, 1 for a fee type, 2 for MODELING, 3 for an
    // exchange tranche with MODELING and 4 for a pseudo tranche.
    int8_t modeling;
    const char *why;
  } cases[] = {
      {0, "PSEUDOX SEN", "SEN", CMO_TK_PSEUDO, 4, "prefix of PSEUDO"},
      {1, "PSEUDOX SEN", nullptr, 0, 0, "a prefix is an error from SERIOUS on"},
      {0, "MODELINGX", "MODELINGX", CMO_TK_ORDINARY, 0, "MODELINGX is the type"},
      {0, "MODELING", "MODELING", CMO_TK_ORDINARY, 2, "the type of MODELING"},
      {0, "PSEUDO", "PSEUDO", CMO_TK_PSEUDO, 4, "the type of PSEUDO"},
      {0, "", "", CMO_TK_ORDINARY, 0, "no type"},
      {0, "SEN ! FOO NO_CLAMP", "SEN", CMO_TK_ORDINARY, 0, "unknown word after !"},
      {1, "SEN ! FOO NO_CLAMP", nullptr, 0, 0, "unknown word after ! from SERIOUS on"},
      {1, "SEN FOO", nullptr, 0, 0, "a word after the type"},
      {1, "SEN !! FOO BAR", "SEN", CMO_TK_ORDINARY, 0, "!! ends the record"},
      {1, "SR_FEE", "SR_FEE", CMO_TK_ORDINARY, 1, "fees are not modelled"},
      {1, "EXCHANGE SEN MODELING", "SEN", CMO_TK_EXCHANGE, 3, "exchange with MODELING"},
  };
  for (const Case &c : cases) {
    DeclDeal d(c.level);
    const std::string text = std::string("TRANCHE \"A1\" ") + c.record +
                             "\nBLOCK 1000 AT 5 DELAY 0\n";
    const int jump = d.dispatch(text);
    // For a refused record the kind and modeling columns hold fillers and are not compared.
    if (!c.type) {
      EXPECT_NE(jump, 0) << c.why;
      EXPECT_THAT(d.msg(), HasSubstr("Not a valid keyword")) << c.why;
      continue;
    }
    ASSERT_EQ(jump, 0) << c.why << ": " << d.msg();
    trp t = d.tr("A1");
    ASSERT_TRUE(t) << c.why;
    EXPECT_STREQ(t->t_type, c.type) << c.why;
    EXPECT_EQ(t->t_kind, c.kind) << c.why;
    EXPECT_EQ(t->t_modeling, c.modeling) << c.why;
  }
}

// Level 1 requires whole keywords, so each one here is matched in full. They stand on both sides
// of the type SEN to show that either place is accepted. The second tranche's block needs no DELAY
// because it copies block 1's.
TEST(TrancheRecords, KeywordValues) {
  DeclDeal d(1);
  ASSERT_EQ(d.dispatch("TRANCHE \"A1\" NO_WRITEDOWN AGENT \"BANK\" SEN BALANCE 5 "
                       "PAYDOWN_TOLERANCE 2 NO_CLAMP NO_CUSIP_OK NO_INT_REWRITE PASS_THRU "
                       "COMPONENT SUGGESTED_DISC_MARGIN_INDEX LIBOR_1MO\n"
                       "BLOCK 1000 AT 5 DELAY 0\n"
                       "TRANCHE \"Z\" CAB_Z CAB_BASIS 1000\nBLOCK 10 AT 0\n"),
            0)
      << d.msg();
  trp t = d.tr("A1");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->t_no_writedown, 2);
  // The keyword leaves two traces: the value 2 on the tranche and bit 1 in the deal's flags, which
  // is tested with a mask because other bits may share the field.
  EXPECT_EQ(d.deal.blocks.cmo_no_writedown & 1, 1);
  EXPECT_STREQ(t->t_agent, "BANK");
  EXPECT_DOUBLE_EQ(t->t_balance_keyword, 5);
  EXPECT_DOUBLE_EQ(t->t_paydown_tolerance, 2);
  EXPECT_EQ(t->t_no_clamp, 1);
  EXPECT_EQ(t->t_no_cusip_ok, 1);
  EXPECT_EQ(t->t_no_int_rewrite, 1);
  EXPECT_EQ(t->t_pass_thru, 1);
  EXPECT_EQ(d.deal.blocks.cmo_has_pass_thru, 1);
  EXPECT_EQ(d.deal.hdr.pass_thru_tranche, 1) << "the tranche reader tells the driver";
  EXPECT_EQ(t->t_component, 1);
  EXPECT_EQ(t->t_kind, CMO_TK_ORDINARY) << "COMPONENT of a declared tranche keeps its kind";
  EXPECT_EQ(t->t_dm_index, 0) << "LIBOR_1MO is index 0";
  trp z = d.tr("Z");
  ASSERT_TRUE(z);
  EXPECT_DOUBLE_EQ(z->t_cab_basis, 1000);
  EXPECT_EQ(z->t_py_basis_kind, 1) << "a CAB_BASIS quotes on the principal balance";
}

// PSEUDO COMPONENT makes a component pseudo tranche, which takes the markers of the block it uses.
TEST(TrancheRecords, ComponentPseudoTranche) {
  // C has no type of its own, so its senior mark can only come from A1's block, which FIX_SEN
  // marked. The markers depend on the whole-loan category, which must be set before the records
  // are read.
  DeclDeal d;
  d.deal.deal_category = CMO_CATEGORY_WL;
  ASSERT_EQ(d.dispatch("TRANCHE \"A1\" FIX_SEN\nBLOCK 1000 AT 5 DELAY 0\n"
                       "TRANCHE \"C\" PSEUDO COMPONENT\nBLOCK USE ALL OF \"A1\"\n"),
            0)
      << d.msg();
  trp c = d.tr("C");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->t_kind, 2);
  EXPECT_EQ(c->t_wl_senior, 1) << "from the used block";
  // The USE line makes no block, so A1's block is counted as senior once and not again for C.
  EXPECT_EQ(d.deal.blocks.cmo_n_senior_blocks, 1);
}

// The type is checked part by part between underscores, so SEN_XYZ is reported as XYZ, while Q has
// one part and is reported whole. The same SEN_XYZ passes at level 11, just below the level where
// the table is consulted.
TEST(TrancheTypes, CheckedAgainstTheTableAtExtended) {
  struct Case {
    int32_t level;
    const char *type;
    const char *message; // NULL: accepted
  } cases[] = {
      {12, "SEN_PAC", nullptr},
      {12, "FIX_Z", nullptr},
      {12, "SEN_XYZ", "tranche A1 has bad tranche type XYZ"},
      {12, "Q", "tranche A1 has bad tranche type Q"},
      {11, "SEN_XYZ", nullptr},
  };
  for (const Case &c : cases) {
    DeclDeal d(c.level);
    const int jump =
        d.dispatch(std::string("TRANCHE \"A1\" ") + c.type + "\nBLOCK 1000 AT 5 DELAY 0\n");
    if (!c.message) {
      EXPECT_EQ(jump, 0) << c.type << " at " << c.level << ": " << d.msg();
      continue;
    }
    EXPECT_NE(jump, 0) << c.type;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.type;
  }
}

// The table's loader leaves its message in the error record; the check raises it.
TEST(TrancheTypes, BadTables) {
  // Each directory holds a different defect of the table: no file, no name field, no record
  // length, or too many types. The messages are matched in part because the full text goes on with
  // the file's path.
  struct Case {
    std::string dir;
    const char *message;
  } cases[] = {
      {kTrancheDataDir + "missing/", "Missing or bad file: "},
      {kTrancheDataDir + "nofield/", "Missing field TYPENAME in file: "},
      {kTrancheDataDir + "noreclen/", "Missing =MIN_RECORD_LENGTH in file: "},
      {kTrancheDataDir + "overflow/", "max_n_valid_tranche_types reached!"},
  };
  for (const Case &c : cases) {
    {
      // Calling the loader directly shows its contract: it returns 1 and leaves the message
      // without raising it, so the caller has to act on the result.
      DeclDeal d(12, c.dir);
      EXPECT_EQ(cm_load_trtypes_idl(nullptr, &d.deal), 1) << c.dir;
      EXPECT_THAT(std::string(cm_thread_get_cmoerrp(&d.deal)->msgbuf), HasSubstr(c.message));
      // The flag must stay 0 after a failure, since a set flag makes later calls return success
      // without reading the table.
      EXPECT_EQ(d.env.trtypes_loaded, 0);
    }
    // A second deal repeats the failure through a TRANCHE record, where the check turns the
    // loader's message into an error that ends the dispatch.
    DeclDeal d(12, c.dir);
    EXPECT_NE(d.dispatch("TRANCHE \"A1\" SEN\nBLOCK 1000 AT 5 DELAY 0\n"), 0) << c.dir;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.dir;
  }
}

TEST(TrancheTypes, LoadedOnce) {
  DeclDeal d(12);
  ASSERT_EQ(cm_load_trtypes_idl(nullptr, &d.deal), 0);
  // The count and the first name mirror the table in the test data directory, so a row added or
  // moved there changes these two values.
  EXPECT_EQ(d.env.valid_tranche_types.size(), 15u);
  EXPECT_EQ(d.env.valid_tranche_types.front(), "SEN");
  // Loading from this directory fails with 1 in an unloaded deal, so a result of 0 can only come
  // from the table already held.
  d.deal.conv.idl_dir = kTrancheDataDir + "missing/";
  EXPECT_EQ(cm_load_trtypes_idl(nullptr, &d.deal), 0) << "a loaded table is not read again";
}

// The markers of a type string, whole-loan deals and others; read on a tranche of the model.
TEST(TrancheTypes, TypeMarkers) {
  // NIM counts where an underscore follows it, even inside FIXNIM_SEN, while SEN is still found in
  // FIXNIMSEN, which has no underscore at all. OC is not found inside MOC. XRS_PO and XRS_IO give
  // -1 and -2. An unknown form such as FIX_XYZ is refused in a whole-loan deal.
  struct Case {
    const char *type;
    bool whole_loan;
    uint8_t marks;    // t_type_marks
    uint16_t cs;      // t_cs_flags
    uint8_t senior, subord, nonpart;
    int8_t xrs;
    int8_t modeling;
    const char *message; // NULL: accepted
  } cases[] = {
      {"OC", false, 1, 0, 0, 0, 0, 0, 0, nullptr},
      {"MOC", false, 0, 0, 0, 0, 0, 0, 0, nullptr},
      {"SUB_PEN", false, 2, 0, 0, 0, 0, 0, 0, nullptr},
      {"SR_FEE", false, 0, 0, 0, 0, 0, 0, 1, nullptr},
      {"FIX_SEN", true, 0, 0, 1, 0, 0, 0, 0, nullptr},
      {"FIX_MEZ_STP", true, 0, 0, 0, 1, 0, 0, 0, nullptr},
      {"NIM_FIX_RES", true, 4, 3, 0, 0, 1, 0, 0, nullptr},
      {"FIX_NIM_SEN", true, 4, 3, 1, 0, 0, 0, 0, nullptr},
      {"FIXNIM_SEN", true, 4, 3, 1, 0, 0, 0, 0, nullptr},
      {"FIXNIMSEN", true, 0, 0, 1, 0, 0, 0, 0, nullptr},
      {"XRS_PO_SEN", true, 0, 0, 1, 0, 0, -1, 0, nullptr},
      {"XRS_IO_SEN", true, 0, 0, 1, 0, 0, -2, 0, nullptr},
      {"MODELING_SEN", true, 0, 0, 1, 0, 0, 0, 2, nullptr},
      {"FIX_XYZ", true, 0, 0, 0, 0, 0, 0, 0,
       "Invalid whole loan tranche type. Good examples are: eg: \"FIX_SEN\" \"FIX_MEZ_STP\" "
       "\"FLT_JUN\" \"FIX_RES\" \"NPR_NPR\""},
  };
  for (const Case &c : cases) {
    DeclDeal d;
    if (c.whole_loan) d.deal.deal_category = CMO_CATEGORY_WL;
    trp t = d.add_tranche(1, "A1", 0);
    // The type text is allocated here, so the test has to release it itself at the end of the
    // loop.
    t->t_type = cmo_copy_text(&d.deal, c.type);
    const int jump = d.land([&] { cm_apply_tranche_type(&d.deal, t, false); });
    if (c.message) {
      EXPECT_NE(jump, 0) << c.type;
      EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.type;
    } else {
      EXPECT_EQ(jump, 0) << c.type << ": " << d.msg();
      EXPECT_EQ(t->t_type_marks, c.marks) << c.type;
      EXPECT_EQ(t->t_cs_flags, c.cs) << c.type;
      EXPECT_EQ(t->t_wl_senior, c.senior) << c.type;
      EXPECT_EQ(t->t_wl_subord, c.subord) << c.type;
      EXPECT_EQ(t->t_wl_nonpart, c.nonpart) << c.type;
      EXPECT_EQ(t->t_xrs_strip, c.xrs) << c.type;
      EXPECT_EQ(t->t_modeling, c.modeling) << c.type;
    }
    cmo_release(&d.deal, t->t_type);
    // The fixture's destructor frees every tranche still in this list. This one belongs to the
    // test model and not to a record, so the list is emptied first to keep it from being freed
    // there.
    d.deal.items.cmo_trp_list = nullptr;
  }
}

// kFirst and 31 more make 32 tranches, which end in a capacity of 60. The loop over the entries
// checks that those written before the array grew are carried over: position 0 holds tranche 1 and
// position 31 holds tranche 32.
TEST(TrancheRecords, DisplayOrderGrowsPastItsStep) {
  DeclDeal d;
  std::string text = kFirst;
  for (int i = 2; i <= 32; ++i)
    text += "TRANCHE \"T" + std::to_string(i) + "\"\nBLOCK 1 AT 1\n";
  ASSERT_EQ(d.dispatch(text), 0) << d.msg();
  const auto order = d.display_order();
  ASSERT_EQ(order.size(), 32u);
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(order[i], i + 1);
  EXPECT_EQ(d.deal.blocks.cmo_display_order_capacity, 60);
}

} // namespace

namespace {

// The example of the deal-language document, at error-check level 12.
TEST(TrancheRecords, DocumentExample) {
  // At level 12 the types are also checked against the table, so SEN_PAC, JUN_SUP, IO and RES must
  // all be known there.
  DeclDeal d(12);
  ASSERT_EQ(d.dispatch("TRANCHE \"A1\" SEN_PAC\n"
                       "BLOCK 6000000 AT 5.25 DELAY 24 NEXT 20240125\n"
                       "TRANCHE \"A2\" JUN_SUP NO_WRITEDOWN\n"
                       "BLOCK 3000000 AT 6\n"
                       "BLOCK 1000000 AT 6.5\n"
                       "TRANCHE \"IO\" IO\n"
                       "BLOCK USE IO OF \"A1\"\n"
                       "TRANCHE \"R\" RES\n"
                       "BLOCK 0 AT 0\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.deal.items.cmo_ntranches, 3);
  // A1 has block 1, A2 has blocks 2 and 3, the USE line of IO makes none, and the residual gets
  // block 4.
  EXPECT_EQ(d.deal.items.cmo_nblocks, 4);
  EXPECT_EQ(d.tr("A1")->t_trno, 1);
  EXPECT_EQ(d.tr("A2")->t_nblocks, 2);
  EXPECT_EQ(d.tr("A2")->t_no_writedown, 2);
  const auto io = DeclDeal::links_of(d.tr("IO"));
  ASSERT_EQ(io.size(), 1u);
  EXPECT_EQ(io[0].blk_no, 1);
  EXPECT_DOUBLE_EQ(io[0].prin, 0.0);
  EXPECT_DOUBLE_EQ(io[0].interest, 1.0);
  trp r = d.deal.items.cmo_trp_list;
  EXPECT_STREQ(r->t_name.text, "R");
  ASSERT_EQ(r->t_nblocks, 1);
  EXPECT_EQ(r->t_blocks->blk_no, 4);
  EXPECT_DOUBLE_EQ(d.nth(3)->blk_origcpn, 6.5);
  EXPECT_EQ(d.nth(3)->blk_delay, 24);
  EXPECT_THAT(d.display_order(), ElementsAre(1, 2, 3, 0));
}

} // namespace

namespace {

// When an error trap takes a fault, the record goes on or ends without touching what the check
// guarded; the deal stays whole for its teardown.
TEST(TrancheRecords, FaultsThatComeBack) {
  struct Case {
    std::string text;
    const char *message;
  } cases[] = {
      {kFirst + "TRANCHE \"A1\"\nBLOCK 5 AT 5\n", "Tranche declared twice: A1"},
      {"TRANCHE REPLACE \"B\"\nBLOCK 5 AT 5 DELAY 0\n", "Can't REPLACE unknown tranche: B"},
      {"TRANCHE REPLACE 3\nB\n", "Can't REPLACE a tranche declared without a quoted name"},
      {"TRANCHE \"A1\" BLOCK_BALANCE 5 BLOCK_COUPON 4\nBLOCK 1 AT 5 DELAY 0\n",
       "Can't REPLACE tranche BLOCK_xxx if multiple blocks: A1"},
      {kFirst + "TRANCHE REPLACE \"A1\"\nBLOCK 1 AT 1 DELAY 0\nBLOCK 2 AT 2\n",
       "Can't REPLACE more blocks than in original tranche: A1"},
      {kFirst + "TRANCHE \"U\"\nBLOCK USE ALL OF EXPENSE \"E1\"\n",
       "EXPENSE \"E1\" not defined yet"},
      {kFirst + "TRANCHE \"U\" PSEUDO COMPONENT\nBLOCK USE ALL OF ECE \"C1\"\n",
       "ECE \"C1\" not defined yet"},
      {"TRANCHE \"A1\"\nBLOCK 1000 AT 5 FLOAT PAIR \"A1\"\n", "First block needs explicit DELAY"},
      {"TRANCHE 1\nA1\n20240101\n100\n0\n1 100 100\n", "EOF in block% list"},
  };
  for (const Case &c : cases) {
    // The missing table directory adds a second fault at level 12: a type check cannot load its
    // table either, and that error also has to come back without harm.
    DeclDeal d(12, kTrancheDataDir + "missing/");
    // The trap is declared after the deal and so is destroyed before it, while the deal it refers
    // to still exists.
    TakingTrap trap(&d.deal);
    // With the trap taking the errors the dispatcher runs to its end and returns 0, the reverse of
    // the Faults test. The expected message is looked up among those taken, since going on after
    // one fault can raise others.
    EXPECT_EQ(d.dispatch(c.text), 0) << c.message;
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

} // namespace

namespace {

// The price/yield basis at the end of a TRANCHE record: FORMULA needs ORIG_PY_BAL (checked at
// EXTENDED), a positive CAB_BASIS makes it the principal balance and drops a PY_BASIS formula.
TEST(TrancheRecords, PriceYieldBasisAtTheEnd) {
  // FORMULA gives kind 5 and keeps the formula; without ORIG_PY_BAL the basis stays 0, which
  // passes at 11 and fails at 12. With CAB_BASIS 1000 the kind becomes 1 and the formula goes, but
  // the basis is still 0 because the 1000 is kept in t_cab_basis.
  struct Case {
    int32_t level;
    const char *record;
    int8_t kind;
    double basis;
    bool formula;
    const char *message; // NULL: accepted
  } cases[] = {
      {12, "ORIG_PY_BAL 100 PY_BASIS FORMULA 5", 5, 100, true, nullptr},
      {11, "PY_BASIS FORMULA 5", 5, 0, true, nullptr},
      {12, "PY_BASIS FORMULA 5", 0, 0, false,
       "For deal TESTDEAL tranche \"A1\" ORIG_PY_BAL is required when the PY_BASIS is FORMULA"},
      {11, "PY_BASIS FORMULA 5 ! CAB_Z CAB_BASIS 1000", 1, 0, false, nullptr},
      {12, "PY_BASIS PRINC_BAL CAB_Z CAB_BASIS 1000", 0, 0, false,
       "Incompatible tranche keywords: PY_BASIS and CAB_BASIS for deal TESTDEAL tranche A1"},
  };
  for (const Case &c : cases) {
    DeclDeal d(c.level);
    const int jump = d.dispatch(std::string("TRANCHE \"A1\" ") + c.record +
                                "\nBLOCK 1000 AT 5 DELAY 0\n");
    if (c.message) {
      EXPECT_NE(jump, 0) << c.record;
      EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.record;
      continue;
    }
    ASSERT_EQ(jump, 0) << c.record << ": " << d.msg();
    trp t = d.tr("A1");
    EXPECT_EQ(t->t_py_basis_kind, c.kind) << c.record;
    EXPECT_DOUBLE_EQ(t->t_py_basis, c.basis) << c.record;
    EXPECT_EQ(t->t_py_formula != nullptr, c.formula) << c.record;
  }
}

} // namespace

namespace {

// A tranche made ahead (by DEFINE TRANCHE, marked 'c', or as a symbol variable), put in the
// deal's list the way its maker leaves it.
trp made_ahead(DeclDeal &d, const char *name, uint8_t declared, int8_t kind) {
  // The residual is made first because it heads the list, which gives the walk to the last entry a
  // starting point.
  trp r = cm_make_residual_tranche(&d.deal);
  trp t = cmo_alloc_record<tranche>(&d.deal);
  if (!r || !t) {
    // ADD_FAILURE is used because the fatal ASSERT macros need a function returning void; callers
    // test the null pointer instead.
    ADD_FAILURE() << "no memory";
    return nullptr;
  }
  ItemModel::set_name(t->t_name, name);
  t->t_declared = declared;
  t->t_kind = kind;
  // Raising the count first gives the tranche the next free number, 1 in a new deal, and makes a
  // tranche declared later take 2.
  t->t_trno = static_cast<int16_t>(++d.deal.items.cmo_ntranches);
  trp last = r;
  while (last->t_next) last = last->t_next;
  // Once linked, the tranche is released by the fixture's destructor with the rest of the list.
  last->t_next = t;
  return t;
}

// A block of the tranche made ahead, linked by number as its maker links it.
blkp block_made_ahead(DeclDeal &d, trp t) {
  blkp b = cmo_append_block(&d.deal);
  // The number is read after the append has counted the block, so the first block of a deal gets
  // 1.
  b->blk_no = d.deal.items.cmo_nblocks;
  // The block shares its tranche's mark, so with 'c' it stays undeclared until a TRANCHE record
  // reaches it and sets 1.
  b->blk_declared = t->t_declared;
  b->blk_trp = t;
  trblk *link = cmo_alloc_record<trblk>(&d.deal);
  link->blk_no = b->blk_no;
  t->t_blocks = link;
  // The count has to match the one link set above, since a record completing the tranche declares
  // as many blocks as it already has.
  t->t_nblocks = 1;
  return b;
}

// Four separate deals cover completing a tranche marked 'c', naming a symbol variable again as
// PSEUDO SYMVAR, naming it as an ordinary tranche, and declaring another tranche before the one
// made ahead.
TEST(TrancheRecords, TranchesMadeAhead) {
  {
    DeclDeal d;
    trp c = made_ahead(d, "C1", 'c', CMO_TK_ORDINARY);
    ASSERT_TRUE(c);
    blkp b = block_made_ahead(d, c);
    ASSERT_EQ(d.dispatch("TRANCHE \"C1\" SEN\nBLOCK 100 AT 5 DELAY 0\n"), 0) << d.msg();
    EXPECT_EQ(d.tr("C1"), c) << "the record completes the tranche made ahead";
    EXPECT_EQ(c->t_declared, 1);
    EXPECT_EQ(d.deal.items.cmo_ntranches, 1);
    EXPECT_EQ(d.deal.items.cmo_nblocks, 1) << "its block is declared in place";
    EXPECT_EQ(b->blk_declared, 1);
    EXPECT_DOUBLE_EQ(b->blk_origbal, 100);
  }
  {
    DeclDeal d;
    trp s = made_ahead(d, "S1", 0, CMO_TK_SYMVAR);
    ASSERT_TRUE(s);
    // S1 brings no block, so A1's block is the first of the deal and must give its own DELAY.
    ASSERT_EQ(d.dispatch("TRANCHE \"S1\" PSEUDO SYMVAR\nTRANCHE \"A1\"\nBLOCK 1 AT 1 DELAY 0\n"), 0)
        << d.msg();
    EXPECT_EQ(d.tr("S1"), s);
    EXPECT_EQ(s->t_kind, CMO_TK_SYMVAR);
    EXPECT_EQ(s->t_declared, 0);
    EXPECT_EQ(s->t_nblocks, 0) << "a symbol-variable tranche reads no blocks";
    EXPECT_EQ(d.tr("A1")->t_trno, 2);
  }
  {
    DeclDeal d;
    // The mark decides the outcome: with 0 instead of 'c', an ordinary record of the same name is
    // a second declaration and not a completion.
    made_ahead(d, "S1", 0, CMO_TK_SYMVAR);
    EXPECT_NE(d.dispatch("TRANCHE \"S1\" SEN\nBLOCK 1 AT 1 DELAY 0\n"), 0);
    EXPECT_THAT(d.msg(), HasSubstr("Tranche declared twice: S1"));
  }
  {
    // The deal's first block belongs to a tranche made ahead and not declared yet.
    DeclDeal d;
    trp c = made_ahead(d, "C1", 'c', CMO_TK_ORDINARY);
    ASSERT_TRUE(c);
    block_made_ahead(d, c);
    // A1's block gives no DELAY and would copy it from block 1, but block 1 belongs to C1 and has
    // no declared values yet, so the record is refused.
    EXPECT_NE(d.dispatch("TRANCHE \"A1\"\nBLOCK 1 AT 1\n"), 0);
    EXPECT_THAT(d.msg(), HasSubstr("Tranche defined first must also be declared first"));
  }
}

} // namespace
