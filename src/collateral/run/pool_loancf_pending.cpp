// Pending loan cash-flow records of a worker copy (see collateral/run/pool_loancf_pending.h).
#include "collateral/run/pool_loancf_pending.h"

#include <array>

#include "deal/errors/errdie.h"
#include "deal/errors/user_callback.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "util/error_record.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_LOANCF_PEND_FULL[] =
    "Internal error: cmo_poolscf_i_loancf_pend >= cmo_poolscf_n_loancf_pend";

namespace {

constexpr int32_t kCapacity = 100;
constexpr int32_t kShiftExtra = 12; // a shifted pool period may hand two periods at once

using vect_field = double *mb::*;

// The optional per-period vectors of the block after its table and additional vectors.
constexpr std::array<vect_field, 22> kOptional = {
    &mb::mb_vpoolrate,        &mb::mb_vmargin,          &mb::mb_vdeferbal,
    &mb::mb_vintshortfall,    &mb::mb_vpipe_recov,      &mb::mb_vintcarry,
    &mb::mb_vforb_pend,       &mb::mb_vforb_recov1,     &mb::mb_voptinterest2,
    &mb::mb_vratefrac_bal,    &mb::mb_vratefrac_def,    &mb::mb_vratefrac_prin,
    &mb::mb_vratefrac_int,    &mb::mb_vaccrual_days,    &mb::mb_vbalance2,
    &mb::mb_vpending_recov,   &mb::mb_vaccum_deferint,  &mb::mb_vadvanced_princ,
    &mb::mb_vunadvanced_intloss, &mb::mb_vforb_amt,     &mb::mb_vforb_recov,
    &mb::mb_vforb_accum,
};
static_assert(CMO_MB_NVECTS + CMO_MB_NADDLVECTS + kOptional.size() == CMO_LOANCF_PEND_NVALUES);

// A period the block's vectors hold (mb_vectsize + 21 entries each).
bool in_block(const mb *block, int32_t period) {
  return period >= 0 && period <= block->hd.mb_lastidx;
}

// The thread-side array keeps each record as a block of the copy's allocation context; the
// pointers are converted on the way in and out, never read through the other type.
cmo_loancf_pend *record_at(cmop copy, int32_t i) {
  return reinterpret_cast<cmo_loancf_pend *>(copy->th.loancf_pends[i]);
}

// The record at position i, allocated on first use of the position.
cmo_loancf_pend *take_record(cmop copy, int32_t i) {
  if (cmo_loancf_pend *rec = record_at(copy, i)) return rec;
  cmo_loancf_pend *rec = cmo_alloc_record<cmo_loancf_pend>(copy);
  copy->th.loancf_pends[i] = reinterpret_cast<double *>(rec);
  return rec;
}

// First use: the pointer array for the capacity and one more entry.
void size_array(cmop copy) {
  cmo_thread_fields &th = copy->th;
  const int32_t capacity = kCapacity + (copy->run.pool_to_coll_shift ? kShiftExtra : 0);
  th.loancf_pends = cmo_alloc_vector<double *>(copy, capacity + 1);
  if (!th.loancf_pends) {
    cm_errdie(copy, CMO_ERRCHK_FATAL, nullptr, "out of memory", "", "");
    return;
  }
  for (int32_t i = 0; i <= capacity; ++i) th.loancf_pends[i] = nullptr;
  th.n_loancf_pends_alloc = capacity;
  th.n_loancf_pends = 0;
}

} // namespace

double *cm_loancf_pend_vector(const mb *block, int32_t position) {
  if (position < CMO_MB_NVECTS) return block->*cmo_mb_vects[position].field;
  position -= CMO_MB_NVECTS;
  if (position < CMO_MB_NADDLVECTS) return block->mb_vaddl[position];
  return block->*kOptional[position - CMO_MB_NADDLVECTS];
}

cmo_loancf_pend *cm_thread_loancf_pend(cmop copy, int32_t i) {
  return copy->th.loancf_pends ? record_at(copy, i) : nullptr;
}

int32_t cm_thread_poolscf_pool_cashflows_fcn(cmop copy, mb *block, int32_t pool_no, pool *pip,
                                             int32_t period, int32_t) {
  cmo_thread_fields &th = copy->th;
  if (th.n_loancf_pends_alloc == 0) size_array(copy);
  if (!th.loancf_pends) return 0;
  if (th.n_loancf_pends >= th.n_loancf_pends_alloc) {
    cm_errdie(copy, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_LOANCF_PEND_FULL, "", "");
    return th.n_loancf_pends;
  }
  cmo_loancf_pend *rec = take_record(copy, th.n_loancf_pends);
  if (!rec) {
    cm_errdie(copy, CMO_ERRCHK_FATAL, nullptr, "out of memory", "", "");
    return th.n_loancf_pends;
  }
  rec->pip = pip;
  rec->period = period;
  rec->pool_no = pool_no;
  rec->poolcf_stage = cm_collat_run(copy).ovrd.poolcf_stage;
  const bool held = in_block(block, period);
  for (int32_t i = 0; i < CMO_LOANCF_PEND_NVALUES; ++i) {
    const double *v = cm_loancf_pend_vector(block, i);
    rec->values[i] = v && held ? v[period] : 0.0;
  }
  return ++th.n_loancf_pends;
}

namespace {

// Writes the record's values back into the block; a vector the block does not have is skipped.
void restore_values(mb *block, const cmo_loancf_pend &rec) {
  if (!in_block(block, rec.period)) return;
  for (int32_t i = 0; i < CMO_LOANCF_PEND_NVALUES; ++i)
    if (double *v = cm_loancf_pend_vector(block, i)) v[rec.period] = rec.values[i];
}

// The deal record the pool's handle link leads to (the copy while the pool ran on it).
cmop handle_deal(cmop copy, const pool *pip) {
  return pip->pi_ocmop && pip->pi_ocmop->ocmo_cmop ? pip->pi_ocmop->ocmo_cmop : copy;
}

} // namespace

void cm_thread_flush_poolscf_loancf_pend(cmop copy) {
  cmo_thread_fields &th = copy->th;
  const cmo_pool_cf_consumer_fcn callback = cm_collat_run(copy).ovrd.ipool_cf_fcn;
  const int32_t n = th.n_loancf_pends;
  if (n == 0 || !callback) {
    th.n_loancf_pends = 0;
    return;
  }
  mb *block = cm_thread_get_pool_mbp(copy);
  OCMO *top = cm_thread_get_matriarch_cmop(copy)->ocmop;
  // The count goes to 0 before the callbacks, so that a jump through one leaves none pending.
  th.n_loancf_pends = 0;
  cm_call_user_callback(copy, [&] {
    const cmoerrp err = cm_thread_get_cmoerrp(copy);
    for (int32_t i = 0; i < n; ++i) {
      const cmo_loancf_pend &rec = *record_at(copy, i);
      restore_values(block, rec);
      // The record's status word while its callback runs, put back on every way out.
      const cm_restore_on_exit<int32_t> stage(
          cm_collat_run(handle_deal(copy, rec.pip)).ovrd.poolcf_stage, rec.poolcf_stage);
      callback(top, block, rec.pool_no, rec.pip, rec.period, 0);
      if (err->error_set == CMO_ERROR_USER_RAISED) break;
    }
  });
}
