// The format list of a scenario's tranche store.
#include "payment/interest/store_formats.h"

#include <memory>

#include "clock/tranche_dates.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "payment/interest/tranche_record.h"

const double cZEROVECT[CMO_MAX_STORE_PERS + 21] = {};

namespace {

// Public vector codes the format rules name.
constexpr int32_t kPyBasisBal = 45;
constexpr int32_t kCouponCapRate = 46;
constexpr int32_t kStlStatusVectors = 146;
// Student-loan status fields a format keeps (106 and 107 are filled but never stored).
constexpr int32_t kFirstStlField = DSKIOFLD_STL_SCHOOL_BAL;
constexpr int32_t kLastStlField = DSKIOFLD_STL_IN_IBR_ACCUMDEFERINT;

using wanted_flags = uint8_t[CMO_DSKIO_NFLDS];
using tranche_test = bool (*)(cmop deal, const tranche *t);

bool level_set(cmop deal, int32_t code) { return code >= 0 && deal->store.vect_level[code] != 0; }

// The tranche of that number; a number with no tranche raises the bad-tranche error.
const tranche *tranche_no(cmop deal, int32_t trno) { return cm_tr_lookup(deal, trno); }

// Gives a kept field its output vector: the shared zero vector for field 21, else a zero-filled
// vector of cf_vectsize + 21 doubles unless it has one already.
void give_output_vector(cmop deal, scen_dskio *scen, int32_t f) {
  if (f == DSKIOFLD_EXCESSDEFINT) {
    scen->scen_fld_vect[f] = cZEROVECT;
    return;
  }
  if (scen->scen_fld_vect[f]) return;
  scen->scen_fld_own[f].assign(static_cast<size_t>(deal->store.cf_vectsize) + 21, 0.0);
  scen->scen_fld_vect[f] = scen->scen_fld_own[f].data();
}

// Appends one run per stretch of consecutive wanted fields 4..107; marks and gives vectors.
void build_runs(cmop deal, scen_dskio *scen, dskiofmt *fmt, const wanted_flags &w) {
  for (int32_t f = 4; f < CMO_DSKIO_NFLDS; ++f) {
    if (!w[f]) continue;
    const int32_t first = f;
    while (f < CMO_DSKIO_NFLDS && w[f]) {
      scen->scen_fld_kept[f] = 1;
      give_output_vector(deal, scen, f);
      ++f;
    }
    fmt->fmt_run_first[fmt->fmt_nruns] = first * 8;
    fmt->fmt_run_len[fmt->fmt_nruns] = (f - first) * 8;
    ++fmt->fmt_nruns;
  }
}

// The list under construction: the format being filled is held here, outside the list, until it
// is appended, so that an error leaves only complete formats behind (the held one is freed with
// this record whichever way the build ends).
struct format_builder {
  cmop deal;
  scen_dskio *scen;
  int32_t n, lastper;
  std::unique_ptr<dskiofmt> *tail;

  format_builder(cmop d, scen_dskio *s, int32_t slots, int32_t last)
      : deal(d), scen(s), n(slots), lastper(last), tail(&s->scen_fmts) {
    while (*tail) tail = &(*tail)->fmt_next;
  }

  void append(std::unique_ptr<dskiofmt> fmt) {
    *tail = std::move(fmt);
    tail = &(*tail)->fmt_next;
  }
  // Builds the runs of the wanted flags for tranches first .. first + ntr - 1; a format with no
  // run is not added.
  void add(int32_t first, int32_t ntr, const wanted_flags &w) {
    auto fmt = std::make_unique<dskiofmt>();
    build_runs(deal, scen, fmt.get(), w);
    if (fmt->fmt_nruns == 0) return;
    fmt->fmt_first_tr = first;
    fmt->fmt_ntr = ntr;
    fmt->fmt_lastper = lastper;
    cm_calc_dskiofmt(deal, fmt.get());
    append(std::move(fmt));
  }
  // The range of tranches passing the test from `start`: [first, end); first > cmo_ntranches
  // when none passes. In the single-tranche mode a range holding single_trno shrinks to it and
  // a range without it is dropped (returned empty).
  bool range(int32_t start, tranche_test test, int32_t *first, int32_t *end) {
    const int32_t last = deal->items.cmo_ntranches;
    int32_t t = start;
    while (t <= last) {
      const tranche *tr = tranche_no(deal, t);
      if (!tr) return false;
      if (test(deal, tr)) break;
      ++t;
    }
    if (t > last) return false;
    *first = t;
    while (t <= last) {
      const tranche *tr = tranche_no(deal, t);
      if (!tr) return false;
      if (!test(deal, tr)) break;
      ++t;
    }
    *end = t;
    return true;
  }
  // Adds the format of a range, shrunk or dropped in the single-tranche mode.
  void add_range(int32_t first, int32_t end, const wanted_flags &w) {
    if (deal->store.pay_tranches_where == CMO_PAY_TRANCHES_SINGLE) {
      const int32_t single = deal->store.single_trno;
      if (single < first || single >= end) return;
      first = single;
      end = single + 1;
    }
    add(first, end - first, w);
  }
  // The first range from tranche 1 only.
  void first_range(tranche_test test, const wanted_flags &w) {
    int32_t first = 0, end = 0;
    if (range(1, test, &first, &end)) add_range(first, end, w);
  }
  // Every range from tranche 0, restarting after each.
  void every_range(tranche_test test, const wanted_flags &w) {
    int32_t first = 0, end = 0, start = 0;
    while (range(start, test, &first, &end)) {
      add_range(first, end, w);
      start = end;
    }
  }
};

// Wanted flags of a kind's column: the field's vector is wanted and the regular format lacks it.
void kind_wanted(cmop deal, const int16_t *codes, const wanted_flags &regular, wanted_flags &w) {
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f)
    w[f] = !regular[f] && level_set(deal, codes[f]) ? 1 : 0;
}

