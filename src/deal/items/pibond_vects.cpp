// The bond-information block's owned parts: one walk over them serves the release and the
// copy, so that a part added to the block is released and copied alike.
#include "deal/items/pibond_vects.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "api/ocmo_pibond.h"

namespace {

size_t entries(int32_t count) { return count > 0 ? static_cast<size_t>(count) : 0; }

// A joined text of `count` entries of `width` characters: each with room for a terminating
// zero, and two bytes more.
size_t joined_bytes(int32_t count, size_t width) {
  return count > 0 ? entries(count) * (width + 1) + 2 : 0;
}

// Calls f(pointer slot, bytes) for every vector, joined text and the messages of the block.
template <class F> void each_owned_vector(pibond &p, F &&f) {
  f(p.pib_call_dates, entries(p.pib_n_calls) * sizeof(int32_t));
  f(p.pib_call_prices, entries(p.pib_n_calls) * sizeof(double));
  f(p.pib_put_dates, entries(p.pib_n_puts) * sizeof(int32_t));
  f(p.pib_put_prices, entries(p.pib_n_puts) * sizeof(double));
  f(p.pib_sink_dates, entries(p.pib_n_sink) * sizeof(int32_t));
  f(p.pib_sink_prices, entries(p.pib_n_sink) * sizeof(double));
  f(p.pib_sink_amounts, entries(p.pib_n_sink) * sizeof(double));
  f(p.pib_optsink_dates, entries(p.pib_n_optsink) * sizeof(int32_t));
  f(p.pib_optsink_prices, entries(p.pib_n_optsink) * sizeof(double));
  f(p.pib_optsink_amounts, entries(p.pib_n_optsink) * sizeof(double));
  f(p.pib_c4_codes, joined_bytes(p.pib_n_c4, 4));
  f(p.pib_c4_dates, entries(p.pib_n_c4) * sizeof(int32_t));
  f(p.pib_c4_rates, entries(p.pib_n_c4) * sizeof(double));
  f(p.pib_b4_dates, entries(p.pib_n_b4) * sizeof(int32_t));
  f(p.pib_step_dates, entries(p.pib_n_steps) * sizeof(int32_t));
  f(p.pib_step_coupons, entries(p.pib_n_steps) * sizeof(double));
  f(p.pib_rating_codes_a, joined_bytes(p.pib_n_ratings, 2));
  f(p.pib_rating_codes_b, joined_bytes(p.pib_n_ratings, 2));
  f(p.pib_rating_dates, entries(p.pib_n_ratings) * sizeof(int32_t));
  f(p.pib_ratings, joined_bytes(p.pib_n_ratings, 5));
  f(p.pib_g3_ids, joined_bytes(p.pib_n_g3, 12));
  f(p.pib_g4_ids, joined_bytes(p.pib_n_g4, 12));
  f(p.pib_messages, p.pib_messages ? std::strlen(p.pib_messages) + 1 : 0);
}

template <class F> void each_sched_vector(pibond_sched &s, F &&f) {
  for (double *&v : s.psch_first) f(v, entries(s.psch_n_first) * sizeof(double));
  for (double *&v : s.psch_second) f(v, entries(s.psch_n_second) * sizeof(double));
}

template <class F> void each_opt_vector(pibond_opt &o, F &&f) {
  constexpr size_t bytes = PIBOND_OPT_CAPACITY * sizeof(double);
  for (double **v : {&o.opt_call_yields, &o.opt_call_durations, &o.opt_call_convexities,
                     &o.opt_call_lives, &o.opt_call_interest, &o.opt_put_yields,
                     &o.opt_put_durations, &o.opt_put_convexities, &o.opt_put_lives,
                     &o.opt_put_interest})
    f(*v, bytes);
}

template <class T> void release(T *&v, size_t) {
  std::free(v);
  v = nullptr;
}

// Replaces the pointer by a copy of its first `bytes` bytes; a part present with no entries
// gets an empty part of its own, so that no two blocks ever share one.
template <class T> void duplicate(T *&v, size_t bytes) {
  if (!v) return;
  void *copy = cm_pibond_calloc(bytes > 0 ? bytes : 1, 1);
  std::memcpy(copy, v, bytes);
  v = static_cast<T *>(copy);
}

template <class R> R *duplicate_record(const R *src) {
  if (!src) return nullptr;
  auto *copy = static_cast<R *>(cm_pibond_calloc(1, sizeof(R)));
  *copy = *src;
  return copy;
}

} // namespace

void *cm_pibond_calloc(size_t count, size_t size) {
  void *block = std::calloc(count, size);
  if (!block) std::abort(); // a bond's terms half copied could only be wrong
  return block;
}

void cm_free_pibond_vects(pibond *block) {
  if (!block) return;
  each_owned_vector(*block, [](auto *&v, size_t bytes) { release(v, bytes); });
  if (block->pib_sched) {
    each_sched_vector(*block->pib_sched, [](double *&v, size_t bytes) { release(v, bytes); });
    release(block->pib_sched, 0);
  }
  if (block->pib_opt) {
    each_opt_vector(*block->pib_opt, [](double *&v, size_t bytes) { release(v, bytes); });
    release(block->pib_opt, 0);
  }
}

pibond *cm_new_pibond() { return static_cast<pibond *>(cm_pibond_calloc(1, sizeof(pibond))); }

pibond *cm_copy_pibond(const pibond *src) {
  pibond *copy = duplicate_record(src);
  if (!copy) return nullptr;
  each_owned_vector(*copy, [](auto *&v, size_t bytes) { duplicate(v, bytes); });
  if ((copy->pib_sched = duplicate_record(src->pib_sched)))
    each_sched_vector(*copy->pib_sched, [](double *&v, size_t bytes) { duplicate(v, bytes); });
  if ((copy->pib_opt = duplicate_record(src->pib_opt)))
    each_opt_vector(*copy->pib_opt, [](double *&v, size_t bytes) { duplicate(v, bytes); });
  return copy;
}

void cm_free_pibond(pibond *&slot) {
  cm_free_pibond_vects(slot);
  std::free(slot);
  slot = nullptr;
}

pibond_opt *cm_pibond_opt(pibond *block) {
  if (!block->pib_opt)
    block->pib_opt = static_cast<pibond_opt *>(cm_pibond_calloc(1, sizeof(pibond_opt)));
  return block->pib_opt;
}
