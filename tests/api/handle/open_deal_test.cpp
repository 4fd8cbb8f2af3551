// Opening and freeing a deal through the public interface: a plain fixture deal (two sequential
// tranches over two fixed-rate pools) opened with ocmo_deal and ocmo_parse, the handle's tranche
// information and defaults, the dummy deal, every failed open (NULL, the reason in the settings
// record, nothing left behind), the call-start hook and a long run of opens and frees.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/ocmo.h"
#include "api/handle/open_fixture.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_dates.h"
#include "deal/items/blocks.h"
#include "deal/items/group_record.h"
#include "deal/items/item_records.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "support/temp_dir.h"

namespace {

std::string text(const char *t) { return t ? t : "(null)"; }

// The call codes the hook saw, with the records it was given.
struct HookLog {
  std::vector<int32_t> codes;
  std::vector<bool> with_settings, with_handle;
  static void hook(OCMOCALLSTART *r, int32_t zero) {
    auto *log = static_cast<HookLog *>(r->cs_userp);
    log->codes.push_back(r->cs_call_code + 10 * zero);
    log->with_settings.push_back(r->cs_ocmomiscp != nullptr);
    log->with_handle.push_back(r->cs_ocmop != nullptr);
  }
};

void install(OCMOMISC &s, HookLog &log) {
  s.ocmomisc_alteruse.altu_call_start_fcn = reinterpret_cast<ocmo_callback_fcn>(&HookLog::hook);
  s.ocmomisc_alteruse.altu_call_start_userp = &log;
}

} // namespace

TEST(OpenDeal, PlainDealFillsTheHandle) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  OCMO *h = open_fixture(&s, "PLAINDEAL");
  ASSERT_NE(h, nullptr) << text(s.ocmomisc_err_msg1);
  EXPECT_EQ(s.ocmomisc_opening_ocmop, nullptr);
  EXPECT_EQ(h->ocmo_magic, 13579);
  EXPECT_EQ(h->ocmo_ocmomiscp, &s);
  EXPECT_EQ(text(h->ocmo_dealname), "PLAINDEAL");
  ASSERT_EQ(h->ocmo_max_trancheno, 2);
  const char *names[] = {"R", "A", "B"};
  const double faces[] = {0.0, 6000000.0, 4000000.0};
  for (int i = 0; i <= 2; ++i) {
    EXPECT_EQ(text(h->ocmo_tranche_names[i]), names[i]) << i;
    EXPECT_EQ(h->ocmo_tr_orig_face[i], faces[i]) << i;
    // Nothing is paid yet: each tranche stands at its blocks' balances.
    EXPECT_EQ(h->ocmo_tr_cur_bal[i], faces[i]) << i;
    EXPECT_EQ(h->ocmo_tr_is_notional[i], 0) << i;
    EXPECT_EQ(h->ocmo_tr_complement[i], 1) << i;
  }
  EXPECT_EQ(text(h->ocmo_tranche_types[1]), "SEN_SEQ");
  EXPECT_EQ(h->ocmo_ncfper, 360) << "the longer remaining term of the two pools (360, 300)";
  // The run defaults.
  EXPECT_EQ(h->ocmo_return_if_error, 0);
  EXPECT_EQ(h->ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL], 0);
  EXPECT_EQ(h->ocmo_do_optredeems[OCMO_OPTRTYPE_MANDATORY], 2);
  EXPECT_EQ(h->ocmo_stats_pct_princ, 100.0);
  EXPECT_EQ(h->ocmo_stats_pct_int, 100.0);
  EXPECT_EQ(h->ocmo_cashflows_force_daycount_method, -1);
  EXPECT_EQ(h->ocmo_cashflows_force_businessday_method, -1);
  EXPECT_EQ(h->ocmo_stats_force_daycount_method, -2);
  EXPECT_EQ(h->ocmo_stats_force_businessday_method, -2);
  EXPECT_EQ(h->ocmo_disc_margin, 8888888.0);
  EXPECT_EQ(h->ocmo_force_use_duebill, -1);
  EXPECT_EQ(h->ocmo_cfassum.cfa_n_balloon_extensions, 1);
  for (const cfa_balloonext &e : h->ocmo_cfassum.cfa_vballoon_extensions) {
    EXPECT_EQ(e.balloonext_amort_type, 99);
    EXPECT_EQ(e.balloonext_pct_extend, 100.0);
    EXPECT_EQ(e.balloonext_matured_nmonths, -1);
  }
  EXPECT_EQ(h->ocmo_cfassum.cfa_ratemod.cfaratemod_applyto, 255);
  EXPECT_EQ(h->ocmo_cfassum.cfa_loss_servicer_advance_p_frac, 1.0);
  EXPECT_EQ(h->ocmo_cfassum.cfa_loss_servicer_advance_i_frac, 1.0);
  EXPECT_EQ(h->ocmo_run_stage, 1);
  EXPECT_EQ(h->ocmo_handle_index, 0);
  EXPECT_EQ(h->ocmo_prefund_loan_payint, 1);
  EXPECT_EQ(h->ocmo_topmost_ocmop, h);
  EXPECT_EQ(h->ocmo_parent_ocmop, nullptr);
  ocmo_free(&h);
  EXPECT_EQ(h, nullptr);
  ocmo_free(&h); // a second free of the same variable does nothing
  ocmo_free(nullptr);
}

