// PAYRULE scripts: a deal whose payment rules are a script pays exactly as the same deal paid by
// its classic rules; the statements' parse (target groups, sources, names) and its messages;
// the listing of the kind's statements; ACCRETE of blocks and classes; the debug-mode hand-over.
#include "symbols/scripts/payrule_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/errors/error_frame.h"
#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"
#include "payment/classes/class_allocations.h"
#include "payment/classes/class_tree_fixture.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "symbols/scripts/script_fixture.h"
#include "symbols/scripts/script_lister.h"
#include "symbols/scripts/script_parse.h"

namespace {

const std::string kE2e = std::string(OCMO_TEST_DATA) + "/e2e";
const std::string kScripts = std::string(OCMO_TEST_DATA) + "/symbols/scripts";

struct RunDeal : OpenedDeal {
  RunDeal(const char *name, const std::string &dir) : OpenedDeal(name, dir + " " + dir) {}
  bool run(int32_t type, double speed) {
    double speeds[2] = {0.0, speed};
    ocmo_cashflows(h, 0, type, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
};

// Principal, interest and balance of every tranche and month, in one vector.
std::vector<double> tranche_records(cmop deal, int32_t ntranches, int32_t months) {
  std::vector<double> out;
  for (int32_t t = 1; t <= ntranches; ++t)
    for (int32_t m = 1; m <= months; ++m) {
      cm_read_tranche_extended(deal, t, deal->clock.startper + m - 1, 1.0, 0);
      for (int32_t field : {DSKIOFLD_PRINCIPAL, DSKIOFLD_INTEREST, DSKIOFLD_BALANCE})
        out.push_back(deal->store.dskio_rec[field]);
    }
  return out;
}

// A PAYRULE script parsed from text on an opened deal: SEQFOUR (blocks A to D, no classes) by
// default.
struct PayruleText {
  RunDeal d;
  explicit PayruleText(const char *name = "SEQFOUR", const std::string &dir = kE2e)
      : d(name, dir) {}
  OCMO_SCRIPT *record = cm_make_script_record(nullptr);
  scrhdlp h = nullptr;

  ~PayruleText() {
    cm_free_script_handle(d.deal(), &h);
    cm_free_script_record(&record);
  }
  bool parse(const std::string &body) {
    cm_free_script_handle(d.deal(), &h);
    h = parse_script_text(d.deal(), record, body, OCMO_SCRIPT_PAYRULE);
    return h != nullptr;
  }
  std::vector<std::string> messages() const { return script_messages(record); }
};

// SEQCLASC is SEQFOUR with its one rule written as a PAYRULE script: REFRESH_CLASS_TREE, then
// the rule itself in a CLASSIC statement under an IF. Both pay every month alike, to the cent.
TEST(PayruleRun, ScriptedRulesPayAsTheClassicRules) {
  struct Speed {
    int32_t type;
    double value;
  } speeds[] = {{OCMOSPDT_CPR, 6.0}, {OCMOSPDT_PSA, 165.0}};
  for (const Speed &s : speeds) {
    SCOPED_TRACE(s.value);
    RunDeal plain("SEQFOUR", kE2e), scripted("SEQCLASC", kScripts);
    ASSERT_NE(scripted.h, nullptr) << (scripted.settings.ocmomisc_err_msg1 ?: "");
    ASSERT_NE(plain.h, nullptr);
    ASSERT_TRUE(plain.run(s.type, s.value)) << plain.last_error();
    ASSERT_TRUE(scripted.run(s.type, s.value)) << scripted.last_error();
    const std::vector<double> want = tranche_records(plain.deal(), 4, 357);
    const std::vector<double> got = tranche_records(scripted.deal(), 4, 357);
    ASSERT_EQ(got.size(), want.size());
    double paid = 0.0;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i], want[i], 1e-6) << "record " << i;
      if (i % 3 == 0) paid += got[i];
    }
    EXPECT_NEAR(paid, 400'000'000.0, 1e-3); // all the collateral's principal reached the tranches
  }
}

// An xxPAY statement parsed from text that keeps its case (script text cannot name it).
scriptnodep pay_statement(cmop deal, scrhdlp h, const char *statement) {
  std::string text = statement;
  char *kept = deal->rec_cursor;
  deal->rec_cursor = text.data();
  scriptnodep head = nullptr, last = nullptr;
  int ended = 0;
  cm_pars_script_PAYRULE(deal, h, &head, &last, &ended, 0);
  deal->rec_cursor = kept;
  return head;
}

