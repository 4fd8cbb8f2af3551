// Item names: long-name encoding, the name reader and its checks, copies, look-ups by name and
// the tranche#n block notation.
#include "parser/lexer/item_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deal/items/credit_support.h"
#include "deal/items/item_model.h"
#include "deal/items/lookups.h"

namespace {

// A 32-bit CRC takes seven digits of five bits, the last holding just the top two bits. For
// E719AB55 the lowest five bits are 10101, which is 21 and prints as L; the top two are 11, which
// prints as 3.
TEST(ItemNames, CrcTextOfLongNames) {
  // CRC-32/BZIP2 reference values: "123456789" gives FC891918 (the catalogue's check value) and
  // "ABC" gives E719AB55; five bits a digit, least significant first, digits 0-9 A-V.
  struct Case {
    const char *text, *crc_text;
  } cases[] = {{"ABC", "LQAJHJ3"}, {"123456789", "O86I8U3"}};
  for (const Case &c : cases) {
    // Seven digits and the closing zero.
    char out[8];
    cm_longname_crc_text(c.text, static_cast<int32_t>(std::strlen(c.text)), out);
    EXPECT_STREQ(out, c.crc_text) << c.text;
  }
}

TEST(ItemNames, PlainAndLongFormsWithKeepModes) {
  struct Case {
    const char *record;
    int32_t keep;
    const char *field_text; // as a string
    bool has_copy;
    const char *reason;
  } cases[] = {
      {"\"ABCDEFGHIJKLMNOPQRST\"", 1, "ABCDEFGHIJKLMNOPQRST", false, "20 characters stay plain"},
      {"\"ABCDEFGHIJKLMNOPQRSTU\"", 1, "@", true, "21 characters with keep 1: long form"},
      {"\"ABCDEFGHIJKLMNOPQRSTU\"", 2, "@", false, "keep 2: CRC only"},
  };
  for (const Case &c : cases) {
    ItemModel m(c.record);
    cmo_itemname f;
    // The limit is 20 characters. The keep argument decides what becomes of a longer name: 1
    // stores the CRC text and a copy of the full name, 2 stores the CRC text alone, and 0, tried
    // below, is an error.
    cm_pars_item_name(&m.deal, &f, 20, c.keep, "Tranche");
    EXPECT_EQ(std::string(f.text).substr(0, std::strlen(c.field_text)), c.field_text) << c.reason;
    EXPECT_EQ(f.longname != nullptr, c.has_copy) << c.reason;
    if (f.text[0] == '@') {
      char crc[8];
      cm_longname_crc_text("ABCDEFGHIJKLMNOPQRSTU", 21, crc);
      // Comparing as a string also proves that a zero follows the seventh digit. Code that
      // compares the field as plain text therefore sees @ and the CRC, and nothing of what lies
      // behind.
      EXPECT_EQ(std::string(f.text + 1), crc) << "the field compares as @ and the CRC text";
      // The second @ sits behind the closing zero at index 8, out of sight of string functions.
      EXPECT_EQ(f.text[9], '@');
      // Without a stored copy the full name cannot be recovered, so cm_longname falls back to the
      // field text.
      EXPECT_STREQ(cm_longname(&f), c.has_copy ? "ABCDEFGHIJKLMNOPQRSTU" : f.text);
    } else {
      // A plain name of 20 characters needs index 20 for its closing zero, so the text must have
      // at least 21 bytes.
      EXPECT_EQ(f.text[20], '\0');
    }
    EXPECT_TRUE(m.rest().empty()) << "the cursor is past the closing quote";
    cmo_free_embed_longname(&m.deal, &f);
  }
  ItemModel m("\"ABCDEFGHIJKLMNOPQRSTU\"");
  cmo_itemname f;
  EXPECT_NE(m.land([&] { cm_pars_item_name(&m.deal, &f, 20, 0, "Tranche"); }), 0);
  // The message shows the name cut to the 20 characters allowed; the U is gone.
  EXPECT_NE(m.msg().find("Tranche name, ABCDEFGHIJKLMNOPQRST, exceeds max length, 20"),
            std::string::npos)
      << m.msg();
}

TEST(ItemNames, LongFormNeedsRoomForANativePointer) {
  ItemModel m;
  cmo_itemname f;
  // The parts are @, seven CRC digits, the closing zero, the second @ and a pointer. With 8-byte
  // pointers that makes 18, which fits a field of 20.
  const int32_t need = 1 + 7 + 1 + 1 + static_cast<int32_t>(sizeof(char *));
  // Here 1 means that the name did not fit, and 0 below means that it was stored.
  EXPECT_EQ(cm_embed_longname_in_shortname(&m.deal, &f, need - 1, "ABC", 3, 1), 1);
  EXPECT_EQ(f.longname, nullptr) << "nothing stored when it does not fit";
  EXPECT_EQ(cm_embed_longname_in_shortname(&m.deal, &f, need, "ABC", 3, 1), 0);
  EXPECT_EQ(std::string(f.text), "@LQAJHJ3");
  EXPECT_STREQ(cm_longname(&f), "ABC");
  // Freeing drops only the copy. The CRC text survives, so the field can still be compared with
  // others.
  cmo_free_embed_longname(&m.deal, &f);
  EXPECT_EQ(f.longname, nullptr);
  EXPECT_EQ(std::string(f.text), "@LQAJHJ3") << "the field text stays";
  // Joined names: plain when they fit, else embedded only with keep set.
  EXPECT_EQ(cm_glue_itemname(&m.deal, &f, 20, 0, "COLLAT_", "GROUP"), 0);
  EXPECT_STREQ(f.text, "COLLAT_GROUP");
  // The joined name has 7 + 17 = 24 characters, over the limit of 20. With keep 0 the call reports
  // 1 and embeds nothing; with keep 1 it takes the long form.
  EXPECT_EQ(cm_glue_itemname(&m.deal, &f, 20, 0, "COLLAT_", "A_LONG_GROUP_NAME"), 1);
  EXPECT_EQ(cm_glue_itemname(&m.deal, &f, 20, 1, "COLLAT_", "A_LONG_GROUP_NAME"), 0);
  EXPECT_STREQ(cm_longname(&f), "COLLAT_A_LONG_GROUP_NAME");
  cmo_free_embed_longname(&m.deal, &f);
}

TEST(ItemNames, ReaderChecksAndTheirLevels) {
  struct Case {
    const char *record;
    // At level 0 the quoted name with a blank is read up to the blank without complaint, and at
    // level 1 it is an error. The empty name fails even at level 0, because there is nothing to go
    // on with.
    int32_t level;
    const char *message; // NULL: no error
    const char *field;
    const char *reason;
  } cases[] = {
      {"\"AB CD\"", 1, "Invalid character, ' ', in quoted name: AB", nullptr, "blank in quotes"},
      {"\"AB CD\"", 0, nullptr, "AB", "level 0 reads up to the blank"},
      {"AB\"", 1, "\" expected before name (AB\")", nullptr, "closing quote only"},
      {"\"AB", 1, "\" expected after name (AB)", nullptr, "no closing quote"},
      {"AB(1)", 0, nullptr, "AB", "\"(\" ends a name"},
      {"   \"\"", 0, "Tranche name missing", nullptr, "empty name is fatal"},
  };
  for (const Case &c : cases) {
    ItemModel m(c.record, c.level);
    cmo_itemname f;
    const int value = m.land([&] { cm_pars_item_name(&m.deal, &f, 20, 1, "Tranche"); });
    if (c.message) {
      EXPECT_NE(value, 0) << c.reason;
      EXPECT_NE(m.msg().find(c.message), std::string::npos) << c.reason << ": " << m.msg();
    } else {
      EXPECT_EQ(value, 0) << c.reason << ": " << m.msg();
      EXPECT_STREQ(f.text, c.field) << c.reason;
    }
  }
}

TEST(ItemNames, CharacterCheckForRecentDealsAndLoanIds) {
  struct Case {
    const char *record;
    bool loanid;
    int32_t settle;
    bool error;
    const char *reason;
  } cases[] = {
      {"\"A[1]\"", false, 20200101, true, "brackets are not allowed in a tranche name"},
      {"\"A[1]\" PSEUDO SYMVAR", false, 20200101, false, "but before SYMVAR they are"},
      {"\"A[1]\"", false, 19970101, false, "old deals are not checked"},
      {"A[1]", true, 20200101, false, "loan-id mode allows brackets"},
      {"\"A=B\"", false, 20200101, true, "= is never allowed"},
  };
  for (const Case &c : cases) {
    ItemModel m(c.record, 12);
    // The settlement date decides whether the deal counts as recent. At the same level 12,
    // brackets are refused for 2020 and accepted for 1997.
    m.deal.settle_date = c.settle;
    cmo_itemname f;
    const int value = m.land([&] {
      // Passing the field's own text in place of a word such as Tranche selects loan-id mode.
      cm_pars_item_name(&m.deal, &f, 20, 1, c.loanid ? f.text : "Tranche");
    });
    EXPECT_EQ(value != 0, c.error) << c.reason << ": " << m.msg();
    if (c.error) {
      EXPECT_NE(m.msg().find("incorrect character"), std::string::npos) << m.msg();
    }
  }
  // In loan-id mode a parenthesis no longer ends the name, and the exclamation mark is kept too.
  // In the ordinary mode AB(1) stops at AB.
  ItemModel m("A(1)!X");
  cmo_itemname f;
  cm_pars_item_name(&m.deal, &f, 20, 1, f.text);
  EXPECT_STREQ(f.text, "A(1)!X");
}

TEST(ItemNames, SpecialCharacterSwitch) {
  ItemModel m("\"A/B.C\"");
  // With the switch on, the slash and the point each become an underscore in the stored name.
  m.deal.items.convert_special_char = 1;
  cmo_itemname f;
  cm_pars_item_name(&m.deal, &f, 20, 1, "Tranche");
  EXPECT_STREQ(f.text, "A_B_C");
}

TEST(ItemNames, CopiesShareOrDuplicateTheLongCopy) {
  ItemModel m("\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"");
  // Reads into the deal's own tmp_trname, which holds the long copy that the two fields below
  // share or duplicate.
  cm_pars_tmp_trname(&m.deal);
  cmo_itemname shared, dup;
  // The last argument chooses: 0 copies the pointer, so the field depends on the source's copy
  // staying alive, and 1 makes a copy that the field must free.
  cm_trname_cpy(&m.deal, &shared, &m.deal.items.tmp_trname, 0);
  cm_trname_cpy(&m.deal, &dup, &m.deal.items.tmp_trname, 1);
  EXPECT_EQ(shared.longname, m.deal.items.tmp_trname.longname);
  ASSERT_NE(dup.longname, nullptr);
  EXPECT_NE(dup.longname, shared.longname);
  EXPECT_STREQ(cm_longname(&dup), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_STREQ(dup.text, m.deal.items.tmp_trname.text);
  // Only the duplicate is freed here. Freeing through the shared field as well would release text
  // that tmp_trname still points to.
  cmo_free_embed_longname(&m.deal, &dup);

  // A payment-rule argument owns the copy it read and drops it when it shares another field's.
  m.set("\"ZYXWVUTSRQPONMLKJIHGFEDCBA\"");
  cmo_pra_name pra;
  cm_pars_pra_trname(&m.deal, &pra, "Tranche");
  ASSERT_NE(pra.pra_owned_longname, nullptr);
  // The argument's own copy has to go when the name is replaced, or it would leak. The name then
  // reads the text that tmp_trname took from the first record.
  cm_pra_trname_cpy(&m.deal, &pra, &shared);
  EXPECT_EQ(pra.pra_owned_longname, nullptr);
  EXPECT_STREQ(cm_longname(&pra.pra_name), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST(ItemNames, LookupsByName) {
  ItemModel m;
  trp a = m.add_tranche(1, "A", 3);
  m.add_tranche(2, "B", 1);
  m.add_group(0);
  m.add_group(3, "A");
  m.add_group(4, "44");
  m.add_sched(7, "S7");
  // A long tranche name kept as a copy is found by its full name; CRC only is not.
  trp lng = m.add_tranche(5, "", 1);
  // The name has 23 characters, the length passed here. With keep 1 its copy makes it findable by
  // the full name.
  cm_embed_longname_in_shortname(&m.deal, &lng->t_name, 20, "LONG_NAME_OF_TWENTY_ONE", 23, 1);
  trp crc = m.add_tranche(6, "", 1);
  cm_embed_longname_in_shortname(&m.deal, &crc->t_name, 20, "CRC_ONLY_NAME_LONGER_X", 22, 2);
  m.add_tranche(8, "COLLAT_A", 1);
  EXPECT_EQ(get_tranche_trp_choice(&m.deal, "A"), a);
  EXPECT_EQ(get_tranche_trp_choice(&m.deal, "LONG_NAME_OF_TWENTY_ONE"), lng);
  EXPECT_EQ(get_tranche_trp_choice(&m.deal, "CRC_ONLY_NAME_LONGER_X"), nullptr);
  // With keep 2 only the CRC text was stored, so that text is the one name under which the tranche
  // can be found.
  EXPECT_EQ(get_tranche_trp_choice(&m.deal, crc->t_name.text), crc);

  struct Case {
    const char *name;
    // Results below zero are codes, not tranche numbers: -1001 for a blank, a star or a null name,
    // and -1002 for a name that leads nowhere. RESID is 0. COLLAT_3 goes by way of group 3, which
    // is named A, to the tranche COLLAT_A, number 8.
    int32_t expect;
    const char *reason;
  } cases[] = {
      {"   ", -1001, "blank only"},  {"*", -1001, "star"},          {"resid ", 0, "RESID"},
      {" b", 2, "upper-cased"},       {"COLLAT_3", 8, "named group"}, {"COLLAT_X", -1002, "not digits"},
      {"COLLAT_4", -1002, "group named by digits"}, {"NOPE", -1002, "unknown"},
  };
  for (const Case &c : cases) {
    // Each name is copied into a buffer of its own, so the look-up may trim or upper-case it in
    // place.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", c.name);
    EXPECT_EQ(get_tranche_int_choice(&m.deal, buf), c.expect) << c.reason;
  }
  EXPECT_EQ(get_tranche_int_choice(&m.deal, nullptr), -1001);
  EXPECT_EQ(get_group_int_choice(&m.deal, "A"), 3);
  // An unknown group gives -1, not the -1002 of the tranche and schedule look-ups.
  EXPECT_EQ(get_group_int_choice(&m.deal, "Z"), -1);
  EXPECT_EQ(get_sched_int_choice(&m.deal, " S7"), 7);
  EXPECT_EQ(get_sched_int_choice(&m.deal, "S8"), -1002);
  // Once a parse error is recorded, even the schedule found a moment ago is reported as unknown.
  m.deal.cmo_pars_errkind = 1;
  EXPECT_EQ(get_sched_int_choice(&m.deal, "S7"), -1002) << "after a parse error";
}

TEST(ItemNames, BlockNotation) {
  char name[16] = "A#12";
  // The second argument decides whether the name is cut: 0 leaves A#12 as it is, and 1 writes a
  // zero over the # sign. The text must therefore be writable.
  EXPECT_EQ(trblkname_ith_bpct(name, 0), 12);
  EXPECT_STREQ(name, "A#12");
  EXPECT_EQ(trblkname_ith_bpct(name, 1), 12);
  EXPECT_STREQ(name, "A");

  ItemModel m;
  m.add_tranche(1, "ONE", 1);   // block 1
  m.add_tranche(2, "A", 3);     // blocks 2..4
  m.add_tranche(3, "EMPTY", 0);
  struct Case {
    const char *name;
    // Kind 1 asks for a block number and kind 2 for a tranche number. A#2 with kind 1 is block 2 +
    // 2 - 1 = 3, since the blocks of A start at 2. Kind -1 turns a failed look-up into a quiet -1,
    // where kind 1 raises an error for the same A#4.
    int32_t kind, expect;
    const char *message;
  } cases[] = {
      {"A#2", 1, 3, nullptr},
      {"A#1", 74, 2, nullptr},
      {"ONE", 1, 1, nullptr},
      {"ONE#1", 1, 1, nullptr},
      {"A", 2, 2, nullptr},
      {"NOPE", -1, -1, nullptr},
      {"A#4", -1, -1, nullptr},
      {"A#4", 1, -1, "tranche \"A\" has only 3 dependent blocks. Incorrect block \"A#4\""},
      {"A", 1, -1, "dependent block #X notation is required for multi-block tranche. Bad block"},
      {"ONE#2", 1, -1, "has only one dependent block. Incorrect block \"ONE#2\""},
      {"EMPTY", 1, -1, "has no dependent blocks"},
      {"A#2", 2, -1, "For deal TESTDEAL  Bad block name specification (\"trname#X\") is not allowed in TBAL"},
      {"NOPE#1", 1, -1, "tranche \"NOPE\" not yet declared. Bad block name"},
      {"A", 5, -1, "Quoted string parameter can only be used within BBAL- or TBAL-style"},
  };
  for (const Case &c : cases) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", c.name);
    int32_t got = -99;
    const int value = m.land([&] { got = trblkname_trno_blockno(&m.deal, buf, c.kind); });
    if (c.message) {
      EXPECT_NE(value, 0) << c.name;
      EXPECT_NE(m.msg().find(c.message), std::string::npos) << c.name << ": " << m.msg();
    } else {
      EXPECT_EQ(value, 0) << c.name << ": " << m.msg();
      EXPECT_EQ(got, c.expect) << c.name;
    }
  }
}

TEST(ItemNames, StartGroupRulesCheck) {
  ItemModel m("", 10);
  m.deal.settle_date = 20200101;
  m.add_group(0);
  m.add_group(1, "G1");
  m.add_group(2, "G2");
  // The last argument is the group: IN belongs to group 1 and OUT to group 2.
  m.add_tranche(1, "IN", 1, 1);
  m.add_tranche(2, "OUT", 1, 2);
  // Opens the section for group 1, so a rule inside it may name IN but not OUT.
  m.deal.items.start_group_rules_group = 1;
  char in[] = "IN", out[] = "OUT";
  EXPECT_EQ(m.land([&] { trblkname_trno_blockno(&m.deal, in, 2); }), 0) << m.msg();
  EXPECT_NE(m.land([&] { trblkname_trno_blockno(&m.deal, out, 2); }), 0);
  EXPECT_NE(m.msg().find("For deal TESTDEAL Tranche \"OUT\" group G2 does not belong to the "
                         "section --- START_GROUP_RULES: 1"),
            std::string::npos)
      << m.msg();
  m.err()->errchk_level = 1; // below MODERATE: no check
  char out2[] = "OUT";
  EXPECT_EQ(m.land([&] { trblkname_trno_blockno(&m.deal, out2, 2); }), 0);
}

// A tranche T of three blocks, each held by a class of its own (C1 to C3), with the blocks'
// group-directed current credit-support records as the class of a tranche reads them.
struct SupportModel : ItemModel {
  // One row describes one block and its support record. The ratio that the search compares is
  // support over basis, so 30 over 100 is 0.3.
  struct Blk {
    uint8_t supported;
    double curbal, support, basis;
    uint8_t insured;
    uint8_t bond;
    uint16_t flags; // bit value 1: excluded from credit support
    uint8_t notional; // notional kind: 0 not notional, 1 DEAL
  };
  trp t;
  SupportModel(const std::vector<Blk> &blks, const std::vector<std::pair<int, int>> &supports) {
    t = add_tranche(1, "T", static_cast<int>(blks.size()));
    // Blocks are numbered from 1, hence the extra entry. The resize has to come before the loop,
    // which holds references into this vector.
    deal.credit_model.blocks.resize(blks.size() + 1);
    int no = 1;
    for (const Blk &b : blks) {
      const std::string cname = "C" + std::to_string(no);
      // Each class holds exactly one block, so the class name in a result shows which block was
      // chosen.
      add_class(cname.c_str(), {no});
      cmo_blk_credsupp &part = deal.credit_model.blocks[static_cast<size_t>(no)];
      part.supported = b.supported;
      part.curbal = b.curbal;
      cmo_credsupp &r = part.grp_directed[CMO_CS_SLOT_CURRENT];
      r.cs_orig = b.support;
      r.cs_basis = b.basis;
      r.cs_fully_insured = b.insured;
      blk(no)->blk_declared = b.bond;
      blk(no)->blk_flags = b.flags;
      blk(no)->blk_notional = b.notional;
      ++no;
    }
    const int32_t n = static_cast<int32_t>(blks.size());
    cmo_relation_matrix &m = deal.credit_model.cmo_class_relations;
    // One more than the number of classes, so that class numbers index rows and columns directly.
    allocate_matrix(&deal, &m, n + 1);
    // An entry at row 1, column 2 says that C1 supports C2.
    for (auto [row, col] : supports) m[row][col] = 1;
  }
  std::string class_of(int walk_all) {
    classp c = cm_get_class_of_tranche(&deal, t, walk_all);
    return c ? c->class_name.text : "(none)";
  }
};

TEST(ItemNames, ClassOfATrancheFollowsTheLeastSupportedBlock) {
  using B = SupportModel::Blk;
  const B strong{1, 100, 30, 100, 0, 1, 0, 0}; // support ratio 0.3
  const B weak{1, 100, 10, 100, 0, 1, 0, 0};   // ratio 0.1
  const B insured{1, 100, 5, 100, 1, 1, 0, 0}; // ratio 0.05 but fully insured
  // Its ratio of 0.01 would beat every other block, so the row that uses it fails if notional
  // blocks are let in. The tiny block has the same ratio and tests the balance limit.
  const B notional{1, 100, 1, 100, 0, 1, 0, 1};
  const B tiny{1, 0.0001, 1, 100, 0, 1, 0, 0};
  const B unsupported{0, 100, 0, 0, 0, 1, 0, 0};
  const B excluded{0, 100, 0, 0, 0, 1, 1, 0};
  const B no_bond{0, 100, 0, 0, 0, 0, 0, 0};
  struct Case {
    std::vector<B> blocks;
    std::vector<std::pair<int, int>> supports; // (row, column) entries of the class matrix
    // With 0 the class of the least supported block is the answer. With 1 the search climbs from
    // there to a supporting class and on: C2 leads to C1, and C1 to C3 when that entry is set. An
    // entry in row 2 says that C2 supports C1, which gives C2 no supporter, so the answer stays.
    int walk_all;
    const char *expect;
    const char *reason;
  } cases[] = {
      {{strong, weak, strong}, {}, 0, "C2", "the least support ratio"},
      {{weak, insured}, {}, 0, "C2", "a lower ratio wins even when insured"},
      {{weak, notional, tiny}, {}, 0, "C1", "notional and near-empty blocks do not count"},
      {{unsupported, unsupported}, {}, 0, "C1", "no supported block: the first bond block"},
      {{excluded, no_bond, strong}, {}, 0, "C3", "excluded and non-bond blocks are passed"},
      {{excluded, no_bond}, {}, 0, "C1", "none qualifies: the first block's class"},
      {{strong, weak, strong}, {{1, 2}}, 1, "C1", "walk-all: C1 supports the guess C2"},
      {{strong, weak, strong}, {{1, 2}, {3, 1}}, 1, "C3", "and C3 supports C1 in turn"},
      {{strong, weak, strong}, {{2, 1}}, 1, "C2", "the matrix is read row = block's class"},
  };
  for (const Case &c : cases) {
    SupportModel model(c.blocks, c.supports);
    EXPECT_EQ(model.class_of(c.walk_all), c.expect) << c.reason;
  }

  // The verdict: the first block's record, lowered by any uninsured block on the way.
  SupportModel all_insured({insured, {0, 100, 0, 0, 1, 1, 0, 0}}, {});
  const cmo_credsupp *rec = nullptr;
  int32_t verdict = -1;
  EXPECT_EQ(cm_get_credsupp_min_blk(&all_insured.deal, all_insured.t, 16, 1, &rec, &verdict),
            all_insured.blk(1));
  EXPECT_EQ(verdict, 1);
  // The record is handed out as a pointer into the deal's model and not as a copy, so it holds
  // only as long as that vector is not resized.
  EXPECT_EQ(rec, &all_insured.deal.credit_model.blocks[1].grp_directed[CMO_CS_SLOT_CURRENT]);
  EXPECT_EQ(all_insured.deal.credit_model.min_blk[1], all_insured.blk(1)) << "kept for the tranche";
  // The first block is insured but the second is not, and that one uninsured block brings the
  // verdict down to 0.
  SupportModel mixed({insured, unsupported}, {});
  cm_get_credsupp_min_blk(&mixed.deal, mixed.t, 16, 1, &rec, &verdict);
  EXPECT_EQ(verdict, 0);
}

TEST(ItemNames, ClassOfClassTranchesAndEmptyTranches) {
  ItemModel m;
  m.add_tranche(1, "A", 1);
  m.add_class("CA", {1});
  m.add_class("CB", {});
  trp cls = m.add_tranche(2, "CB_TRANCHE", 0);
  cls->t_kind = 3;
  // Class numbers start at 1 and the vector at 0, so class 2 is classes[1].
  cls->t_class_no = 2;
  EXPECT_EQ(cm_get_class_of_tranche(&m.deal, cls, 0), &m.classes[1]) << "the class it stands for";
  // A tranche with no blocks that does not stand for a class has nothing to search, and the result
  // is null, not an error.
  EXPECT_EQ(cm_get_class_of_tranche(&m.deal, m.add_tranche(3, "EMPTY", 0), 1), nullptr);
  // Only two classes exist, so 9 must be refused before it is used as an index.
  cls->t_class_no = 9;
  EXPECT_NE(m.land([&] { cm_get_class_of_tranche(&m.deal, cls, 0); }), 0);
  EXPECT_NE(m.msg().find("Bad class# 9"), std::string::npos) << m.msg();
}

} // namespace
