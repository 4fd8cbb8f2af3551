// The cluster utility: condenses a datapipe into one record per cluster of records. Every record
// is read into memory; the fields' cluster attributes (CL_BY and its parameters, in format
// order) refine the clusters one dimension at a time with the value clustering of the utility
// layer; each cluster's record combines its members' values by each field's CL_ACCUM rule (kept
// when all agree, summed, weighted-averaged, joined as text, largest, smallest, or required to
// agree). On request the members of cluster c also go to a detail file "OUTPUT.c".
//
// Values are taken as numbers through an expression handle made from the constant text "1": a
// text becomes the number of its text in that expression's string table, which is emptied of
// run-time texts before every clustering pass, accumulation and finish, so within one pass equal
// texts get equal numbers in the order they are first met. A date counts by its month-day
// number (months since January 1900 times 32, plus the day), so distances and grid steps of a
// date field count in months.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datapipe/dp_internal.h"
#include "util/calendar.h"
#include "util/clusters.h"

namespace {

constexpr const char *kNotSame = "ERROR: Could not cluster field - %s";
constexpr const char *kGridTooFine = "ERROR: too many grid boundaries for field %s";
// More grid boundaries than this are no table's clustering, and building them would take the
// run's memory or never end.
constexpr double kMaxGridBoundaries = 1 << 24;
constexpr int32_t kEveryValue = 9999; // CL_BUCKET: every distinct value a cluster of its own
constexpr double kNudge = 0.999999999999;

// One record of the table: its key of the dimension being added (read by the value clustering
// at offset 0 as a double) and its value record.
struct cluster_row {
  double key;
  dataval *vals;
};
constexpr int32_t kKeyOffset = 0;
constexpr int32_t kKeyDouble = 4;

bool is_weighted(const datafldfmt &f) { return f.cl_accum == DP_ACC_WAVG || f.cl_accum == DP_ACC_DDWAVG; }

// Empties the expression's table of run-time texts.
void reset_texts(dpp dp, dp_expr_t one) { dp_eval_expr(dp, one); }

} // namespace

double dp_cluster_yyyymmdd_to_mdays(dpp, double date) {
  if (date <= 0) return 0;
  const auto whole = static_cast<int32_t>(date);
  const double day = date - 100.0 * static_cast<int32_t>(date / 100);
  return static_cast<double>(modiff_yyyymmdd(whole, 19000101)) * 32 + day;
}

double dp_cluster_mdays_to_yyyymmdd(dpp, double mdays) {
  if (mdays <= 0) return 0;
  const auto months = static_cast<int32_t>(mdays / 32);
  double day = mdays - 32.0 * months;
  if (day < 1) day = 1;
  return addmo_yyyymmdd(19000101, months) + day - 1;
}

void dp_clear_datavalp(dpp dp, dataval *vals) {
  if (!vals) return;
  for (int32_t i = 0; i < dp->nflds; ++i) dp_clear_dataval_fld(dp, &vals[i]);
}

int64_t dp_max_n_records(dpp dp) {
  const int64_t size = dp->data_size - dp->data_start;
  return dp->min_reclen < 1 ? size : size / dp->min_reclen;
}

