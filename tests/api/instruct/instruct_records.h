// Caller-made INSTRUCT records for the writers' tests: allocated as a caller allocates them
// (calloc, strdup), since the writers release them with free().
#pragma once

#include <cstdlib>
#include <cstring>

#include "api/ocmo_instruct.h"

template <typename T> T *instruct_new() { return static_cast<T *>(std::calloc(1, sizeof(T))); }

inline char *instruct_text(const char *text) { return text ? strdup(text) : nullptr; }

inline void instruct_name(char *field, size_t size, const char *name) {
  std::strncpy(field, name, size - 1);
}

// A fixed-coupon block of the balance and coupon.
inline INSTRUCT_BLK_INFO *instruct_block(double balance, double coupon) {
  auto *b = instruct_new<INSTRUCT_BLK_INFO>();
  b->iblk_balance = balance;
  b->iblk_coupon = coupon;
  b->iblk_delay = 24;
  b->iblk_dated_date = 20240101;
  b->iblk_next_date = 20240225;
  return b;
}

inline INSTRUCT_TRBLK_INFO *instruct_tranche(const char *name, INSTRUCT_BLK_INFO *blocks) {
  auto *t = instruct_new<INSTRUCT_TRBLK_INFO>();
  instruct_name(t->itr_name, sizeof t->itr_name, name);
  t->itr_blkp = blocks;
  return t;
}

inline INSTRUCT_SCHED_INFO *instruct_schedule(const char *name, int32_t n) {
  auto *s = instruct_new<INSTRUCT_SCHED_INFO>();
  instruct_name(s->isa_name, sizeof s->isa_name, name);
  s->isa_n = n;
  s->isa_dates = static_cast<int32_t *>(std::calloc(n > 0 ? n : 1, sizeof(int32_t)));
  s->isa_values = static_cast<double *>(std::calloc(n > 0 ? n : 1, sizeof(double)));
  for (int32_t i = 0; i < n; ++i) {
    s->isa_dates[i] = 20240125 + 100 * i;
    s->isa_values[i] = 1000.0 * (i + 1);
  }
  return s;
}
