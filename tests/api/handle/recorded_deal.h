// A fixture deal opened with its calls recorded to a file for the length of a block (the free at
// its end is recorded too), and the recording's text once the deal is freed.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "api/handle/open_fixture.h"

struct RecordedDeal {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  RecordedDeal(const std::string &file, const char *deal) {
    s.ocmomisc_isr_fn = const_cast<char *>(file.c_str());
    h = open_fixture(&s, deal);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~RecordedDeal() {
    if (h) ocmo_free(&h);
    ocmo_settings_clear_error_area(&s); // a failed open's texts are the record's
  }
  RecordedDeal(const RecordedDeal &) = delete;
  RecordedDeal &operator=(const RecordedDeal &) = delete;
  std::string open_error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
};

inline std::string recorded_text(const std::string &file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
