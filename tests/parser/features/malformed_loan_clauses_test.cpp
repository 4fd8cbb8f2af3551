// Malformed STUDENT_LOAN, REVERSE_MORTGAGE, BENEFIT_PROGRAM and footnote texts: random texts
// drawn from their own words and the characters around them must come out as records or as
// errors raised through the deal, never as a crash or a leak (run under the sanitizers), with
// errors taken and the readers going on or with errors ending the read. Seeds are fixed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deal/record/index_env_fixture.h"
#include "parser/features/benefit_program_lists.h"
#include "parser/features/loan_feature_fixture.h"
#include "parser/features/reverse_mortgages.h"
#include "parser/features/student_loans.h"
#include "parser/records/footnote_lists.h"
#include "support/random_pick.h"
#include "support/taking_trap.h"

namespace {

// clang-format off
const std::vector<std::string> kWords = {
    "(", ")", "(", ")", " ", " ", " ", "\"", "&", ":", "<", ">", "<COMMENT:", "5", "0", "-3", "1.5",
    "20240115", "99999999999", "STATUS", "\"SCHOOL\"", "\"IN_IBR\"", "NMON_TO_REPAY", "NMON_SINCE_REPAY",
    "NMON_TO_STATUS", "GRACE", "REPAY", "IN_IBR", "POST_IBR", "INDEXTYPE", "\"LIBOR_1MO\"", "MARGIN",
    "SG", "RIP", "SGDFRIPX", "INT_DEFER_FLAG", "PRN_DEFER_FLAG", "YES", "NO", "MINPMT_AMT", "SAP",
    "GUAR_PCT", "ACCRUEDINT", "REPAY_STEPUP", "NEXTSTEP", "BENEFIT_PROGRAM", "\"BP\"", "\"SBP\"",
    "PER_UNIT_SERV_FEE", "MAX", "LOAN_TYPE", "PLUS", "SAP_RATE_EXPR", "DESCR", "TYPE", "\"HECM\"",
    "SCHED_PMT", "INIT", "AVAILABLE_LOC", "INIT_PER_LEN", "PRINCIPAL_LIMIT", "DIRECT", "X", "\t"};
// clang-format on

std::string random_text(Rng &rng, size_t max_words) {
  std::string text;
  for (size_t n = pick(rng, max_words + 1); n > 0; --n) text += pick_of(rng, kWords);
  return text;
}

struct ClauseDeal : LoanLine {
  IndexEnv index_env{deal, false};
  ClauseDeal(const std::string &text, int32_t level) : LoanLine(text.c_str(), level) {
    pip->pi_remterm = 120;
    pip->pi_origterm = 360;
    pip->pi_factor = 1.0;
    for (const char *name : {"BP", "SBP"}) {
      auto p = std::make_unique<cmobpp>();
      p->name = name;
      p->stl = name[0] == 'S' ? 1 : 0;
      deal.benefit_programs.list.push_back(std::move(p));
    }
  }
};

TEST(MalformedLoanClauses, EveryReaderEndsInARecordOrAMessage) {
  Rng rng(20261228);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random_text(rng, 16);
    const int32_t level = chance(rng, 50) ? 20 : 0;
    ClauseDeal d(text, level);
    std::unique_ptr<TakingTrap> trap;
    if (chance(rng, 50)) trap = std::make_unique<TakingTrap>(&d.deal, true);
    const int reader = static_cast<int>(pick(rng, 4));
    footnote *list = nullptr;
    d.land([&] {
      switch (reader) {
      case 0: cm_pars_student_loan(&d.deal, d.pip); break;
      case 1: cm_pars_reverse_mortgage(&d.deal, d.pip); break;
      case 2: cm_pars_loan_bp_info(&d.deal, d.pip); break;
      default: list = cm_pars_footnote_list(&d.deal, "ITEM", static_cast<int32_t>(pick(rng, 3)));
      }
    });
    cmo_free_footnote_list(&d.deal, list);
  }
}

} // namespace
