// The tranche cash-flow store: slot arithmetic, write, read, scaling and extended reads.
#include "payment/interest/tranche_store.h"

#include <algorithm>
#include <cstring>

#include "clock/tranche_dates.h"
#include "deal/errors/errdie.h"
#include "payment/interest/tranche_record.h"

// Moves one tranche-period record at a time between the deal's shared dskio_rec buffer and the
// formats of the current scenario. Writes and reads both walk the format list, ask the same slot
// arithmetic for an address and copy the same runs of fields, so the two copy loops must stay
// mirror images. A write also advances last_stored_per, which later reads use to tell stored
// periods from extended ones. Each read overwrites dskio_rec, so callers must use or copy a record
// before the next one.
const char CMO_MSG_DSKIO_ILLEGAL_TRANCHE[] = "READ/WRITE TRANCHE: Illegal tranche";
const char CMO_MSG_DSKIO_ILLEGAL_COUP[] = "READ/WRITE TRANCHE: Illegal coup";
const char CMO_MSG_DSKIO_NO_PAGING[] = "READ/WRITE TRANCHE: Disk mode with paging no longer supported";

namespace {

// The accumulators an extended read keeps: what carries over into periods after the last
// stored one while the flows and the balance are 0.
constexpr int32_t kCollatKeptOnExtend[] = {DSKIOFLD_INTSHORTACCUM, DSKIOFLD_PIKCURAMT,
                                           DSKIOFLD_COLLAT_UNREALIZED_WRITEDOWNACCUM,
                                           DSKIOFLD_COLLAT_FORB_ACCUM};
constexpr int32_t kOtherKeptOnExtend[] = {
    DSKIOFLD_INTSHORTACCUM,        DSKIOFLD_WRITEDOWNACCUM,
    DSKIOFLD_ACCUMCPCAPSHORT,      DSKIOFLD_WDBALINTACCUM,
    DSKIOFLD_ACCUM_DEFERCLAIM_DUE, DSKIOFLD_ACCUM_DEFERCLAIM_INT_DUE,
    DSKIOFLD_UNREALIZED_WRITEDOWNACCUM};

// Fields that are rates, percentages, days or flags: a scale leaves them.
bool unscaled_field(int32_t f) {
  return f == DSKIOFLD_CLASS_PREPAYPCT || f == DSKIOFLD_CLASS_ENTITLED ||
         f == DSKIOFLD_SUPPORT_PCT || f == DSKIOFLD_COUPON || f == DSKIOFLD_DAYS_ACCRUED ||
         f == DSKIOFLD_COUPONCAPRATE;
}

template <size_t N>
bool listed(const int32_t (&list)[N], int32_t f) {
  return std::find(std::begin(list), std::end(list), f) != std::end(list);
}

// Clears every kept field of the record except the accumulators of the tranche's kind; with no
// tranche record every kept field is cleared.
void keep_accumulators(const scen_dskio *scen, double *rec, const tranche *t) {
  // Fields the scenario does not keep are skipped; in an extended read they are already 0 from the
  // initial fill.
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f) {
    if (!scen->scen_fld_kept[f]) continue;
    const bool keep = t && (cm_is_collat_tranche(t) ? listed(kCollatKeptOnExtend, f)
                                                    : listed(kOtherKeptOnExtend, f));
    if (!keep) rec[f] = 0.0;
  }
}

} // namespace

scen_dskio *cm_cur_scen_dskiop(cmop deal) {
  cmo_store_fields &s = deal->store;
  // The index must pass both the declared count and the vector's real size; an entry in range may
  // still hold a null pointer, so callers test the result.
  if (s.ith_scen < 0 || s.ith_scen >= s.n_scen_dskiop ||
      s.ith_scen >= static_cast<int32_t>(s.v_scen_dskiop.size()))
    return nullptr;
  return s.v_scen_dskiop[s.ith_scen].get();
}