// The deal clock comes from the deal file: DEAL_CLOCK_INFO's DEAL_FIRSTPAY_DATE when given (the
// first block's earlier NEXT date does not move it), else the first block's NEXT date. Three
// sequential tranches and the residual open with the built-in stages, their collateral vectors
// sized after parse.
TEST(OpenDeal, DealClockFromTheDealFile) {
  struct Case {
    const char *deal;
    int32_t anchor;
    std::vector<std::string> names;
    std::vector<double> faces;
  };
  const Case cases[] = {
      {"PLAINDEAL", 20240225, {"R", "A", "B"}, {0.0, 6000000.0, 4000000.0}},
      {"SEQDEAL", 20240325, {"R", "A", "B", "C"}, {0.0, 5000000.0, 3000000.0, 2000000.0}},
  };
  for (const Case &c : cases) {
    OpenSlots slots;
    OCMOMISC s = quiet_settings();
    OCMO *h = open_fixture(&s, c.deal);
    ASSERT_NE(h, nullptr) << c.deal << ": " << text(s.ocmomisc_err_msg1);
    const cmo *deal = h->ocmo_cmop;
    EXPECT_EQ(deal->clock.curper_anchor_date, c.anchor) << c.deal;
    EXPECT_EQ(deal->deal_payday, c.anchor % 100) << c.deal;
    EXPECT_EQ(ocmo_month2date(h, 1), c.anchor) << c.deal;
    // The collateral vectors after parse: the longer pool's 360 months from period 1 and one
    // spare period, for the history and the cash flows alike.
    EXPECT_EQ(deal->store.max_coll_nper, 361) << c.deal;
    EXPECT_EQ(deal->vect_len, 361) << c.deal;
    EXPECT_EQ(deal->store.cf_vectsize, 361) << c.deal;
    EXPECT_EQ(deal->alloc_vect_len, deal->vect_len) << c.deal;
    ASSERT_EQ(h->ocmo_max_trancheno, static_cast<int32_t>(c.names.size()) - 1) << c.deal;
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(text(h->ocmo_tranche_names[i]), c.names[i]) << c.deal << " " << i;
      EXPECT_EQ(h->ocmo_tr_orig_face[i], c.faces[i]) << c.deal << " " << i;
    }
    ocmo_free(&h);
  }
}

