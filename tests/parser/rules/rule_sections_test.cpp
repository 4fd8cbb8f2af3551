// Payment-rule sections: blocks between separator records, SECTION names, START_GROUP_RULES and
// END_GROUP_RULES, label texts, obsolete sections, the block-layout errors, the graded checks at
// the ends of blocks and records, where a section ends, and the deal state put back after an
// error.
#include "parser/rules/rule_sections.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/record/deal_vectors.h"
#include "deal/record/environment.h"
#include "parser/rules/payrules_record.h"
#include "parser/rules/rule_dump.h"
#include "parser/rules/rule_records.h"
#include "parser/rules/rules_fixture.h"
#include "support/taking_trap.h"

namespace {

// The example of the deal-language document: SECTION records name the blocks that follow (their
// own text is no label), START_ and END_GROUP_RULES records are labels too (keyword, one blank,
// the rest), the group holds for the blocks it opens, and a GOTO with IGNORE_SCHED marks the
// next block made, across a separator without rules.
TEST(RuleSections, TheDocumentedExample) {
  RuleDeal d;
  ASSERT_EQ(d.dispatch("PAYMENT_RULES\n"
                       "---- INTEREST FIRST\n"
                       "CALCULATE: V1 = 100\n"
                       "GOTO NEXT\n"
                       "----\n"
                       "PRINT: F9.4 V1\n"
                       "---- SECTION: \"late\"\n"
                       "SET: V2 := V1 * 2\n"
                       "---- START_GROUP_RULES: 1\n"
                       "GOTO IGNORE_SCHED DONE\n"
                       "----\n"
                       "---- END_GROUP_RULES: 1\n"
                       "CALCULATE: V3 = V2\n"),
            0)
      << d.msg();
  EXPECT_EQ(dump_paysect(d.main()),
            "BLOCK LABEL=\"INTEREST FIRST\" GOTO=NEXT\n"
            "  CALC var=1 = 100\n"
            "BLOCK\n"
            "  PRINT 9.4 V1\n"
            "BLOCK SECTION=LATE\n"
            "  SET V2:=V1*2\n"
            "BLOCK SECTION=LATE GROUP=1 LABEL=\"START_GROUP_RULES: 1\" GOTO=DONE IGNORE_SCHED\n"
            "BLOCK SECTION=LATE LABEL=\"END_GROUP_RULES: 1\" AFTER_IGNORE_SCHED\n"
            "  CALC var=3 = V2\n");
  EXPECT_EQ(d.deal.items.rules.group_rules, 1);
  EXPECT_EQ(d.deal.items.rules.print_rules, 1);
  EXPECT_EQ(d.deal.items.start_group_rules_group, 0);
}

TEST(RuleSections, LabelTexts) {
  const std::string long_word(80, 'W');
  const std::string rest(100, 'R');
  struct Case {
    std::string text;
    std::string dump;
    const char *reason;
  } cases[] = {
      {"---- ONE\n----\nGOTO X\n", "BLOCK LABEL=\"ONE\" GOTO=X\n",
       "a bare separator keeps the text of the one before"},
      {"---- ONE\n---- TWO\nGOTO X\n", "BLOCK LABEL=\"TWO\" GOTO=X\n",
       "a separator with text replaces it"},
      {"----------  A   B C\nGOTO X\n", "BLOCK LABEL=\"A B C\" GOTO=X\n",
       "first word, one blank, the rest as written"},
      {"---- L " + rest + "\nGOTO X\n",
       "BLOCK LABEL=\"L " + rest.substr(0, 77) + "\" GOTO=X\n", "cut at 79 characters in all"},
      {"!---- BANG\nGOTO X\n", "BLOCK LABEL=\"BANG\" GOTO=X\n", "!---- is a separator too"},
  };
  for (const Case &c : cases) {
    RuleDeal d;
    ASSERT_EQ(d.rules(c.text), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(dump_paysect(d.main()), c.dump) << c.reason;
  }
  RuleDeal d;
  expect_refused(d, [&] { return d.rules("---- " + long_word + "\nGOTO X\n"); },
                 "identifier is too long (max length=79)", "an 80-character first word");
}

// Every layout error of the section, fatal at any level, with its message.
TEST(RuleSections, LayoutErrors) {
  struct Case {
    std::string text;
    const char *message;
  } cases[] = {
      {"----\nCALCULATE: V1 = 1\n{\n", CMO_MSG_BEFORE_SCRIPT_BLOCK},
      {"----\nCALCULATE: V1 = 1\nACTION: LEDGER_SPLIT()\n", CMO_MSG_BEFORE_ACTION},
      {"----\nCALCULATE: V1 = 1\nLABEL: ACTION(NO_RECORD)\n", CMO_MSG_BEFORE_LABEL},
      {"---- START_GROUP_RULES: 1\n---- SECTION: \"X\"\n",
       "END_GROUP_RULES: 1 required before SECTION: "},
      {"---- START_GROUP_RULES: 1\n---- START_GROUP_RULES: 2\n",
       "END_GROUP_RULES: 1 required before new START_GROUP_RULES: "},
      {"---- START_GROUP_RULES: 1 JUNK\n",
       "Unrecognized character(s) - \"JUNK\" - at the end of START_GROUP_RULES:"},
      {"---- START_GROUP_RULES: 1\n---- END_GROUP_RULES: 1 MORE\n",
       "Unrecognized character(s) - \"MORE\" - at the end of END_GROUP_RULES:"},
      {"---- START_GROUP_RULES: 1\n---- END_GROUP_RULES: 2\n",
       "END_GROUP_RULES: 2 does not match previous START_GROUP_RULES: 1"},
      {"---- END_GROUP_RULES: 2\n", "END_GROUP_RULES: 2 does not match previous START_GROUP_RULES: 0"},
      {"---- START_GROUP_RULES: 1\nCALCULATE: V1 = 1\n", "Missing END_GROUP_RULES: 1 in payment rules "},
      {"----\nXYZZY 1\n", "Unknown CDI/CDU record"},
  };
  for (const Case &c : cases) {
    RuleDeal d;
    expect_refused(d, [&] { return d.rules(c.text); }, c.message, c.text);
  }
}

TEST(RuleSections, TheRequiredNameAndScripts) {
  RuleDeal d;
  paysect h{};
  expect_refused(d, [&] { return d.section(&h, "---- SECTION: \"other\"\n", 0, "MAIN"); },
                 "SECTION name must be \"MAIN\"", "another name than the required one");
  paysect named{};
  ASSERT_EQ(d.section(&named, "----\nGOTO X\n---- SECTION: \"main\"\nGOTO Y\n", 0, "MAIN"), 0)
      << d.msg();
  EXPECT_EQ(dump_paysect(&named), "BLOCK SECTION=MAIN GOTO=X\nBLOCK SECTION=MAIN GOTO=Y\n");
  // In a script a SECTION record leaves its blocks unnamed; at MODERATE it is reported.
  paysect script{};
  ASSERT_EQ(d.section(&script, "---- SECTION: \"X\"\nGOTO Y\n", 1), 0) << d.msg();
  EXPECT_EQ(dump_paysect(&script), "BLOCK GOTO=Y\n");
  RuleDeal m(CMO_ERRCHK_MODERATE);
  paysect s2{};
  expect_refused(m, [&] { return m.section(&s2, "---- SECTION: \"X\"\nGOTO Y\n", 1); },
                 CMO_MSG_SECTION_IN_SCRIPT, "SECTION in a script at MODERATE");
  for (paysect *p : {&h, &named, &script, &s2}) {
    payrule *b = p->ps_blocks;
    while (b) {
      payrule *next = b->pb_next;
      cm_free_payrule(&d.deal, b);
      b = next;
    }
  }
}

// The graded checks: raised at their level (the parse ends unless the error is skipped), not
// below it; a skipped one lets the parse go on.
TEST(RuleSections, GradedChecks) {
  struct Case {
    std::string text;
    int32_t level;
    const char *message;
    std::string dump_when_skipped;
  } cases[] = {
      {"----\nSETTLEMENT V1 := 2\n", CMO_ERRCHK_MODERATE, "unknown info after keyword: SET",
       "BLOCK\n  SET V1:=2\n"},
      {"---- L1\nLABEL: ACTION(NO_RECORD)\n----\n", CMO_ERRCHK_MODERATE, CMO_MSG_LABEL_ON_EMPTY,
       "BLOCK LABEL=\"L1\" FROM=\"\" TO=\"\"\n"},
      {"----\nGOTO X Y\n", CMO_ERRCHK_MODERATE,
       "Unrecognized character(s) - \"Y\" - at the end of payment rule", "BLOCK GOTO=X\n"},
      {"----\nGOTO X ; XEND Z\n", CMO_ERRCHK_MODERATE,
       "Unrecognized character(s) - \"Z\" - at the end of payment rule", "BLOCK GOTO=X\n"},
      {"", CMO_ERRCHK_SERIOUS, CMO_MSG_EMPTY_SECTION, ""},
      {"----\nCALCULATE: #X 5\n", CMO_ERRCHK_SERIOUS, "calculate: #X requires \"=\" ",
       "BLOCK\n  CALC var=10 = 5\n"},
  };
  for (const Case &c : cases) {
    RuleDeal at(c.level);
    expect_refused(at, [&] { return at.rules(c.text); }, c.message, c.text);
    RuleDeal below(c.level - 1);
    EXPECT_EQ(below.rules(c.text), 0) << c.text << ": " << below.msg();
    RuleDeal skipped(c.level);
    skipped.skip_non_fatal();
    EXPECT_EQ(skipped.rules(c.text), 0) << c.text << ": " << skipped.msg();
    EXPECT_EQ(dump_paysect(skipped.main()), c.dump_when_skipped) << c.text;
  }
  // The ends of a clean record: one ";" and one XEND.
  RuleDeal clean(CMO_ERRCHK_MODERATE);
  EXPECT_EQ(clean.rules("----\nGOTO X ; XEND\n"), 0) << clean.msg();
}

TEST(RuleSections, ObsoleteSectionsAreReadButGiveNoBlock) {
  RuleDeal d;
  d.deal.items.rules.obsolete_payrule_sections = {"OLD"};
  ASSERT_EQ(d.rules("---- SECTION: \"old\"\n"
                    "GOTO A\n"
                    "RECEIVE: X\n"
                    "---- SECTION: \"new\"\n"
                    "GOTO B\n"),
            0)
      << d.msg();
  EXPECT_EQ(dump_paysect(d.main()), "BLOCK SECTION=NEW GOTO=B\n");
}

TEST(RuleSections, WhereASectionEnds) {
  // A record of another type ends the section with the cursor at its start; "}" too.
  for (const char *end : {"TRANCHE \"C\"", "}  REST"}) {
    RuleDeal d;
    paysect h{};
    ASSERT_EQ(d.section(&h, std::string("----\nGOTO X\n") + end + "\n----\nGOTO Y\n"), 0)
        << d.msg();
    EXPECT_EQ(dump_paysect(&h), "BLOCK GOTO=X\n");
    EXPECT_EQ(std::string(d.deal.rec_cursor), end);
    cm_free_payrule(&d.deal, h.ps_blocks);
  }
  // A comment and a blank record are passed over; a word that merely begins with a rule
  // keyword is that rule.
  RuleDeal d;
  ASSERT_EQ(d.rules("----\n! note\n\nGOTOX Y\n"), 0) << d.msg();
  EXPECT_EQ(dump_paysect(d.main()), "BLOCK GOTO=Y\n");
  // The end-of-block checks run at "}" but not when the input ends.
  RuleDeal at_end(CMO_ERRCHK_MODERATE);
  EXPECT_EQ(at_end.rules("---- L1\nLABEL: ACTION(NO_RECORD)\n"), 0) << at_end.msg();
  RuleDeal brace(CMO_ERRCHK_MODERATE);
  paysect h{};
  expect_refused(brace, [&] { return brace.section(&h, "---- L1\nLABEL: ACTION(NO_RECORD)\n}\n"); },
                 CMO_MSG_LABEL_ON_EMPTY, "label block ended by }");
  cm_free_payrule(&brace.deal, h.ps_blocks);
}

TEST(RuleSections, TheDealStateIsPutBackAfterAnError) {
  RuleDeal d;
  d.deal.cmo_indrefs = {indref{3, 0, 0}};
  d.deal.cmo_collect_indrefs = 0;
  d.deal.blocks.cmo_idx_subseries = "RDELAY";
  EXPECT_NE(d.rules("---- START_GROUP_RULES: 1\nGOTO A\nRECEIVE: X\n"), 0);
  EXPECT_NE(d.msg().find(CMO_MSG_RECEIVE_OBSOLETE), std::string::npos) << d.msg();
  ASSERT_EQ(d.deal.cmo_indrefs.size(), 1u);
  EXPECT_EQ(d.deal.cmo_indrefs[0].index, 3);
  EXPECT_EQ(d.deal.cmo_collect_indrefs, 0);
  EXPECT_STREQ(d.deal.blocks.cmo_idx_subseries, "RDELAY");
  EXPECT_EQ(d.deal.items.start_group_rules_group, 0);
  EXPECT_EQ(dump_paysect(d.main()), "BLOCK GROUP=1 LABEL=\"START_GROUP_RULES: 1\" GOTO=A\n")
      << "blocks already built stay";
}

// A taken fatal error comes back: the record it refuses is passed over and the section goes on.
TEST(RuleSections, TakenLayoutErrorsPassTheRecordOver) {
  RuleDeal d;
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.rules("----\n{\nFROB ;\n}\nGOTO A\n----\nGOTO B\nLABEL: ACTION(NO_RECORD)\n"
                    "---- START_GROUP_RULES: 1\nGOTO C\n"),
            0)
      << d.msg();
  EXPECT_TRUE(trap.took("unknown statement"));
  EXPECT_TRUE(trap.took(CMO_MSG_SCRIPT_ERRORS));
  EXPECT_TRUE(trap.took(CMO_MSG_AFTER_SCRIPT_BLOCK));
  EXPECT_TRUE(trap.took(CMO_MSG_BEFORE_LABEL));
  EXPECT_TRUE(trap.took("Missing END_GROUP_RULES: 1"));
  EXPECT_EQ(dump_paysect(d.main()),
            "BLOCK\n"
            "BLOCK GOTO=B\n"
            "BLOCK GROUP=1 LABEL=\"START_GROUP_RULES: 1\" GOTO=C\n");
}

// The PAYMENT_RULES record: an empty section leaves the deal without a holder; a section with
// blocks takes over the held DEFINE sections.
TEST(RuleSections, PaymentRulesRecordAndHeldSections) {
  RuleDeal empty;
  EXPECT_EQ(empty.rules("! nothing\n"), 0) << empty.msg();
  EXPECT_EQ(empty.main(), nullptr);

  RuleDeal d;
  d.deal.items.rules.payrule_section_last_payrules = "LAST";
  paysect *held = cmo_alloc_record<paysect>(&d.deal);
  paysect *script = cmo_alloc_record<paysect>(&d.deal);
  int script_handle = 0;
  script->ps_script = &script_handle;
  ASSERT_EQ(d.section(script, "----\nGOTO S\n"), 0) << d.msg();
  ASSERT_EQ(d.section(held, "----\nGOTO L\n", 0, "LAST"), 0) << d.msg();
  EXPECT_EQ(d.deal.items.rules.last_payrules, 1) << "a block of the LAST_PAYRULES section";
  script->ps_next = held;
  d.deal.items.rules.pending_payrules = script;
  ASSERT_EQ(d.rules("----\nGOTO M\n"), 0) << d.msg();
  EXPECT_EQ(dump_paysect(d.main()), "BLOCK GOTO=M\nBLOCK SECTION=LAST GOTO=L\n");
  ASSERT_NE(d.main()->ps_next, nullptr);
  EXPECT_EQ(d.main()->ps_next, script) << "the script's holder joins the chain";
  EXPECT_EQ(script->ps_next, nullptr) << "the plain held holder was freed";
  EXPECT_EQ(d.deal.items.rules.pending_payrules, nullptr);
  // A second, empty PAYMENT_RULES section keeps the blocks of the first.
  ASSERT_EQ(d.rules(""), 0) << d.msg();
  EXPECT_EQ(dump_paysect(d.main()), "BLOCK GOTO=M\nBLOCK SECTION=LAST GOTO=L\n");
}

} // namespace

