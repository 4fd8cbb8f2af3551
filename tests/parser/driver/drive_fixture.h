// Test support for the parse driver: a reader deal whose deal-file and update-file directories
// point at tests/data/parser/driver, a log that recording handlers write to, and a handler table
// of the test's own that fills every handler slot with a recording handler.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "deal/items/item_records.h"
#include "deal/input/reader_fixture.h"
#include "deal/runstate/currencies.h"
#include "parser/driver/dispatch.h"
#include "parser/driver/drive_slots.h"
#include "parser/driver/rectype.h"
#include "util/alloc.h"

inline const std::string kDriveDir = std::string(OCMO_TEST_DATA) + "/parser/driver/";

// What the recording handlers saw, in order.
inline std::vector<std::string> &drive_log() {
  static std::vector<std::string> log;
  return log;
}

// Logs the record type and the rest of the record.
inline int record_logger(cmop deal, int32_t rectype) {
  std::string rest = deal->rec_cursor ? deal->rec_cursor : "";
  while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  drive_log().push_back(std::string(cm_rectype_name(rectype)) + (rest.empty() ? "" : " " + rest));
  return 0;
}

// The stage handlers that the recording handlers stand in front of.
inline cm_stage_handler *stage_originals() {
  static cm_stage_handler originals[CM_STAGE_COUNT] = {};
  return originals;
}

// Logs the stage, then runs its own handler when it has one.
template <int S> void stage_logger(cmop deal) {
  drive_log().push_back(std::string("@") + cm_stage_name(S));
  if (cm_stage_handler own = stage_originals()[S]) own(deal);
}

template <int... S>
void fill_stages(cm_drive_slots &slots, std::integer_sequence<int, S...>) {
  ((stage_originals()[S] = slots.stage[S], slots.stage[S] = &stage_logger<S>), ...);
}

// A handler table of the test's own: the built-in table with every empty record slot, and the
// BLOCK, GROUP, GROUP_MISCINFO, TRANCHE, tranche identifier, collateral and PAYMENT_RULES slots
// (whose records the order tests write as placeholders), filled with a recording handler and a
// recording handler in front of every stage. A deal parses with it once attached.
struct TestSlots {
  cm_drive_slots table = cm_drive_builtin_slots();
  explicit TestSlots(bool fill = true) {
    drive_log().clear();
    if (!fill) return;
    for (int32_t t : {CMO_RT_BLOCK, CMO_RT_GROUP, CMO_RT_GROUP_MISCINFO, CMO_RT_TRANCHE})
      table.record[t] = nullptr;
    for (int32_t t : {CMO_RT_TRANCHE_CUSIP, CMO_RT_TRANCHE_FACTOR, CMO_RT_TRANCHE_MISCINFO})
      table.record[t] = nullptr;
    for (int32_t t : {CMO_RT_COLLATERAL, CMO_RT_REINV_COLLATERAL}) table.record[t] = nullptr;
    table.record[CMO_RT_PAYMENT_RULES] = nullptr; // a placeholder record of the order tests
    for (auto &h : table.record)
      if (!h) h = &record_logger;
    fill_stages(table, std::make_integer_sequence<int, CM_STAGE_COUNT>{});
    // The links after the last record need the declarations the placeholders stand for: the
    // order tests only record the stage.
    stage_originals()[CM_STAGE_AFTER_LAST_RECORD] = nullptr;
    // The driver's test deals declare no pools and are not torn down as parsed deals (whose
    // memory blocks the full teardown releases): the pool check and the first sizing of the
    // vectors only record their stage.
    stage_originals()[CM_STAGE_CHECK_POOLS] = nullptr;
    stage_originals()[CM_STAGE_IMALLOC_VECTS] = nullptr;
    // The history's latest-update services are not built yet: the history stage only records.
    stage_originals()[CM_STAGE_HISTORY_CDUS] = nullptr;
    // The post-parse drivers have their own tests; their steps wait for services these deals lack.
    stage_originals()[CM_STAGE_PROCESS_COLLAT_INFO] = nullptr;
    stage_originals()[CM_STAGE_PROCESS_CDI_INFO] = nullptr;
    stage_originals()[CM_STAGE_PROCESS_DEAL_INFO] = nullptr;
    stage_originals()[CM_STAGE_BLOCK_XRS_GROUPNO] = nullptr;
    // The run initialisation is the payment layer's service, not installed here.
    stage_originals()[CM_STAGE_PAYMENT_INIT] = nullptr;
  }
  void attach(cmo &deal) const { deal.drive_slots = &table; }
};

// Dispatches the whole text (as a merge-text call: no end-of-file stages) and returns the jump
// value; the records seen are in drive_log().
inline int dispatch_text(ReaderDeal &r, const std::string &text) {
  r.load(text);
  return r.land([&] {
    if (!cm_drive_next_record(&r.deal)) cm_pars_cdiu_events(&r.deal, 0, 1);
  });
}

// The records of drive_log(), without the stages.
inline std::vector<std::string> logged_records() {
  std::vector<std::string> out;
  for (const std::string &s : drive_log())
    if (s[0] != '@') out.push_back(s);
  return out;
}

// A reader deal named DRIVEDEAL with its directories set.
struct DriveDeal : ReaderDeal {
  explicit DriveDeal(const std::string &cdu_sub = "cdu", const std::string &cdi = kDriveDir) {
    deal.deal_name = "DRIVEDEAL";
    deal.cdi_dir = orvexsys_cpymalloc(cdi.c_str(), &deal.ctx);
    deal.cdu_dir = orvexsys_cpymalloc((kDriveDir + cdu_sub).c_str(), &deal.ctx);
  }
  ~DriveDeal() {
    cm_free_item_records(&deal);
    cm_free_env_currencies(&deal, &env); // the currency files of the currency-data stage
    // The number-to-record vectors that the links after the last record make.
    orvexsys_free(deal.items.cmo_vtranches, 0, &deal.ctx);
    orvexsys_free(deal.items.cmo_blkp_vect, 0, &deal.ctx);
    deal.items.cmo_vtranches = nullptr;
    deal.items.cmo_blkp_vect = nullptr;
    orvexsys_free(deal.cdi_dir, 0, &deal.ctx);
    orvexsys_free(deal.cdu_dir, 0, &deal.ctx);
    deal.cdi_dir = deal.cdu_dir = nullptr;
  }
};