// The plain deal to run (three sequential tranches and the residual over two fixed-rate pools,
// no classes, one principal rule) opens. Tranches A, B and C can count as paid down while they
// have a balance (state 2): none holds the surplus block, which would be the residual's first
// block, and the residual has none; the residual without a balance cannot (0). The deal is in
// US dollars.
TEST(OpenDeal, PlainRunDealOpens) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  OCMO *h = open_fixture(&s, "PLAINRUN");
  ASSERT_NE(h, nullptr) << text(s.ocmomisc_err_msg1);
  const cmo *deal = h->ocmo_cmop;
  ASSERT_EQ(h->ocmo_max_trancheno, 3);
  const char *names[] = {"R", "A", "B", "C"};
  const double faces[] = {0.0, 5000000.0, 3000000.0, 2000000.0};
  const int8_t states[] = {0, 2, 2, 2};
  int i = 0;
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next, ++i) {
    ASSERT_LT(i, 4);
    EXPECT_EQ(text(h->ocmo_tranche_names[i]), names[i]) << i;
    EXPECT_EQ(h->ocmo_tr_orig_face[i], faces[i]) << i;
    EXPECT_EQ(t->t_pd_with_bal, states[i]) << names[i];
  }
  EXPECT_EQ(i, 4);
  for (int list = 0; list < 2; ++list) EXPECT_EQ(deal->run.cmo_ncurrencies[list], 1) << list;
  ocmo_free(&h);
}

// The handle shows the deal's highest group number and its group vector: PLAINRUN has only
// group 0, RUNDEAL groups 0, 1 and 2.
TEST(OpenDeal, HandleShowsTheGroups) {
  const struct {
    const char *deal;
    int32_t ngroups;
  } cases[] = {{"PLAINRUN", 0}, {"RUNDEAL", 2}};
  for (const auto &c : cases) {
    OpenedDeal d(c.deal);
    const OCMO *h = d.h;
    ASSERT_NE(h, nullptr) << c.deal << ": " << text(d.settings.ocmomisc_err_msg1);
    const cmo *deal = d.deal();
    EXPECT_EQ(h->ocmo_ngroups, c.ngroups) << c.deal;
    EXPECT_EQ(h->ocmo_vgroups, static_cast<void *>(deal->v_groups)) << c.deal;
    group **groups = static_cast<group **>(h->ocmo_vgroups);
    for (int32_t g = 0; g <= h->ocmo_ngroups; ++g) {
      ASSERT_NE(groups[g], nullptr) << c.deal << g;
      EXPECT_EQ(groups[g]->gp_no, g) << c.deal;
    }
  }
}