// SEQSPLIT pays A by a classic rule and leaves the rest to a script rule. With an xxPAY of the
// groups (B) and (C, D) put in front of the script's statements, the groups are paid in order,
// each target up to its balance, out of what the first rule left: SEQFOUR's payments again.
TEST(PayruleRun, PayStatementPaysItsGroupsInOrder) {
  RunDeal plain("SEQFOUR", kE2e), scripted("SEQSPLIT", kScripts);
  ASSERT_NE(scripted.h, nullptr) << (scripted.settings.ocmomisc_err_msg1 ?: "");
  ASSERT_NE(plain.h, nullptr);
  cmop deal = scripted.deal();
  payrule *second = deal->items.rules.main->ps_blocks->pb_next;
  ASSERT_NE(second, nullptr);
  auto *script = static_cast<scrhdlp>(second->pb_script);
  ASSERT_NE(script, nullptr);
  scriptnodep pay = pay_statement(deal, script, "xxPAY BLOCK PRINCIPAL ( B ; C , D ) ;");
  ASSERT_NE(pay, nullptr);
  EXPECT_TRUE(script->errmsgs.empty()) << ::testing::PrintToString(script->errmsgs);
  ASSERT_EQ(pay->payload->target_groups.size(), 2u);
  scriptnodep block = script->top_node;
  ASSERT_EQ(block->kind, CM_SNODE_BLOCK);
  pay->next = block->child;
  block->child = pay;
  ASSERT_TRUE(plain.run(OCMOSPDT_PSA, 165.0)) << plain.last_error();
  ASSERT_TRUE(scripted.run(OCMOSPDT_PSA, 165.0)) << scripted.last_error();
  const std::vector<double> want = tranche_records(plain.deal(), 4, 357);
  const std::vector<double> got = tranche_records(deal, 4, 357);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "record " << i;
}

// An xxPAY of CLASS targets pays each class by the class pay action, up to its balance and what
// it expects, out of the running source, group after group: K expects 300 of principal, L 100,
// and the source ROOT holds 350, so the group paid first is paid in full. The class records are
// never read as blocks.
TEST(PayruleRun, PayStatementPaysClassTargetsInOrder) {
  struct Case {
    bool k_first;
    double k_paid, l_paid;
  } cases[] = {{true, 300, 50}, {false, 250, 100}};
  for (const Case &c : cases) {
    ClassTree d;
    classp k = d.ground("K"), l = d.ground("L");
    classp root = d.parent("ROOT", {k, l});
    k->class_balance = 500;
    k->class_alloc_princ = 300;
    l->class_balance = 200;
    l->class_alloc_princ = 100;
    d.source(root, 350);
    payrule_target tk, tl;
    tk.entity = k;
    tl.entity = l;
    payrule_script_info info;
    info.target_kind = CM_PAYRULE_TARGET_CLASS;
    info.target_groups = c.k_first ? std::vector<payrule_target *>{&tk, &tl}
                                   : std::vector<payrule_target *>{&tl, &tk};
    cm_exec_payrule_pay(&d.deal, nullptr, nullptr, &info);
    EXPECT_NEAR(k->class_pay.class_prin_recv, c.k_paid, 1e-9) << "K first: " << c.k_first;
    EXPECT_NEAR(l->class_pay.class_prin_recv, c.l_paid, 1e-9) << "K first: " << c.k_first;
    EXPECT_NEAR(root->class_account, 0.0, 1e-9) << "K first: " << c.k_first;
  }
}

// DISTRIB_FROM_COLLECTION_TO_CLASSES takes the collection account over from the rules, and is
// refused in a period that is not a payment-rule period: DISTQTR's non-payment-month section
// runs it in the deal's second period.
TEST(PayruleRun, DistributionOutsideAPaymentRulePeriodStopsTheRun) {
  RunDeal d("DISTQTR", kScripts);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ?: "");
  EXPECT_TRUE(script_distrib_collection(d.deal()));
  EXPECT_FALSE(d.run(OCMOSPDT_CPR, 6.0));
  EXPECT_NE(d.last_error().find(CMO_MSG_DISTRIB_NOT_PAYMONTH), std::string::npos) << d.last_error();
  EXPECT_EQ(d.deal()->curper, d.deal()->clock.startper + 1) << "stopped in the second period";
}

