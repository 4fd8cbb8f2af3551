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

  explicit OpenedDeal(const char *name = "PLAINDEAL") : h(open_fixture(&settings, name)) {
    if (h) h->ocmo_return_if_error = 1;
  }
  ~OpenedDeal() { ocmo_free(&h); }
  OpenedDeal(const OpenedDeal &) = delete;
  OpenedDeal &operator=(const OpenedDeal &) = delete;

  cmop deal() const { return h->ocmo_cmop; }

  // The last error's message without the context lines the error routine appends.
  std::string last_error() const {
    ERRINFO *info = ocmo_errinfo(h);
    if (!info) return "";
    std::free(info->errfile);
    const std::string text = info->errmsg ? info->errmsg : "";
    return text.substr(0, text.find('\n'));
  }
};
