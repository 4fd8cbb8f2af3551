// Opening the fixture deals of tests/data/api/handle through the public interface. The parse
// driver's later stages are built by other parts of the engine step by step; a table that fills
// every stage still without a handler with one that does nothing lets a plain deal open end to
// end.
#pragma once

#include <string>

#include "api/handle/open_deal.h"
#include "api/handle/settings_record.h"
#include "api/ocmo.h"
#include "clock/clock_setup.h"
#include "parser/driver/drive_slots.h"

inline const std::string kOpenDir = std::string(OCMO_TEST_DATA) + "/api/handle";
inline const std::string kOpenDirs = kOpenDir + " " + kOpenDir;

// The built-in handlers, with every empty stage slot doing nothing; installed for the opens of
// its lifetime. The deal clock's set-up from the deal file's first pay date has no stage of its
// own yet: here it follows the first sizing of the vectors, after the header records. The
// post-parse drivers stop at steps not built yet (pool clustering's run-start information, the
// balance checks after parse), and so does the payment-rule validation (the item names of the
// rule arguments): their stages do nothing here.
struct OpenSlots {
  cm_drive_slots table = cm_drive_builtin_slots();
  OpenSlots() {
    for (cm_stage_handler &h : table.stage)
      if (!h) h = [](cmop) {};
    for (int32_t stage : {CM_STAGE_PROCESS_COLLAT_INFO, CM_STAGE_PROCESS_CDI_INFO,
                          CM_STAGE_PROCESS_DEAL_INFO, CM_STAGE_VALIDATE_RULES})
      table.stage[stage] = [](cmop) {};
    table.stage[CM_STAGE_IMALLOC_VECTS] = [](cmop deal) {
      cm_drive_builtin_slots().stage[CM_STAGE_IMALLOC_VECTS](deal);
      cm_setup_deal_abs_clock_info(deal, 0);
    };
    ocmo_set_open_drive_slots(&table);
  }
  ~OpenSlots() { ocmo_set_open_drive_slots(nullptr); }
  OpenSlots(const OpenSlots &) = delete;
  OpenSlots &operator=(const OpenSlots &) = delete;
};

// A settings record set up as "MINIMAL" with its messages hidden.
inline OCMOMISC quiet_settings() {
  OCMOMISC s{};
  ocmo_setup_ocmomiscp(&s, OCMOMISC_SETUP_MINIMAL);
  s.ocmomisc_hide_errmsgs = 1;
  return s;
}

inline OCMO *open_fixture(OCMOMISC *settings, const char *name, int32_t mode = 0,
                          long settle = 0) {
  return ocmo_deal(settings, kOpenDirs.c_str(), name, mode, settle, 0, 0, nullptr, nullptr);
}
