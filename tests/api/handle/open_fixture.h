// Opening the fixture deals of tests/data/api/handle through the public interface, with the
// engine's services installed.
#pragma once

#include <cstdlib>
#include <string>

#include "api/handle/engine_install.h"
#include "api/handle/open_deal.h"
#include "api/handle/settings_record.h"
#include "api/ocmo.h"
#include "deal/runstate/engine_services.h"
#include "parser/driver/drive_slots.h"

inline const std::string kOpenDir = std::string(OCMO_TEST_DATA) + "/api/handle";
inline const std::string kOpenDirs = kOpenDir + " " + kOpenDir;

// The built-in handlers, installed for the opens of its lifetime, with the engine's services.
struct OpenSlots {
  cm_drive_slots table = cm_drive_builtin_slots();
  OpenSlots() {
    ocmo_set_open_drive_slots(&table);
    cm_install_engine_services();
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

// Quiet settings that give back, when they go, the error texts a failed open leaves in them, so a
// test that stops at a failed open does not leak them.
struct QuietSettings : OCMOMISC {
  explicit QuietSettings(int32_t setup = OCMOMISC_SETUP_MINIMAL) : OCMOMISC{} {
    ocmo_setup_ocmomiscp(this, setup);
    ocmomisc_hide_errmsgs = 1;
  }
  ~QuietSettings() { ocmo_settings_clear_error_area(this); }
  QuietSettings(const QuietSettings &) = delete;
  QuietSettings &operator=(const QuietSettings &) = delete;
};

inline OCMO *open_fixture(OCMOMISC *settings, const char *name, int32_t mode = 0,
                          long settle = 0) {
  return ocmo_deal(settings, kOpenDirs.c_str(), name, mode, settle, 0, 0, nullptr, nullptr);
}

// The handle's last error message without the context the error routine appends: the lines of
// the parse position, and the run time of a deal whose clock stands at a period.
inline std::string handle_last_error(OCMO *h) {
  ERRINFO *info = ocmo_errinfo(h);
  if (!info) return "";
  std::free(info->errfile);
  std::string text = info->errmsg ? info->errmsg : "";
  text = text.substr(0, text.find('\n'));
  const size_t at = text.rfind(", (at time ");
  return at == std::string::npos ? text : text.substr(0, at);
}