bool is_collat(cmop, const tranche *t) { return cm_is_collat_tranche(t) != 0; }
bool is_credit(cmop, const tranche *t) { return t->t_credp != nullptr; }
bool is_expense(cmop, const tranche *t) { return t->t_expp != nullptr; }
bool has_py_basis(cmop, const tranche *t) { return t->t_py_formula != nullptr; }
bool has_cpcap(cmop, const tranche *t) { return t->t_has_cpcap != 0; }
bool is_stl(cmop deal, const tranche *t) { return cm_is_collat_tr_non_subset(deal, t) != 0; }

} // namespace

void cm_calc_dskiofmt(cmop, dskiofmt *fmt) {
  fmt->fmt_width = 0;
  for (int32_t i = 0; i < fmt->fmt_nruns; ++i) {
    fmt->fmt_run_nflds[i] = fmt->fmt_run_len[i] / 8;
    fmt->fmt_width += fmt->fmt_run_nflds[i];
  }
  fmt->fmt_per_stride = fmt->fmt_width * fmt->fmt_ntr;
  fmt->fmt_total = (fmt->fmt_lastper + 1) * fmt->fmt_per_stride;
}

int cm_is_collat_tr_non_subset(cmop deal, const tranche *t) {
  if (!cm_is_collat_tranche(t) || !t->t_blocks) return 0;
  const blkp b = cm_tr_first_block(deal, const_cast<tranche *>(t));
  if (!b) return 0;
  const group *g = cm_resolve_groupno(deal, b->blk_groupno);
  if (!g) return 0;
  return g->gp_kind == CMO_GROUP_SUBSET ? 0 : 1;
}

void cm_setup_dskiofmt_list(cmop deal, scen_dskio *scen, int32_t n, int32_t lastper) {
  const cmo_store_fields &s = deal->store;
  format_builder b(deal, scen, n, lastper);

  auto first = std::make_unique<dskiofmt>();
  first->fmt_nruns = 1;
  first->fmt_run_first[0] = 0;
  first->fmt_run_len[0] = 4 * 8;
  first->fmt_ntr = n;
  first->fmt_lastper = lastper;
  cm_calc_dskiofmt(deal, first.get());
  for (int32_t f = 0; f < 4; ++f) scen->scen_fld_kept[f] = 1;
  b.append(std::move(first));

  // Fields 91 and 92 carry values only for tranches with a price/yield formula or a coupon
  // cap: their own formats keep them for those tranches' ranges, so the all-tranche format
  // leaves them out (were it to keep them, the per-range formats would never be needed).
  wanted_flags regular = {};
  for (int32_t f = 0; f < CMO_DSKIO_NFLDS; ++f)
    regular[f] = level_set(deal, cm_dskio_regular_codes[f]) ? 1 : 0;
  regular[DSKIOFLD_PY_BASIS_BAL] = 0;
  regular[DSKIOFLD_COUPONCAPRATE] = 0;
  if (deal->blocks.has_anchor_blocks) regular[DSKIOFLD_COLLAT_DELINQ_INTPAYBACK] = 1;
  b.add(0, n, regular);

  wanted_flags w = {};
  kind_wanted(deal, cm_dskio_collat_codes, regular, w);
  for (int32_t i = 0; i < 10; ++i) {
    const int32_t f = ocmo_addlvect_dskio_list[i];
    w[f] = !regular[f] && level_set(deal, ocmo_addlvect_ocmotv_list[i]) ? 1 : 0;
  }
  b.first_range(is_collat, w);
  if (deal->items.n_credits > 0) {
    kind_wanted(deal, cm_dskio_credit_codes, regular, w);
    b.first_range(is_credit, w);
  }
  if (deal->items.cmo_expenses) {
    kind_wanted(deal, cm_dskio_expense_codes, regular, w);
    b.first_range(is_expense, w);
  }
  if (s.has_py_basis) {
    wanted_flags one = {};
    one[DSKIOFLD_PY_BASIS_BAL] = !regular[DSKIOFLD_PY_BASIS_BAL] && level_set(deal, kPyBasisBal);
    b.every_range(has_py_basis, one);
  }
  if (s.has_cpcap_tranches) {
    wanted_flags one = {};
    one[DSKIOFLD_COUPONCAPRATE] =
        !regular[DSKIOFLD_COUPONCAPRATE] && level_set(deal, kCouponCapRate);
    b.every_range(has_cpcap, one);
  }
  if (s.has_stl && level_set(deal, kStlStatusVectors)) {
    wanted_flags stl = {};
    for (int32_t f = kFirstStlField; f <= kLastStlField; ++f) stl[f] = !regular[f];
    b.every_range(is_stl, stl);
  }
  for (dskiofmt *fmt = scen->scen_fmts.get(); fmt; fmt = fmt->fmt_next.get())
    if (fmt->fmt_store.empty()) fmt->fmt_store.assign(static_cast<size_t>(fmt->fmt_total), 0.0);
}
