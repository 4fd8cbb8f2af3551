// A fixture deal opened through the public interface for the period loop's tests, with its
// run's store set up, and stand-ins for the period services that other parts of the engine
// provide: each logs its call, and the rule-section stand-in records the cash it finds and
// spends it, as the payment rules would.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo.h"
#include "deal/items/blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/store_scenarios.h"
#include "payment/period/period_services.h"

inline std::string text(const char *t) { return t ? t : "(null)"; }

// What the stand-ins saw: the calls in order, the cash each main rule section found, and the
// period whose posting asks to stop (0: none).
struct StandInLog {
  std::vector<std::string> calls;
  std::vector<double> cash_seen;
  int32_t stop_at = 0;
};

inline StandInLog &stand_in_log() {
  static StandInLog log;
  return log;
}

inline const cm_period_services kStandIns = {
    [](cmop) { stand_in_log().calls.push_back("flags"); },
    [](cmop, int32_t non_payment) {
      stand_in_log().calls.push_back(non_payment ? "int-offfreq" : "int");
    },
    [](cmop deal) -> int32_t {
      stand_in_log().calls.push_back("post");
      return deal->curper == stand_in_log().stop_at ? 1 : 0;
    },
    [](cmop) { stand_in_log().calls.push_back("pda"); },
    [](cmop deal, int init, const char *section, payrule *) {
      stand_in_log().calls.push_back(std::string("rules") + (section ? ":" + std::string(section) : "") +
                                     (init ? "" : " (no init)"));
      double &cash = deal->items.rules.run.cmo_deal_cash;
      if (!section) stand_in_log().cash_seen.push_back(cash);
      cash = 0.0;
    },
};

// A fixture deal (PLAINDEAL by default) opened, with its store of scenario 0 set up.
struct OpenedDeal {
  OpenSlots slots;
  OCMOMISC settings = quiet_settings();
  OCMO *h = nullptr;
  cmop deal = nullptr;
  explicit OpenedDeal(const char *name = "PLAINDEAL") {
    h = open_fixture(&settings, name);
    if (!h) return;
    deal = h->ocmo_cmop;
    deal->store.fn_dskio = "MEMORY";
    cm_init_cmoio(deal, 0, nullptr);
    stand_in_log() = StandInLog{};
  }
  // A failed open leaves its report's texts in the settings record, which is the fixture's to
  // release.
  ~OpenedDeal() {
    if (h) ocmo_free(&h);
    ocmo_settings_clear_error_area(&settings);
  }
  OpenedDeal(const OpenedDeal &) = delete;
  OpenedDeal &operator=(const OpenedDeal &) = delete;

  trp tranche_no(int n) const {
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
      if (t->t_trno == n) return t;
    return nullptr;
  }
  // Runs the deal's periods on the stand-ins.
  void use_stand_ins() const { cm_period_run(deal).services = &kStandIns; }
};
