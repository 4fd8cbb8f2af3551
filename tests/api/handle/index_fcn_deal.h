// A fixture deal opened for the length of a test by a caller that gives the index values
// through its own index function, so that no index-history file is read: its floating coupons
// take the INITIAL INDEX values and the forecasts.
#pragma once

#include <cstdlib>
#include <string>

#include "api/handle/open_fixture.h"
#include "deal/record/deal.h"

inline void caller_index_fcn() {}

struct IndexFcnDeal {
  OpenSlots slots;
  OCMOMISC settings = with_index_fcn(quiet_settings());
  OCMO *h;

  explicit IndexFcnDeal(const char *name, const std::string &dirs = kOpenDirs)
      : h(ocmo_deal(&settings, dirs.c_str(), name, 0, 0, 0, 0, nullptr, nullptr)) {
    if (h) h->ocmo_return_if_error = 1;
  }
  ~IndexFcnDeal() { ocmo_free(&h); }
  IndexFcnDeal(const IndexFcnDeal &) = delete;
  IndexFcnDeal &operator=(const IndexFcnDeal &) = delete;

  static OCMOMISC with_index_fcn(OCMOMISC s) {
    s.ocmomisc_instruct_index_fcn = &caller_index_fcn;
    return s;
  }
  cmop deal() const { return h->ocmo_cmop; }
  std::string open_error() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
  std::string last_error() const {
    ERRINFO *info = ocmo_errinfo(h);
    if (!info) return "";
    std::free(info->errfile);
    return info->errmsg ? info->errmsg : "";
  }
};