namespace {

// The rate indexes that the section's formulas name become dependencies of the
// deal's ordinary tranches, each index once, with the sub-series IAC; distribution tranches
// (kind 4) take none.
TEST(RuleSections, IndexesOfTheSectionBecomeTrancheDependencies) {
  RuleDeal d;
  cm_alloc_cmo_vindex_info(&d.deal);
  d.tranches[1].t_kind = 4;
  // LIBOR_3MO is index 1 of the built-in list ("LIBOR_1MO" 0, "LIBOR_3MO" 1, ...).
  ASSERT_STREQ(index_list[1], "LIBOR_3MO");
  ASSERT_EQ(d.rules("----\nCALCULATE: V1 = LIBOR_3MO + 1\nCALCULATE: V2 = LIBOR_3MO * 2\n"), 0)
      << d.msg();
  const trp a = &d.tranches[0];
  ASSERT_EQ(a->t_nidx_deps, 1);
  EXPECT_EQ(a->t_idx_deps[0], 1);
  EXPECT_STREQ(a->t_idx_subname, "IAC");
  EXPECT_EQ(d.tranches[1].t_nidx_deps, 0);
  ASSERT_EQ(d.deal.cmo_indrefs.size(), 1u) << "the outer list gets the section's references";
  EXPECT_EQ(d.deal.cmo_indrefs[0].index, 1);
  for (tranche &t : d.tranches) cmo_release(&d.deal, t.t_idx_deps);
  cm_free_cmo_vindex_info(&d.deal);
}

} // namespace