namespace {

// A value as a number for the clustering: dates by their month-day number.
double cluster_number(dpp dp, const dataval &v, dp_expr_t one) {
  const double x = dp_dataval_to_dblval(dp, &v, one);
  if (v.kind == DPV_DATE && x != DP_NA_DBL) return dp_cluster_yyyymmdd_to_mdays(dp, x);
  return x;
}

// The grid boundaries of a field, each nudged just below itself so that a key equal to a
// boundary value falls in the cluster above it; empty when the grid makes no dimension.
std::vector<double> grid_boundaries(dpp dp, const datafldfmt &f, const std::vector<cluster_row *> &rows,
                                    bool date) {
  std::vector<double> b;
  double lo = f.cl_grid_lo, hi = f.cl_grid_hi, step = f.cl_grid_step;
  if (!(step > 0)) return b;
  if (date) {
    if (lo != DP_NA_DBL) lo = dp_cluster_yyyymmdd_to_mdays(dp, lo);
    if (hi != DP_NA_DBL) hi = dp_cluster_yyyymmdd_to_mdays(dp, hi);
    step *= 32;
  }
  if (hi == DP_NA_DBL) {
    hi = lo;
    for (const cluster_row *r : rows)
      if (r->key > hi) hi = r->key;
    hi += step;
  }
  if (lo > hi) return b;
  if ((hi - lo) / step > kMaxGridBoundaries) dp_errdie_fmt(dp, kGridTooFine, f.name);
  b.push_back(lo);
  while (b.back() < hi - 1.5 * step) {
    const double next = b.back() + step;
    if (next == b.back()) dp_errdie_fmt(dp, kGridTooFine, f.name); // a step below the precision
    b.push_back(next);
  }
  b.push_back(hi);
  for (double &x : b) x = x > 0 ? x * kNudge : x < 0 ? x / kNudge : -1e-99;
  return b;
}

// Refines the clusters by one dimension; nothing when the field's parameters make none.
void add_dimension(dpp dp, std::vector<cluster_row *> &rows, std::vector<int32_t> &starts,
                   int32_t &groups, int32_t wanted, double distance, const double *boundaries,
                   double tolerance) {
  const auto n = static_cast<int32_t>(rows.size());
  groups = orvexsys_cluster_new_dim(reinterpret_cast<void **>(rows.data()), n, starts.data(), groups,
                                    kKeyOffset, kKeyDouble, &wanted, &distance, boundaries,
                                    tolerance, 0, &dp->ctx, nullptr);
}

// The dimensions field f adds: that of its cluster-by, then for DDWAVG the month (of a date) or
// hundred of its value.
void field_dimensions(dpp dp, int32_t fldno, std::vector<cluster_row *> &rows,
                      std::vector<int32_t> &starts, int32_t &groups, dp_expr_t one) {
  const datafldfmt &f = dp->fmts[fldno];
  auto load_keys = [&] {
    reset_texts(dp, one);
    for (cluster_row *r : rows) r->key = cluster_number(dp, r->vals[fldno], one);
  };
  const bool date = !rows.empty() && rows[0]->vals[fldno].kind == DPV_DATE;
  switch (f.cl_by) {
  case DP_CLBY_BUCKET:
    if (f.cl_bucket == 1) break;
    load_keys();
    if (f.cl_bucket == kEveryValue) add_dimension(dp, rows, starts, groups, 0, 0, nullptr, 0);
    else add_dimension(dp, rows, starts, groups, f.cl_bucket, 0, nullptr, f.cl_spread);
    break;
  case DP_CLBY_SPREAD:
    if (f.cl_spread == 0) break;
    load_keys();
    add_dimension(dp, rows, starts, groups, 0, date ? f.cl_spread * 32 : f.cl_spread, nullptr, 0);
    break;
  case DP_CLBY_GRID: {
    load_keys();
    const std::vector<double> b = grid_boundaries(dp, f, rows, date);
    if (!b.empty())
      add_dimension(dp, rows, starts, groups, static_cast<int32_t>(b.size()), 0, b.data(), 0);
    break;
  }
  default: break;
  }
  if (f.cl_accum != DP_ACC_DDWAVG) return;
  load_keys();
  for (cluster_row *r : rows)
    if (r->key != DP_NA_DBL) r->key = std::trunc(r->key / (date ? 32 : 100));
  add_dimension(dp, rows, starts, groups, 0, 0, nullptr, 0);
}

const char *text_of(const dataval &v) { return v.kind == DPV_STRING ? v.v.s : nullptr; }

// Stores a number into a value (texts through the expression's string table).
void store(dpp dp, dataval *v, double x, dp_expr_t one) { dp_dblval_to_dataval(dp, v, x, one); }

// The member's weight for weighted field f: the weight field's value, or its missing-value
// number when empty.
double weight_of(dpp dp, const datafldfmt &f, dp_expr_t one) {
  const int32_t w = f.cl_wtby_fldno;
  if (w < 0) return DP_NA_DBL;
  const double x = dp_dataval_to_dblval(dp, &dp->vals[w], one);
  return x == DP_NA_DBL ? dp->fmts[w].cl_naval_num : x;
}

void accum_weighted(dpp dp, int32_t fldno, dataval *A, dataval *W, double v, bool first, dp_expr_t one) {
  const datafldfmt &f = dp->fmts[fldno];
  const double w = weight_of(dp, f, one);
  if (dp->vals[fldno].kind == DPV_DATE && v != DP_NA_DBL) {
    v = dp_cluster_yyyymmdd_to_mdays(dp, v);
    if (v == 0 && w != DP_NA_DBL) {
      // A member without a date: its weight leaves the divisor.
      const double wsum = W[fldno].v.d == DP_NA_DBL ? 0 : W[fldno].v.d;
      W[fldno].v.d = wsum + w;
    }
  }
  const double a = A[fldno].v.d;
  double r = DP_NA_DBL;
  if (v != DP_NA_DBL && w != DP_NA_DBL) {
    const double product = v * w;
    r = product == DP_NA_DBL ? DP_NA_DBL : first ? product : a + product;
  }
  A[fldno].v.d = r;
}

void accum_text(dpp dp, dataval *a, const dataval &m, bool first) {
  const char *mt = text_of(m), *at = text_of(*a);
  if (first || !at) {
    dp_set_string_dataval(dp, a, mt);
    return;
  }
  if (!mt) return;
  std::vector<char> joined(std::strlen(at) + std::strlen(mt) + 2);
  std::snprintf(joined.data(), joined.size(), "%s&%s", at, mt);
  dp_set_string_dataval(dp, a, joined.data());
}

// Copies a value of the source's kind into another record's slot, with its own text.
void copy_into(dpp dp, dataval *to, const dataval &from) {
  dp_clear_dataval_fld(dp, to);
  *to = from;
  to->owns_string = to->owns_binary = 0;
  if (from.kind == DPV_STRING) {
    to->v.s = nullptr;
    dp_set_string_dataval(dp, to, from.v.s);
  } else if (from.kind == DPV_BINARY) {
    to->v.b = nullptr;
  }
}

} // namespace