// With a DISTRIB_FROM_COLLECTION_TO_CLASSES statement in one of the deal's scripts, the end of
// the rules' class allocations leaves the tip of the bucket to the script.
TEST(PayruleRun, TheRulesLeaveTheCollectionAccountToTheScript) {
  PayruleText t("SEQCLASS", kScripts);
  ASSERT_NE(t.d.h, nullptr) << (t.d.settings.ocmomisc_err_msg1 ?: "");
  ASSERT_TRUE(t.parse("{\n IF ( 0 )\n  DISTRIB_FROM_COLLECTION_TO_CLASSES ;\n}\n"))
      << ::testing::PrintToString(t.messages());
  cmop deal = t.d.deal();
  ASSERT_NE(deal->items.cmo_root_classp, nullptr);
  payrule *block = deal->items.rules.main->ps_blocks;
  EXPECT_FALSE(script_distrib_collection(deal));
  block->pb_script = t.h; // the script as a rule of the deal, for the length of the test
  EXPECT_TRUE(script_distrib_collection(deal));
  uint8_t &phase = deal->items.rules.classes.bucket_phase;
  phase = 1;
  cm_calc_allocations_end(deal);
  EXPECT_EQ(phase, 1) << "the bucket was tipped";
  block->pb_script = nullptr;
  phase = 0;
}

// The script is held by its rule block; its CLASSIC section sits in the deal's list of sections
// and names the script; the section holds the SEQUENTIAL rule.
TEST(PayruleRun, TheClassicSectionJoinsTheDealsSections) {
  RunDeal d("SEQCLASC", kScripts);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ?: "");
  const paysect *main = d.deal()->items.rules.main;
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->ps_blocks, nullptr);
  void *script = main->ps_blocks->pb_script;
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(main->ps_blocks->pb_next, nullptr);
  const paysect *classic = main->ps_next;
  ASSERT_NE(classic, nullptr);
  EXPECT_EQ(classic->ps_script, script);
  ASSERT_NE(classic->ps_blocks, nullptr);
  EXPECT_NE(classic->ps_blocks->pb_pay, nullptr);
  EXPECT_EQ(classic->ps_next, nullptr);
  EXPECT_FALSE(script_distrib_collection(d.deal()));
}