// Changed copies of the sequential deal: each open ends with the message of the stage or check
// that refuses the change (or opens), never with a crash.
TEST(OpenDeal, ChangedSequentialDealsEndWithTheirMessage) {
  const std::string head = "! MUT.CDI REVISED 20240101 #CMOVER_3.4E\n! Settlement date: 20240130\n";
  const std::string tranches = "TRANCHE \"A\" SEN_SEQ\nBLOCK 5000000 AT 5 DELAY 24 NEXT 20240325\n"
                               "TRANCHE \"B\" SEN_SEQ\nBLOCK 3000000 AT 5.25\n";
  const std::string io = "TRANCHE \"X\" SEN_SEQ\nBLOCK 1000000 AT 1 NOTIONAL\n";
  const std::string collat = "GROUP 0\nCOLLATERAL\nGNMA 20240101 1 0\n"
                             "M L1 FNMA 00 6.5 1 6000000 0.25 0.25 360 360\n"
                             "M L2 FNMA 00 6.0 1 4000000 0.25 0.25 300 300\nPAYMENT_RULES\n";
  struct Case {
    const char *why;
    std::string text;
    const char *message; // NULL: the deal opens
  } cases[] = {
      {"unchanged", head + tranches + collat, nullptr},
      {"portfolio string", head + "PORTFOLIO_STRING \"COMPLETE\"\n" + tranches + collat,
       "Stage PORTFOLIO_DECODE is not supported yet"},
      {"notional block", head + tranches + io + collat,
       "Stage ORIG_NOTIONAL_BALS is not supported yet"},
      {"no collateral lines", head + tranches + "PAYMENT_RULES\n",
       "No collateral (pools) information."},
      {"no tranche", head + "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240325\n" + collat,
       "Deal must have at least one tranche "},
      // Without blocks and DEAL_CLOCK_INFO the deal has no first pay date to count periods from.
      {"no tranche and no clock", head + collat,
       "CM_CURPER_TO_DEAL_PAYDATE: cmo_curper_anchor_date unknown yet"},
  };
  for (const Case &c : cases) {
    TempDir dir("ocmo_open_changed");
    dir.put("mut.cdi", c.text);
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    OpenSlots slots;
    OCMOMISC s = quiet_settings();
    OCMO *h = ocmo_deal(&s, dirs.c_str(), "MUT", 0, 0, 0, 0, nullptr, nullptr);
    if (!c.message) {
      EXPECT_NE(h, nullptr) << c.why << ": " << text(s.ocmomisc_err_msg1);
    } else {
      EXPECT_EQ(h, nullptr) << c.why;
      EXPECT_NE(text(s.ocmomisc_err_msg1).find(c.message), std::string::npos)
          << c.why << ": " << text(s.ocmomisc_err_msg1);
    }
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
}

TEST(OpenDeal, ParseOpensWithoutSettings) {
  OpenSlots slots;
  OCMO *h = ocmo_parse(kOpenDirs.c_str(), "PLAINDEAL", 0, 0, 0, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->ocmo_ocmomiscp, nullptr);
  EXPECT_EQ(h->ocmo_max_trancheno, 2);
  ocmo_free(&h);
  // Without settings the parse report is shown, and it waits for Return while a file is read:
  // standard input at its end lets it go on.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  EXPECT_EQ(ocmo_parse(kOpenDirs.c_str(), "BADRECORD", 0, 0, 0, nullptr, nullptr), nullptr)
      << "a parse error without settings record leaves only the NULL result";
}

TEST(OpenDeal, PenaltySwitchReachesTheHandle) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  s.ocmomisc_altercollat.altc_include_prepaypenalty = 0x104;
  OCMO *h = open_fixture(&s, "PLAINDEAL");
  ASSERT_NE(h, nullptr) << text(s.ocmomisc_err_msg1);
  EXPECT_EQ(h->ocmo_cfassum.cfa_include_prepaypenalty, 0x104);
  ocmo_free(&h);
}

// The rating agencies the deal's ratings use, in the order the deal file first used them, with
// their full names and codes (the built-in agency table: no RAT_AGCY.IDL beside the fixtures),
// and the summary of the first optional redemption: a number PRICE_P is its price, a formula's
// price is known only in a run. A deal without ratings or redemptions shows none.
TEST(OpenDeal, RatingAgenciesAndRedemptionSummary) {
  struct Case {
    const char *deal;
    std::vector<std::string> names, codes;
    int32_t has_call, several;
    const char *first_call; // nullptr: no record
    double price;
    int32_t kind;
  } cases[] = {
      {"PLAINDEAL", {}, {}, 0, 0, nullptr, 0.0, OCMO_OPTRTYPE_OPTIONAL},
      {"RATEDEAL",
       {"Standard & Poor's Ratings Services", "Moody's Investors Service"},
       {"SP", "MD"},
       1, 1, "CLEANUP", 100.0, OCMO_OPTRTYPE_OPTIONAL},
      {"CALLDEAL", {}, {}, 1, 0, "CALL", OCMO_OPTREDEEM_PRICE_IN_RUN, OCMO_OPTRTYPE_MANDATORY},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.deal);
    OpenSlots slots;
    OCMOMISC s = quiet_settings();
    OCMO *h = open_fixture(&s, c.deal);
    ASSERT_NE(h, nullptr) << text(s.ocmomisc_err_msg1);
    ASSERT_EQ(h->ocmo_n_rating_agencies, static_cast<int32_t>(c.names.size()));
    if (c.names.empty()) {
      EXPECT_EQ(h->ocmo_rating_agencies, nullptr);
      EXPECT_EQ(h->ocmo_rating_agency_codes, nullptr);
    }
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(text(h->ocmo_rating_agencies[i]), c.names[i]) << i;
      EXPECT_EQ(text(h->ocmo_rating_agency_codes[i]), c.codes[i]) << i;
    }
    EXPECT_EQ(h->ocmo_optredeem_params[0], c.has_call);
    EXPECT_EQ(h->ocmo_optredeem_params[1], c.several);
    const auto *first = static_cast<const cmo_optredeem *>(h->ocmo_optredeem_recp);
    if (c.first_call) {
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first, h->ocmo_cmop->items.records.optredeems) << "the deal's own record";
      EXPECT_STREQ(first->optr_name.text, c.first_call);
    } else {
      EXPECT_EQ(first, nullptr);
    }
    EXPECT_EQ(h->ocmo_optredeem_price, c.price);
    EXPECT_EQ(h->ocmo_optredeem_kind, c.kind);
    EXPECT_EQ(h->ocmo_optredeem_dates, nullptr);
    EXPECT_EQ(h->ocmo_optredeem_flags, nullptr);
    ocmo_free(&h);
  }
}

