// Value clusters: groups of records whose values of one key lie close together, refined one key
// at a time. The caller holds an array of record pointers divided into groups by an array of
// group starts; each call sorts every group by one more key and cuts its sorted run into
// clusters by a distance, by a wanted number of clusters, or by given boundaries.
//
// The key is read at a fixed byte offset inside each record, as the key type says:
//   3      4-byte floating point
//   4      double
//   5      text (the characters themselves, NUL-terminated) holding a decimal number, read with
//          the C library's text-to-double conversion
//   other  32-bit signed integer (1 and 2 among them)
#pragma once

#include <cstdint>

#include "util/alloc.h"

// Upper end of a boundary that stands for a cluster without upper end.
constexpr double ORVEXSYS_CLUSTER_NO_UPPER_END = -999.0;

// The comparison argument of the cluster sorts: where and how to read the key, and the key of the
// last record passed as the second operand (the quicksort's pivot, read once per partition).
struct cluster_sort_ctx {
  int32_t key_offset;
  int32_t key_type;
  const void *cached_record; // NULL: nothing cached yet
  double cached_value;
};

// The key at `key` as a double, by the key-type table above.
double cluster_key_val(const void *key, int32_t key_type);

// Comparison of two records by key for the general sorts: 0 when the keys are equal, 1 when a's
// key is greater, -1 otherwise (also when either key is not a number). `sort_ctx` is a
// cluster_sort_ctx; b's key comes from its cache when b is the cached record.
int cluster_qwiksort_cmpfcn(void *sort_ctx, const void *a, const void *b);

// Sorts `count` records ascending by key: stably (merge sort) when `stable` is set, else by the
// quicksort. `scratch` (count + 1 pointers) may be NULL.
void orvexsys_cluster_qwiksort(int32_t count, void **records, void **scratch, int32_t key_offset,
                               int32_t key_type, int32_t stable, orvexsysp ctx);

// Cuts a run sorted by key greedily at distance `distance`: a record opens a cluster reaching to
// its key + distance, and the following records join while their key is not greater (a key that
// is not a number joins). Each cluster's first index goes to `starts_out` (room for `count`);
// returns the number of clusters, 0 for an empty run.
int32_t cluster_d_to_n(double distance, int32_t count, void **records, int32_t key_offset,
                       int32_t key_type, int32_t *starts_out);

// Finds by bisection the smallest distance, to within `tolerance`, at which the greedy cut gives
// at most `wanted` clusters; `starts_out` then holds the clusters at that distance. A tolerance
// of 0 counts as 0.01 key units. The search also ends when no double is left between its bounds,
// so it ends for any tolerance and key range. An empty run gives 0.
double cluster_n_to_d(int32_t wanted, int32_t count, void **records, int32_t key_offset,
                      int32_t key_type, int32_t *starts_out, double tolerance);

// Cuts a sorted run at ascending boundaries, each the inclusive upper end of one cluster
// (ORVEXSYS_CLUSTER_NO_UPPER_END: none); boundaries whose interval holds no record make no
// cluster, and records above the last boundary form a last cluster. Absent boundaries make the
// whole run one cluster. Returns the number of clusters; their first indexes go to `starts_out`.
int32_t cluster_dvect_to_n(int32_t boundary_count, const double *boundaries, int32_t count,
                           void **records, int32_t key_offset, int32_t key_type,
                           int32_t *starts_out);

// Refines every group of `records` by one key and returns the new number of groups; `starts`
// (room for one entry per record) is rewritten with the refined groups. With `boundaries` each
// group is cut at *wanted_count boundaries; else by the distance searched for *wanted_count
// clusters (when above 0, to `tolerance`) or by *distance. Afterwards *wanted_count and *distance
// describe the last group of more than one record (0 and 0 when there was none). A group of one
// record stays as it is; an empty group (two equal starts) holds nothing and is dropped. The
// error function is not consulted: allocation failures are reported through the context.
int32_t orvexsys_cluster_new_dim(void **records, int32_t count, int32_t *starts,
                                 int32_t group_count, int32_t key_offset, int32_t key_type,
                                 int32_t *wanted_count, double *distance, const double *boundaries,
                                 double tolerance, int32_t stable, orvexsysp ctx,
                                 orvexsys_plain_errfcn errfcn);