TEST(PayruleParse, MessagesOfTheStatements) {
  struct Case {
    const char *why;
    std::string body;
    std::vector<std::string> messages;
  } cases[] = {
      {"ACCRETE takes one target: the list must close after it", "{\n ACCRETE ( A , B ) ;\n}\n",
       // The parse goes on after the message: the rest of the record is no statement.
       {"(line 2) token \")\" expected near \", B ) ;\"",
        "(line 2) token \";\" expected near \", B ) ;\"",
        "(line 2) unknown statement near \", B ) ;\""}},
      {"a block name that names no tranche", "{\n ACCRETE ( Z ) ;\n}\n",
       {"(line 2) unknown BLOCK name near \") ;\""}},
      {"a class target in a deal without classes", "{\n ACCRETE CLASS ( A ) ;\n}\n",
       {"(line 2) unknown CLASS name near \") ;\""}},
      {"a source class that does not exist", "{\n ACCRETE ( A ) INTO CLASS Q ;\n}\n",
       {"(line 2) unknown CLASS name near \";\""}},
      {"a name longer than 20 characters", "{\n ACCRETE ( ABCDEFGHIJKLMNOPQRSTU ) ;\n}\n",
       {"(line 2) bad BLOCK name near \"ABCDEFGHIJ...\""}},
      {"the quoted name needs its closing quote", "{\n ACCRETE ( \"A ) ;\n}\n",
       {"(line 2) token \"\"\" expected near \") ;\""}},
      {"the two standalone statements need their semicolon",
       "{\n REFRESH_CLASS_TREE\n DISTRIB_FROM_COLLECTION_TO_CLASSES ;\n}\n",
       {"(line 3) token \";\" expected near \"DISTRIB_FR...\""}},
      // Script text is read upper-cased: the keyword xxPAY can never match.
      {"xxPAY cannot be written", "{\n XXPAY ( A ) ;\n}\n",
       {"(line 2) unknown statement near \"XXPAY ( A ...\""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    PayruleText t;
    ASSERT_NE(t.d.h, nullptr);
    EXPECT_FALSE(t.parse(c.body));
    EXPECT_EQ(t.messages(), c.messages);
  }
}

// A script that fails after a CLASSIC statement takes the statement's section out of the deal's
// sections again: no section may name a released script.
TEST(PayruleParse, AFailedScriptLeavesNoSectionBehind) {
  PayruleText t;
  ASSERT_NE(t.d.h, nullptr);
  const paysect *main = t.d.deal()->items.rules.main;
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->ps_next, nullptr);
  EXPECT_FALSE(t.parse("{\n CLASSIC {\n----\nPAY: SEQUENTIAL ( \"A\" )\n }\n FROB ;\n}\n"));
  EXPECT_EQ(t.messages(), (std::vector<std::string>{"(line 6) unknown statement near \"FROB ;\""}));
  EXPECT_EQ(main->ps_next, nullptr);
  // The same script without the fault keeps its section until the script is released.
  ASSERT_TRUE(t.parse("{\n CLASSIC {\n----\nPAY: SEQUENTIAL ( \"A\" )\n }\n}\n"))
      << ::testing::PrintToString(t.messages());
  ASSERT_NE(main->ps_next, nullptr);
  EXPECT_EQ(main->ps_next->ps_script, t.h);
  cm_free_script_handle(t.d.deal(), &t.h);
  EXPECT_EQ(main->ps_next, nullptr);
}

// The statements written back: ACCRETE with its target, source and amount, CLASSIC as its
// keyword only, the two standalone statements as their keyword.
// The listing of a script as its file holds it.
std::string listing(cmop deal, scrhdlp h) {
  const std::string path = ::testing::TempDir() + "payrule_listing.txt";
  cm_script_list(deal, h, path.c_str());
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

TEST(PayruleParse, TheKindsRowsOfTheListing) {
  struct Case {
    const char *deal, *why, *body, *expected;
  } cases[] = {
      {"SEQFOUR",
       "without classes a block's default source is the collection account; a later AMOUNT "
       "replaces the earlier one",
       "{\n ACCRETE ( \"B\" ) AMOUNT 5 AMOUNT 7 ;\n ACCRETE BLOCK ( C ) INTO COLLECTION ;\n"
       " REFRESH_CLASS_TREE ;\n DISTRIB_FROM_COLLECTION_TO_CLASSES ;\n}\n",
       "{\n"
       "accrete BLOCK (B) into COLLECTION amount 7 ;\n"
       "accrete BLOCK (C) into COLLECTION ;\n"
       "REFRESH_CLASS_TREE ;\n"
       "DISTRIB_FROM_COLLECTION_TO_CLASSES ;\n"
       "}\n"},
      {"SEQCLASS", "a class source by its name, the default one and an explicit one",
       "{\n ACCRETE ( D ) ;\n ACCRETE CLASS ( SEN ) INTO CLASS SUB AMOUNT 3 ;\n}\n",
       "{\n"
       "accrete BLOCK (D) into CLASS SUB ;\n"
       "accrete CLASS (SEN) into CLASS SUB amount 3 ;\n"
       "}\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    PayruleText t(c.deal, std::string(c.deal) == "SEQFOUR" ? kE2e : kScripts);
    ASSERT_NE(t.d.h, nullptr);
    ASSERT_TRUE(t.parse(c.body)) << ::testing::PrintToString(t.messages());
    EXPECT_EQ(listing(t.d.deal(), t.h), c.expected);
  }
}

// A CLASSIC statement lists as its keyword; its rules are not listed.
TEST(PayruleParse, ClassicStatementsListWithoutTheirRules) {
  RunDeal d("SEQCLASC", kScripts);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ?: "");
  auto *script = static_cast<scrhdlp>(d.deal()->items.rules.main->ps_blocks->pb_script);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(listing(d.deal(), script), "{\n"
                                       "REFRESH_CLASS_TREE ;\n"
                                       "if (1)\n"
                                       "    CLASSIC {....}\n"
                                       "}\n");
}

// xxPAY read from text that keeps its case (the statement cannot come from script text yet):
// groups in the order written, the default pay-what and target kind, the source, the FROM
// record.
TEST(PayruleParse, PayTargetsFormGroups) {
  PayruleText t;
  ASSERT_NE(t.d.h, nullptr);
  ASSERT_TRUE(t.parse("{\n}\n"));
  cmop deal = t.d.deal();
  char text[] = "xxPAY ( A , B ; \"C\" ) FROM COLLECTION ;";
  deal->rec_cursor = text;
  scriptnodep head = nullptr, last = nullptr;
  int ended = 1;
  ASSERT_EQ(cm_pars_script_PAYRULE(deal, t.h, &head, &last, &ended, 0), 1);
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(t.h->errmsgs.empty()) << ::testing::PrintToString(t.h->errmsgs);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->kind, CM_SNODE_KIND);
  EXPECT_EQ(head->number, CM_PAYRULE_PAY);
  const payrule_script_info *info = head->payload;
  EXPECT_EQ(info->target_kind, CM_PAYRULE_TARGET_BLOCK);
  EXPECT_EQ(info->paywhat, CM_PAYRULE_PRINCIPAL);
  EXPECT_EQ(info->source_kind, CM_PAYRULE_SOURCE_COLLECTION);
  EXPECT_NE(info->from_record, nullptr);
  std::vector<std::vector<std::string>> groups;
  for (const payrule_target *g : info->target_groups) {
    groups.emplace_back();
    for (const payrule_target *x = g; x; x = x->next) {
      groups.back().push_back(x->name);
      EXPECT_EQ(static_cast<blkp>(x->entity)->blk_no, x->number);
    }
  }
  EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{"A", "B"}, {"C"}}));
  // A keyword of another kind leaves the cursor where it was.
  char other[] = "CPR = 6 ;";
  deal->rec_cursor = other;
  EXPECT_EQ(cm_pars_script_PAYRULE(deal, t.h, &head, &last, &ended, 0), 0);
  EXPECT_EQ(deal->rec_cursor, other);
  cm_free_script_nodes(deal, t.h, &head);
  EXPECT_EQ(head, nullptr);
}