TEST(OpenDeal, DummyDealReadsNoFile) {
  OCMOMISC s = quiet_settings();
  OCMO *h = ocmo_deal(&s, "/nonexistent /nonexistent", ocmo_dummy_dealname(), 0, 0, 0, 0, nullptr,
                      nullptr);
  ASSERT_NE(h, nullptr) << text(s.ocmomisc_err_msg1);
  EXPECT_EQ(text(h->ocmo_dealname), "DUMMY_DEALNAME_STATS");
  EXPECT_EQ(h->ocmo_run_stage, 1);
  ocmo_free(&h);
  std::string equal_text = "DUMMY_DEALNAME_STATS";
  EXPECT_EQ(ocmo_deal(&s, "/nonexistent /nonexistent", equal_text.c_str(), 0, 0, 0, 0, nullptr,
                      nullptr),
            nullptr)
      << "an equal text elsewhere is a deal name, looked up";
  ocmo_settings_clear_error_area(&s);
}

TEST(OpenDeal, FailedOpensReturnNullWithTheirReason) {
  OpenSlots slots;
  struct Case {
    const char *what;
    const char *name;
    int32_t mode;
    long settle;
    void (*prepare)(OCMOMISC &);
    int32_t kind;
    const char *msg1; // a prefix of the message
  };
  const Case cases[] = {
      {"parse error", "BADRECORD", 0, 0, nullptr, 2, "Tranche declared twice: A"},
      {"missing deal file", "NODEAL", 0, 0, nullptr, 2, "For deal NODEAL CDI file"},
      {"seasoned settlement date", "PLAINDEAL", 1, 12345, nullptr, 0,
       "OCMO_DEAL: invalid settlement date format (12345).  Must be YYYYMMDD"},
      {"refused record", "PLAINDEAL", 0, 0,
       [](OCMOMISC &s) { s.ocmomisc_altercollat.altc_include_prepaypenalty = 0x40; }, 5,
       "Invalid value 64 of ocmomisc_altercollat.altc_include_prepaypenalty "},
  };
  for (const Case &c : cases) {
    OCMOMISC s = quiet_settings();
    if (c.prepare) c.prepare(s);
    HookLog log;
    install(s, log);
    EXPECT_EQ(open_fixture(&s, c.name, c.mode, c.settle), nullptr) << c.what;
    EXPECT_EQ(text(s.ocmomisc_err_msg1).rfind(c.msg1, 0), 0u)
        << c.what << ": " << text(s.ocmomisc_err_msg1);
    EXPECT_EQ(s.ocmomisc_err_kind, c.kind) << c.what;
    EXPECT_EQ(s.ocmomisc_opening_ocmop, nullptr) << c.what;
    ocmo_settings_clear_error_area(&s);
  }
  OCMOMISC s = quiet_settings();
  OCMO *h = open_fixture(&s, "PLAINDEAL", 0, 12345);
  EXPECT_NE(h, nullptr) << "in pricing mode the date is neither checked nor used";
  ocmo_free(&h);
}

