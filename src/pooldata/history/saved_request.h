// The request settings of a connection that the history readers change while they work (the
// request kind, the directory and the access flag; for a factor check also the as-of month and
// the tape letter), put back on every way out.
#pragma once

#include <cstdint>

#include "pooldata/masterlist/master_pool_list.h"

struct saved_request {
  mpl *m;
  int32_t kind;
  const char *dir;
  int32_t access;
  bool with_asof; // also put back the as-of month and the tape letter
  int32_t asof_month;
  char letter;
  explicit saved_request(mpl *c, bool asof_too = false)
      : m(c), kind(c->mpl_request_kind), dir(c->mpl_data_path), access(c->mpl_access_flag),
        with_asof(asof_too), asof_month(c->mpl_asof_month), letter(c->mpl_file_letter) {}
  saved_request(const saved_request &) = delete;
  saved_request &operator=(const saved_request &) = delete;
  ~saved_request() {
    m->mpl_request_kind = kind;
    m->mpl_data_path = dir;
    m->mpl_access_flag = access;
    if (!with_asof) return;
    m->mpl_asof_month = asof_month;
    m->mpl_file_letter = letter;
  }
};
