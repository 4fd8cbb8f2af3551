// Opening the fixture deals of tests/data/api/handle through the public interface. The parse
// driver's later stages are built by other parts of the engine step by step; a table that stubs
// the few whose work is not built yet lets a plain deal open end to end.
#pragma once

#include <string>

#include "api/handle/open_deal.h"
#include "api/handle/settings_record.h"
#include "api/ocmo.h"
#include "parser/driver/drive_slots.h"

inline const std::string kOpenDir = std::string(OCMO_TEST_DATA) + "/api/handle";
inline const std::string kOpenDirs = kOpenDir + " " + kOpenDir;

// The built-in handlers, with the stages whose work is not in the engine yet doing nothing;
// installed for the opens of its lifetime. The class-tree refresh and the rule validation are
// the payment side's; the post-parse drivers stop at pool clustering's run-start information and
// the balance checks after parse; the collateral terms and vector sizes after parse are not
// built.
struct OpenSlots {
  cm_drive_slots table = cm_drive_builtin_slots();
  OpenSlots() {
    for (int32_t stage : {CM_STAGE_REFRESH_CLASS_TREES, CM_STAGE_VALIDATE_RULES,
                          CM_STAGE_PROCESS_COLLAT_INFO, CM_STAGE_PROCESS_CDI_INFO,
                          CM_STAGE_PROCESS_DEAL_INFO, CM_STAGE_SIZE_VECTORS})
      table.stage[stage] = [](cmop) {};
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