double *cm_dskio_tr_coup_memstorep(cmop deal, dskiofmt *fmt, int32_t trno, int32_t period) {
  int32_t r = trno;
  if (fmt->fmt_first_tr != 0) {
    // A tranche outside a ranged format is normal, because other formats may hold it, so this
    // returns NULL without raising an error.
    if (trno < fmt->fmt_first_tr) return nullptr;
    r = trno - fmt->fmt_first_tr;
    if (r >= fmt->fmt_ntr) return nullptr;
  }
  // Single-tranche storage has one row, so the row is 0 whatever the number, but a ranged format
  // has already applied its range check above.
  if (deal->store.pay_tranches_where == CMO_PAY_TRANCHES_SINGLE) {
    r = 0;
  } else {
    if (r >= fmt->fmt_ntr) return nullptr;
    if (r < 0) {
      cm_errdieno(deal, CMO_MSG_DSKIO_ILLEGAL_TRANCHE, trno);
      return nullptr;
    }
  }
  if (period < 0 || period > fmt->fmt_lastper) {
    cm_errdieno(deal, CMO_MSG_DSKIO_ILLEGAL_COUP, period);
    return nullptr;
  }
  if (fmt->fmt_store.empty()) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_DSKIO_NO_PAGING, nullptr, nullptr);
    return nullptr;
  }
  // The offset counts doubles, not bytes: with width 4 and period stride 100, row 2 of period 3
  // starts at 2 * 4 + 3 * 100 = 308. Widening before multiplying keeps large stores from
  // overflowing 32 bits.
  const size_t at = static_cast<size_t>(r) * fmt->fmt_width +
                    static_cast<size_t>(period) * fmt->fmt_per_stride;
  return fmt->fmt_store.data() + at;
}

void cm_write_tranche(cmop deal, int32_t trno, int32_t period) {
  scen_dskio *scen = cm_cur_scen_dskiop(deal);
  if (!scen) return;
  cmo_store_fields &s = deal->store;
  // This moves before any format is tried, so it advances even when no format takes the tranche.
  if (period >= s.init_start_uservect_per && period > s.last_stored_per) s.last_stored_per = period;
  for (dskiofmt *fmt = scen->scen_fmts.get(); fmt; fmt = fmt->fmt_next.get()) {
    double *slot = cm_dskio_tr_coup_memstorep(deal, fmt, trno, period);
    if (!slot) continue;
    for (int32_t i = 0; i < fmt->fmt_nruns; ++i) {
      // Run starts and lengths are in bytes, while slot steps in doubles: a start of 88 is field
      // 11.
      std::memcpy(slot, s.dskio_rec + fmt->fmt_run_first[i] / 8, fmt->fmt_run_len[i]);
      slot += fmt->fmt_run_nflds[i];
    }
  }
}

void cm_read_tranche_extended(cmop deal, int32_t trno, int32_t period, double scale,
                              int32_t extend) {
  cmo_store_fields &s = deal->store;
  // Clearing first means every early return below leaves a zero record, not the previous one.
  std::fill(std::begin(s.dskio_rec), std::end(s.dskio_rec), 0.0);
  if (s.pay_tranches_where == CMO_PAY_TRANCHES_SINGLE) trno = s.single_trno;
  bool extended = false;
  // Periods before startper are never redirected. With last_stored_per 40, an extended read of
  // period 43 loads period 40 and then drops all but the accumulators.
  if (period >= deal->clock.startper && period > s.last_stored_per) {
    if (!extend) return;
    period = s.last_stored_per;
    extended = true;
  }
  const scen_dskio *scen = cm_cur_scen_dskiop(deal);
  if (!scen) return;
  for (dskiofmt *fmt = scen->scen_fmts.get(); fmt; fmt = fmt->fmt_next.get()) {
    const double *slot = cm_dskio_tr_coup_memstorep(deal, fmt, trno, period);
    if (!slot) continue;
    for (int32_t i = 0; i < fmt->fmt_nruns; ++i) {
      std::memcpy(s.dskio_rec + fmt->fmt_run_first[i] / 8, slot, fmt->fmt_run_len[i]);
      slot += fmt->fmt_run_nflds[i];
    }
  }
  // By now trno is the resolved single tranche in that mode, so the kind tests here and below look
  // at the tranche actually read.
  if (scale != 1.0) cm_dskio_scale(deal, scen, s.dskio_rec, trno, scale);
  if (extended) keep_accumulators(scen, s.dskio_rec, cm_tr_lookup(deal, trno));
}

void cm_dskio_scale(cmop deal, const scen_dskio *scen, double *rec, int32_t trno, double scale) {
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f) {
    if (!scen->scen_fld_kept[f] || unscaled_field(f)) continue;
    if (f == DSKIOFLD_INTSHORTLOST) {
      // Field 19 of a plain collateral tranche is its gross margin, a rate.
      const tranche *t = cm_tr_lookup(deal, trno);
      // A failed lookup also leaves the field unscaled.
      if (!t || t->t_kind == CMO_TK_COLLATERAL) continue;
    }
    rec[f] *= scale;
  }
}