void dp_accum_dataval(dpp dp, dataval *A, dataval *W, dp_expr_t one, int32_t first, int32_t n) {
  reset_texts(dp, one);
  for (int32_t f = 0; f < dp->nflds; ++f) {
    const datafldfmt &fmt = dp->fmts[f];
    const dataval &m = dp->vals[f];
    const int32_t rule = n == 1 ? DP_ACC_MIX : fmt.cl_accum;
    double v = dp_dataval_to_dblval(dp, &m, one);
    if (n != 1 && v == DP_NA_DBL) v = fmt.cl_naval_num;
    const bool is_text = m.kind == DPV_STRING;
    if (rule == DP_ACC_WAVG || rule == DP_ACC_DDWAVG) {
      accum_weighted(dp, f, A, W, v, first != 0, one);
      continue;
    }
    if (first) {
      // The first member's value as it stands (its missing-value number when empty); the
      // double accumulator of a weighted field takes the number.
      if (A[f].kind == m.kind && (is_text || v == dp_dataval_to_dblval(dp, &m, one))) copy_into(dp, &A[f], m);
      else store(dp, &A[f], v, one);
      continue;
    }
    const double a = dp_dataval_to_dblval(dp, &A[f], one);
    switch (rule) {
    case DP_ACC_MIX: {
      if (a == DP_NA_DBL) break;
      const bool differ = is_text ? (!text_of(m) || std::strcmp(text_of(m), text_of(A[f])) != 0) : v != a;
      if (differ) dp_clear_dataval_fld(dp, &A[f]);
      break;
    }
    case DP_ACC_SUM: store(dp, &A[f], v == DP_NA_DBL ? DP_NA_DBL : a + v, one); break;
    case DP_ACC_STRCAT:
      if (v == DP_NA_DBL) break;
      if (is_text) accum_text(dp, &A[f], m, false);
      else if (a == DP_NA_DBL) store(dp, &A[f], v, one);
      break;
    case DP_ACC_MAX:
      if (v > a) store(dp, &A[f], v, one);
      break;
    case DP_ACC_MIN:
      if (v < a) store(dp, &A[f], v, one);
      break;
    case DP_ACC_SAME: {
      const bool same = is_text ? (text_of(m) && text_of(A[f]) && std::strcmp(text_of(m), text_of(A[f])) == 0)
                                : v == a;
      if (!same) dp_errdie_fmt(dp, kNotSame, fmt.name);
      break;
    }
    default: break;
    }
  }
}