// The default source of a statement without FROM or INTO, in SEQCLASS (A, B in SEN; C, D in
// SUB; both under ROOT): the parent class of the first target, which every other target must
// share; an explicit source lifts the requirement.
TEST(PayruleParse, DefaultSourceIsTheTargetsParentClass) {
  struct Case {
    const char *statement;
    int32_t source_kind;
    const char *source_class; // NULL: none
    std::vector<std::string> messages;
  } cases[] = {
      {"xxPAY ( A , B ) ;", CM_PAYRULE_SOURCE_CLASS, "SEN", {}},
      {"xxPAY ( A ; B ) ;", CM_PAYRULE_SOURCE_CLASS, "SEN", {}},
      // The first target's source stays when a later one differs.
      {"xxPAY ( A , C ) ;", CM_PAYRULE_SOURCE_CLASS, "SEN",
       {"(line 0) target \"A\" and \"C\" have different default parent class - explicit FROM "
        "option required near \";\""}},
      {"xxPAY ( A , C ) FROM COLLECTION ;", CM_PAYRULE_SOURCE_COLLECTION, nullptr, {}},
      {"xxPAY ( A , C ) FROM CLASS ROOT ;", CM_PAYRULE_SOURCE_CLASS, "ROOT", {}},
      {"xxPAY CLASS ( SEN , SUB ) ;", CM_PAYRULE_SOURCE_CLASS, "ROOT", {}},
      {"ACCRETE CLASS ( ROOT ) ;", CM_PAYRULE_SOURCE_COLLECTION, nullptr, {}},
      {"ACCRETE ( D ) ;", CM_PAYRULE_SOURCE_CLASS, "SUB", {}},
  };
  PayruleText t("SEQCLASS", kScripts);
  ASSERT_NE(t.d.h, nullptr) << (t.d.settings.ocmomisc_err_msg1 ?: "");
  ASSERT_TRUE(t.parse("{\n}\n"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    t.h->errmsgs.clear();
    scriptnodep node = pay_statement(t.d.deal(), t.h, c.statement);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(t.h->errmsgs, c.messages);
    EXPECT_EQ(node->payload->source_kind, c.source_kind);
    const classp source = node->payload->source_class;
    EXPECT_EQ(source ? std::string(cm_longname(&source->class_name)) : "none",
              c.source_class ? c.source_class : "none");
    cm_free_script_nodes(t.d.deal(), t.h, &node);
  }
}

// The hand-over of the debug mode with the deal debugger off, or on but suspended: the script's
// mode is cleared; the mode handed back switches the debugger on unless it is 0, and its trace
// (running on without stops) on for the script's trace mode 7 alone.
TEST(PayruleRun, DebugModeHandOverWithTheDebuggerOff) {
  PayruleText t;
  ASSERT_NE(t.d.h, nullptr);
  ASSERT_TRUE(t.parse("{\n}\n"));
  cmop deal = t.d.deal();
  ASSERT_EQ(deal->hdr.predefined.dbg_on, 0);
  t.h->dbg_mode = 5;
  cm_payrule_dbg_cmop_to_scrhdlp(deal, t.h);
  EXPECT_EQ(t.h->dbg_mode, 0);
  deal->hdr.predefined.dbg_on = 1;
  deal->cmo_dbginfop->dbg_suppressed = 1;
  t.h->dbg_mode = 5;
  cm_payrule_dbg_cmop_to_scrhdlp(deal, t.h);
  EXPECT_EQ(t.h->dbg_mode, 0) << "a suspended debugger has no window";
  deal->cmo_dbginfop->dbg_suppressed = 0;
  struct Case {
    int32_t mode;
    uint8_t on, trace;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {5, 1, 0}, {7, 1, 1}, {5, 1, 0}};
  for (const Case &c : cases) {
    t.h->dbg_mode = c.mode;
    cm_payrule_dbg_scrhdlp_to_cmop(deal, t.h);
    EXPECT_EQ(deal->hdr.predefined.dbg_on, c.on) << c.mode;
    EXPECT_EQ(deal->hdr.predefined.dbg_nostop, c.trace) << c.mode;
  }
  // A section run by a script that is not being debugged runs with the debugger off, and the
  // debugger's switch is as before once the section is done.
  deal->hdr.predefined.dbg_on = 1;
  ASSERT_TRUE(t.parse("{\n REFRESH_CLASS_TREE ;\n}\n"));
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  EXPECT_EQ(cm_run_in_frame(e, [&] { cm_exec_script(deal, t.h); }), 0) << e->msgbuf;
  EXPECT_EQ(deal->hdr.predefined.dbg_on, 1);
  deal->hdr.predefined.dbg_on = 0;
}

// A script being debugged writes its section lines through the debugger's output, which a muted
// debugger leaves out. (The suspended debugger takes the mode back as 0 after the section.)
TEST(PayruleRun, AMutedDebuggerWritesNoScriptTrace) {
  for (const uint8_t muted : {1, 0}) {
    SCOPED_TRACE(muted ? "muted" : "not muted");
    PayruleText t;
    ASSERT_NE(t.d.h, nullptr);
    ASSERT_TRUE(t.parse("{\n REFRESH_CLASS_TREE ;\n}\n"));
    cmop deal = t.d.deal();
    deal->cmo_dbginfop->dbg_silent = muted;
    deal->cmo_dbginfop->dbg_suppressed = 1;
    t.h->dbg_mode = 5;
    cmoerrp e = cm_thread_get_cmoerrp(deal);
    e->msgbuf[0] = '\0';
    const int value = cm_run_in_frame(e, [&] { cm_exec_script(deal, t.h); });
    if (muted) {
      EXPECT_EQ(value, 0) << e->msgbuf;
      EXPECT_EQ(t.h->dbg_mode, 0);
    } else {
      EXPECT_NE(std::string(e->msgbuf).find("cmo_dbg_io is not supported yet"), std::string::npos)
          << e->msgbuf;
    }
    EXPECT_EQ(deal->hdr.predefined.dbg_on, 0) << "as before the section";
  }
}

// ACCRETE of block A of SEQFOUR (no classes), which was credited 1,000 of interest this period
// and accreted 300 of it: it accretes what is left, at most an AMOUNT given and never less than
// nothing. A block that accrues gives the deal's cash what it accretes; any other block keeps it.
TEST(PayruleRun, AccreteOfABlock) {
  struct Case {
    const char *statement;
    uint8_t accrues;
    double accretes, cash;
    const char *reason;
  } cases[] = {
      {"ACCRETE ( A ) ;", 1, 700, 700, "the interest not accreted yet, as cash of the deal"},
      {"ACCRETE ( A ) ;", 0, 700, 0, "a block that does not accrue credits no cash"},
      {"ACCRETE ( A ) AMOUNT 500 ;", 1, 500, 500, "an AMOUNT below the available interest"},
      {"ACCRETE ( A ) AMOUNT 5000 ;", 1, 700, 700, "an AMOUNT above it accretes what is there"},
      {"ACCRETE ( A ) AMOUNT 0 - 5 ;", 1, 0, 0, "a negative AMOUNT accretes nothing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    PayruleText t;
    ASSERT_NE(t.d.h, nullptr);
    ASSERT_TRUE(t.parse(std::string("{\n ") + c.statement + "\n}\n")) << t.messages().size();
    cmop deal = t.d.deal();
    blkp a = cmo_blockno_p(deal, 1);
    const double balance = a->blk_curbal;
    a->blk_int_paid = 1000;
    a->blk_accrual = 300;
    a->blk_prin_paid = a->blk_cash = 0;
    a->blk_rule_accrual = c.accrues;
    cmo_rule_run &run = deal->items.rules.run;
    run.cmo_deal_cash = run.cmo_accrual = run.src.src_accrual = 0;
    cmoerrp e = cm_thread_get_cmoerrp(deal);
    ASSERT_EQ(cm_run_in_frame(e, [&] { cm_exec_script(deal, t.h); }), 0) << e->msgbuf;
    EXPECT_NEAR(a->blk_curbal, balance + c.accretes, 1e-9);
    EXPECT_NEAR(a->blk_accrual, 300 + c.accretes, 1e-9);
    EXPECT_NEAR(a->blk_prin_paid, -c.accretes, 1e-9);
    EXPECT_NEAR(run.cmo_accrual, c.accretes, 1e-9);
    EXPECT_NEAR(run.src.src_accrual, c.accretes, 1e-9) << "the source COLLECTION: no class";
    EXPECT_NEAR(run.cmo_deal_cash, c.cash, 1e-9);
    a->blk_rule_accrual = 0;
  }
}

// ACCRETE of class SEN of SEQCLASS into ROOT: SEN still has 200 of interest to pay, received 300
// and holds 100, so it may accrete 200 + 300, at most 300 + 100. The 400 accreted turns 200 of
// interest to pay negative; SEN's account gives back the 100 it holds to ROOT.
TEST(PayruleRun, AccreteOfAClassGivesItsInterestCashBack) {
  PayruleText t("SEQCLASS", kScripts);
  ASSERT_NE(t.d.h, nullptr) << (t.d.settings.ocmomisc_err_msg1 ?: "");
  ASSERT_TRUE(t.parse("{\n ACCRETE CLASS ( SEN ) INTO CLASS ROOT ;\n}\n"));
  cmop deal = t.d.deal();
  classp sen = get_class_classp_choice(deal, "SEN"), root = get_class_classp_choice(deal, "ROOT");
  ASSERT_TRUE(sen && root);
  const double balance = sen->class_curbal;
  sen->class_alloc_int = 200;
  sen->class_pay.class_int_recv = 300;
  sen->class_pay.class_accreted = 0;
  sen->class_account = 100;
  root->class_account = 0;
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  ASSERT_EQ(cm_run_in_frame(e, [&] { cm_exec_script(deal, t.h); }), 0) << e->msgbuf;
  EXPECT_NEAR(sen->class_curbal, balance + 400, 1e-9);
  EXPECT_NEAR(sen->class_pay.class_accreted, 400, 1e-9);
  EXPECT_NEAR(root->class_account, 100, 1e-9);
  EXPECT_NEAR(sen->class_account, 0, 1e-9);
  EXPECT_NEAR(sen->class_alloc_int, 200 - 400 + 100, 1e-9);
  EXPECT_NEAR(sen->class_pay.class_int_recv, 300 + 400 - 100, 1e-9);
}

} // namespace
