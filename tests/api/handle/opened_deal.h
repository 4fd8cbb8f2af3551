// A fixture deal opened through the public interface for the length of a test, with the messages
// of its errors as a caller reads them.
#pragma once

#include <cstdlib>
#include <string>

#include "api/handle/open_fixture.h"
#include "deal/record/deal.h"

struct OpenedDeal {
  OpenSlots slots;
  OCMOMISC settings = quiet_settings();
  OCMO *h;

  // `dirs`: the deal and update directories, those of tests/data/api/handle by default.
  explicit OpenedDeal(const char *name = "PLAINDEAL", const std::string &dirs = kOpenDirs)
      : h(ocmo_deal(&settings, dirs.c_str(), name, 0, 0, 0, 0, nullptr, nullptr)) {
    if (h) h->ocmo_return_if_error = 1;
  }
  ~OpenedDeal() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&settings); // a failed open's texts are the record's
  }
  OpenedDeal(const OpenedDeal &) = delete;
  OpenedDeal &operator=(const OpenedDeal &) = delete;

  cmop deal() const { return h->ocmo_cmop; }

  // The last error's message as a caller reads it.
  std::string last_error() const { return handle_last_error(h); }
};