void dp_waccum_dataval(dpp dp, dataval *A, dataval *W, dp_expr_t one, int32_t n) {
  reset_texts(dp, one);
  if (!dp->vals) dp_init_datavals(dp);
  for (int32_t f = 0; f < dp->nflds; ++f) {
    const datafldfmt &fmt = dp->fmts[f];
    dataval *out = &dp->vals[f];
    if (!is_weighted(fmt)) {
      copy_into(dp, out, A[f]);
      continue;
    }
    if (n == 1) {
      store(dp, out, A[f].v.d, one);
      continue;
    }
    const int32_t w = fmt.cl_wtby_fldno;
    double t = w >= 0 ? dp_dataval_to_dblval(dp, &A[w], one) : DP_NA_DBL;
    if (t != DP_NA_DBL && std::fabs(t) < 0.000001) t = DP_NA_DBL;
    double r = DP_NA_DBL;
    const double a = A[f].v.d;
    if (t != DP_NA_DBL && a != DP_NA_DBL) {
      const double d = t - (W[f].v.d == DP_NA_DBL ? 0 : W[f].v.d);
      if (d > 0) {
        r = a / d;
        if (out->kind == DPV_DATE) {
          const double date = dp_cluster_mdays_to_yyyymmdd(dp, r);
          r = conv_to_valid_yyyymmdd(static_cast<int32_t>(date + 0.5));
        }
      }
    }
    store(dp, out, r, one);
  }
}

namespace {

// The in-memory state of one run, released on every way out.
struct cluster_run {
  explicit cluster_run(dpp s) : src(s) {}
  cluster_run(const cluster_run &) = delete;
  cluster_run &operator=(const cluster_run &) = delete;
  dpp src;
  std::vector<cluster_row *> rows;
  dataval *A = nullptr, *W = nullptr;
  dp_expr_t one = nullptr;
  dpp detail = nullptr;

  ~cluster_run() {
    for (cluster_row *r : rows) {
      if (r->vals && r->vals != src->vals) free_vals(r->vals);
      dp_free(src, r, sizeof(cluster_row));
    }
    if (A) free_vals(A);
    if (W) free_vals(W);
    dp_free_expr(src, &one);
    dp_close_datapipe(&detail);
  }
  void free_vals(dataval *&v) {
    dp_clear_datavalp(src, v);
    dp_free(src, v, src->nflds * static_cast<int32_t>(sizeof(dataval)) + 1);
    v = nullptr;
  }
  // A value record of the source's format whose weighted fields hold doubles, cleared.
  dataval *accumulator() {
    dataval *v = dp_init_datavalp(src);
    for (int32_t f = 0; f < src->nflds; ++f)
      if (is_weighted(src->fmts[f])) v[f].kind = DPV_DOUBLE;
    dp_clear_datavalp(src, v);
    return v;
  }
};

// Reads every record of the source into the table; each row takes over the record's values.
void load_rows(cluster_run &run) {
  dpp s = run.src;
  const int64_t bound = dp_max_n_records(s);
  run.rows.reserve(static_cast<size_t>(bound > 0 && bound < 1000000 ? bound : 16));
  dp_seek_datapipe(s, 0, 0);
  dp_init_datavals(s);
  while (dp_chk_read_datapipe(s) == 0) {
    auto *row = static_cast<cluster_row *>(dp_malloc(s, sizeof(cluster_row)));
    run.rows.push_back(row);
    row->vals = s->vals;
    s->vals = dp_init_datavalp(s);
  }
}

// Writes the current values of the source into an output, copied by field name.
void write_copy(dpp s, dpp out, int32_t *rc) {
  dp_clear_datavals(out);
  if ((*rc = dp_cpy_datavals(s, out, 1)) != 0) return;
  *rc = dp_write_datapipe(out);
}

struct stop {
  int32_t rc;
};

// Releases the value record the source holds, which may be a row's: the row lets go of it.
void release_current(cluster_run &run) {
  dpp s = run.src;
  if (!s->vals) return;
  for (cluster_row *r : run.rows)
    if (r->vals == s->vals) r->vals = nullptr;
  dp_free_datavals(s, &s->vals);
}

} // namespace