TEST(OpenDeal, ParseErrorReportsItsRecord) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  ASSERT_EQ(open_fixture(&s, "BADRECORD"), nullptr);
  EXPECT_EQ(s.ocmomisc_err_recno, 5) << "the second TRANCHE record is line 5";
  EXPECT_EQ(text(s.ocmomisc_err_record).rfind("TRANCHE \"A\"", 0), 0u)
      << text(s.ocmomisc_err_record);
  EXPECT_EQ(text(s.ocmomisc_err_filename), kOpenDir + "/BADRECORD.CDI") << "the name it opened";
  ocmo_settings_clear_error_area(&s);
  EXPECT_EQ(s.ocmomisc_err_filename, nullptr);
  // Failures before any input is read name no file: a bad settlement date, a missing deal file.
  ASSERT_EQ(open_fixture(&s, "PLAINDEAL", 1, 12345), nullptr);
  EXPECT_EQ(s.ocmomisc_err_filename, nullptr) << text(s.ocmomisc_err_msg1);
  ASSERT_EQ(open_fixture(&s, "NODEAL"), nullptr);
  EXPECT_EQ(s.ocmomisc_err_filename, nullptr) << text(s.ocmomisc_err_msg1);
  ocmo_settings_clear_error_area(&s);
}

// The texts of a failed open's report are the caller's record's alone: an open through the same
// record releases the last failure's texts before it writes its own, and clearing the error area
// releases the rest, so that under the leak checker nothing stays behind, whatever stage stopped
// the open (parsing, a run-time error at a line of the deal file, the deal file not found). A
// caller that keeps the record and neither reopens nor clears it keeps those texts.
TEST(OpenDeal, FailedOpenLeavesItsTextsOnlyInTheCallersRecord) {
  TempDir dir("ocmo_open_failed");
  dir.put("noclock.cdi", "! NOCLOCK.CDI REVISED 20240101 #CMOVER_3.4E\n"
                         "! Settlement date: 20240130\nGROUP 0\nCOLLATERAL\nGNMA 20240101 1 0\n"
                         "M L1 FNMA 00 6.5 1 6000000 0.25 0.25 360 360\nPAYMENT_RULES\n");
  dir.put("badrecord.cdi", "! BADRECORD.CDI REVISED 20240101 #CMOVER_3.4E\n"
                           "TRANCHE \"A\" SEN_SEQ\nBLOCK 1000 AT 5\nTRANCHE \"A\" SEN_SEQ\n");
  const std::string dirs = dir.dir.string() + " " + dir.dir.string();
  const struct {
    const char *name, *msg1;
  } cases[] = {{"BADRECORD", "First block needs explicit DELAY"},
               {"NOCLOCK", "CM_CURPER_TO_DEAL_PAYDATE: cmo_curper_anchor_date unknown yet"},
               {"NODEAL", "For deal NODEAL CDI file"}};
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  for (int round = 0; round < 2; ++round) {
    for (const auto &c : cases) {
      EXPECT_EQ(ocmo_deal(&s, dirs.c_str(), c.name, 0, 0, 0, 0, nullptr, nullptr), nullptr);
      EXPECT_EQ(text(s.ocmomisc_err_msg1).rfind(c.msg1, 0), 0u)
          << c.name << ": " << text(s.ocmomisc_err_msg1);
      EXPECT_EQ(s.ocmomisc_err_textsp, &s) << c.name << ": the texts are this record's";
    }
  }
  ocmo_settings_clear_error_area(&s);
  for (char *slot : {s.ocmomisc_err_msg1, s.ocmomisc_err_msg2, s.ocmomisc_err_msg3,
                     s.ocmomisc_err_report, s.ocmomisc_err_record, s.ocmomisc_err_filename})
    EXPECT_EQ(slot, nullptr);
}