int32_t dp_cluster_datafile(dpp s, const char *outname, const char *outfmt, int32_t detail) {
  dpp out = dp_open_datapipe_orvexsysp(outname, DP_WRITE_WITH_FMT, outfmt, DP_FMT_FILE, s->msgfcn,
                                       s->msgarg, &s->ctx);
  if (!out) return 1;
  const int64_t saved = s->next_rec_pos;
  dataval *caller_vals = s->vals;
  const int32_t caller_count = s->vals_count;
  s->vals = nullptr;
  int32_t rc = 0;
  {
    cluster_run run(s);
    try {
      load_rows(run);
      if (!run.rows.empty()) {
        std::vector<int32_t> starts(run.rows.size() + 1, 0);
        int32_t groups = 1;
        char msg[200];
        run.one = dp_pars_expr(s, "1", msg, sizeof msg);
        if (!run.one) dp_errdie(s, msg);
        for (int32_t f = 0; f < s->nflds; ++f) field_dimensions(s, f, run.rows, starts, groups, run.one);
        dp_free_datavals(s, &s->vals);
        run.A = run.accumulator();
        run.W = run.accumulator();
        const auto total = static_cast<int32_t>(run.rows.size());
        for (int32_t c = 0; c < groups; ++c) {
          const int32_t first = starts[static_cast<size_t>(c)];
          const int32_t end = c + 1 < groups ? starts[static_cast<size_t>(c) + 1] : total;
          const int32_t n = end - first;
          dp_clear_datavalp(s, run.A);
          dp_clear_datavalp(s, run.W);
          if (detail) {
            std::vector<char> name(std::strlen(outname) + 32);
            std::snprintf(name.data(), name.size(), "%s.%ld", outname, static_cast<long>(c + 1));
            run.detail = dp_open_datapipe_orvexsysp(name.data(), DP_WRITE_WITH_FMT, outfmt, DP_FMT_FILE,
                                                    s->msgfcn, s->msgarg, &s->ctx);
            if (!run.detail) throw stop{1};
          }
          for (int32_t i = first; i < end; ++i) {
            cluster_row *row = run.rows[static_cast<size_t>(i)];
            s->vals = row->vals;
            s->vals_count = s->nflds;
            if (detail) {
              int32_t r = 0;
              write_copy(s, run.detail, &r);
              if (r != 0) throw stop{r};
            }
            dp_accum_dataval(s, run.A, run.W, run.one, i == first, n);
            dp_free_datavals(s, &s->vals);
            row->vals = nullptr;
          }
          dp_close_datapipe(&run.detail);
          dp_waccum_dataval(s, run.A, run.W, run.one, n);
          int32_t r = 0;
          write_copy(s, out, &r);
          dp_free_datavals(s, &s->vals);
          if (r != 0) throw stop{r};
        }
      }
    } catch (const dp_jump &j) {
      if (j.code != 1) {
        release_current(run);
        s->vals = caller_vals;
        s->vals_count = caller_count;
        dp_close_datapipe(&out);
        throw;
      }
      rc = 1;
    } catch (const stop &st) {
      rc = st.rc;
    }
    release_current(run);
  }
  s->vals = caller_vals;
  s->vals_count = caller_count;
  s->next_rec_pos = saved;
  dp_close_datapipe(&out);
  return rc;
}