// A stage without handler (a handler table may leave one empty) stops the open: the failure comes
// back the way every failure of an open does.
TEST(OpenDeal, StageWithoutHandlerFailsTheOpen) {
  OpenSlots slots;
  slots.table.stage[CM_STAGE_DEAL_TREE_POST] = nullptr;
  OCMOMISC s = quiet_settings();
  EXPECT_EQ(open_fixture(&s, "PLAINDEAL"), nullptr);
  const std::string msg = text(s.ocmomisc_err_msg1);
  EXPECT_EQ(msg.rfind("Stage ", 0), 0u) << msg;
  EXPECT_NE(msg.find(" is not supported yet"), std::string::npos) << msg;
  EXPECT_NE(s.ocmomisc_err_kind, 0);
  EXPECT_EQ(s.ocmomisc_opening_ocmop, nullptr);
  ocmo_settings_clear_error_area(&s);
}

TEST(OpenDeal, CallStartHookRunsAtOpenAndFree) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  HookLog log;
  install(s, log);
  OCMO *h = open_fixture(&s, "PLAINDEAL");
  ASSERT_NE(h, nullptr) << text(s.ocmomisc_err_msg1);
  ocmo_free(&h);
  EXPECT_EQ(log.codes, (std::vector<int32_t>{OCMOCALLSTART_DEAL, OCMOCALLSTART_FREE}));
  EXPECT_EQ(log.with_settings, (std::vector<bool>{true, false}));
  EXPECT_EQ(log.with_handle, (std::vector<bool>{false, true}));

  HookLog freed;
  OCMOMISC *made = ocmo_setup_ocmomiscp(nullptr, OCMOMISC_SETUP_MINIMAL);
  install(*made, freed);
  void *p = made;
  ASSERT_EQ(ocmo_free_struct(nullptr, 0, &p), 0);
  EXPECT_EQ(freed.codes, (std::vector<int32_t>{OCMOCALLSTART_FREE_STRUCT}));
}

// Many opens and frees in a row: under the sanitizers, nothing may stay behind.
TEST(OpenDeal, RepeatedOpensAndFreesLeaveNothing) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  for (int i = 0; i < 200; ++i) {
    OCMO *h = open_fixture(&s, i % 2 ? "PLAINDEAL" : "BADRECORD");
    ASSERT_EQ(h != nullptr, i % 2 == 1) << i << ": " << text(s.ocmomisc_err_msg1);
    ocmo_free(&h);
  }
  ocmo_settings_clear_error_area(&s);
}

// A call-start hook that raises an error through ocmo_raise_errdie makes the calling entry point
// fail with the hook's message: the free is refused and the handle stays open.
TEST(OpenDeal, HookRaisingAnErrorFailsTheFree) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  s.ocmomisc_alteruse.altu_call_start_fcn =
      reinterpret_cast<ocmo_callback_fcn>(+[](OCMOCALLSTART *r, int32_t) {
        if (r->cs_call_code != OCMOCALLSTART_FREE) return;
        ERRINFO info{};
        info.errmsg = const_cast<char *>("host refuses the free");
        ocmo_raise_errdie(r->cs_ocmop, &info);
      });
  OCMO *h = open_fixture(&s, "PLAINDEAL");
  ASSERT_NE(h, nullptr) << text(s.ocmomisc_err_msg1);
  h->ocmo_return_if_error = 1;
  OCMO *kept = h;
  ocmo_free(&h);
  ASSERT_EQ(h, kept) << "the free failed";
  EXPECT_EQ(h->ocmo_magic, 13579);
  ERRINFO *info = ocmo_errinfo(h);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(text(info->errmsg).rfind("host refuses the free", 0), 0u) << text(info->errmsg);
  std::free(info->errfile);
  h->ocmo_cmop->altu->altu_call_start_fcn = nullptr;
  ocmo_free(&h);
  EXPECT_EQ(h, nullptr);
}
