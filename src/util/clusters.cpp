// Value clusters: reading a record's key, the key comparison with its cache, the three ways of
// cutting a sorted run (distance, wanted count, boundaries) and the refinement of every group of
// a record array by one more key.
#include "util/clusters.h"

#include <cstdlib>
#include <cstring>

#include "util/sort.h"

namespace {

// Key types that are not 32-bit integers.
constexpr int32_t kKeyFloat = 3;
constexpr int32_t kKeyDouble = 4;
constexpr int32_t kKeyText = 5;

// Bisection tolerance used when the caller gives none (in key units).
constexpr double kDefaultTolerance = 0.01;

double record_key(void *record, int32_t key_offset, int32_t key_type) {
  return cluster_key_val(static_cast<const char *>(record) + key_offset, key_type);
}

// A work array of `count` elements of `elem_size` bytes, or NULL when the context declined. A
// size the 32-bit allocation interface cannot express is reported as running out of memory.
void *alloc_work(int64_t count, size_t elem_size, orvexsysp ctx) {
  const int64_t bytes = count * static_cast<int64_t>(elem_size);
  if (bytes > INT32_MAX) {
    orvexsys_errdie(ORVEX_OUT_OF_MEMORY_MSG, ctx, nullptr);
    return nullptr;
  }
  return orvexsys_sizemalloc_raw(static_cast<int32_t>(bytes), ctx, nullptr);
}

void free_work(void *block, int64_t count, size_t elem_size, orvexsysp ctx) {
  if (block)
    orvexsys_free(block, static_cast<int32_t>(count * static_cast<int64_t>(elem_size)), ctx);
}

} // namespace

double cluster_key_val(const void *key, int32_t key_type) {
  switch (key_type) {
  case kKeyFloat: {
    float value;
    std::memcpy(&value, key, sizeof value);
    return value;
  }
  case kKeyDouble: {
    double value;
    std::memcpy(&value, key, sizeof value);
    return value;
  }
  case kKeyText: return std::strtod(static_cast<const char *>(key), nullptr);
  default: {
    int32_t value;
    std::memcpy(&value, key, sizeof value);
    return value;
  }
  }
}

int cluster_qwiksort_cmpfcn(void *sort_ctx, const void *a, const void *b) {
  auto *sc = static_cast<cluster_sort_ctx *>(sort_ctx);
  const double key_a = cluster_key_val(static_cast<const char *>(a) + sc->key_offset, sc->key_type);
  if (b != sc->cached_record) {
    sc->cached_value = cluster_key_val(static_cast<const char *>(b) + sc->key_offset, sc->key_type);
    sc->cached_record = b;
  }
  const double key_b = sc->cached_value;
  if (key_a == key_b) return 0;
  return key_a > key_b ? 1 : -1;
}

void orvexsys_cluster_qwiksort(int32_t count, void **records, void **scratch, int32_t key_offset,
                               int32_t key_type, int32_t stable, orvexsysp ctx) {
  cluster_sort_ctx sc{key_offset, key_type, nullptr, 0.0};
  if (stable)
    orvexsys_mergesort(records, scratch, &sc, cluster_qwiksort_cmpfcn, 0, count - 1, ctx, nullptr);
  else
    orvexsys_qwiksort2(count, records, scratch, &sc, cluster_qwiksort_cmpfcn, ctx, nullptr);
}

int32_t cluster_d_to_n(double distance, int32_t count, void **records, int32_t key_offset,
                       int32_t key_type, int32_t *starts_out) {
  int32_t clusters = 0;
  int32_t i = 0;
  while (i < count) {
    starts_out[clusters++] = i;
    const double limit = record_key(records[i], key_offset, key_type) + distance;
    for (++i; i < count && !(record_key(records[i], key_offset, key_type) > limit); ++i) {
    }
  }
  return clusters;
}

double cluster_n_to_d(int32_t wanted, int32_t count, void **records, int32_t key_offset,
                      int32_t key_type, int32_t *starts_out, double tolerance) {
  // Without a record there is no key range to search.
  if (count < 1) return 0.0;
  double low = 0.0;
  double high = record_key(records[count - 1], key_offset, key_type) -
                record_key(records[0], key_offset, key_type);
  if (tolerance == 0.0) tolerance = kDefaultTolerance;
  while (high - low > tolerance) {
    const double mid = (high + low) / 2;
    // A wide key range (or a negative tolerance) can leave no double between low and high
    // before the tolerance is reached; high is then as close as the search can get.
    if (!(mid > low && mid < high)) break;
    if (cluster_d_to_n(mid, count, records, key_offset, key_type, starts_out) > wanted)
      low = mid;
    else
      high = mid;
  }
  cluster_d_to_n(high, count, records, key_offset, key_type, starts_out);
  return high;
}

int32_t cluster_dvect_to_n(int32_t boundary_count, const double *boundaries, int32_t count,
                           void **records, int32_t key_offset, int32_t key_type,
                           int32_t *starts_out) {
  if (!boundaries) boundary_count = 0;
  int32_t clusters = 0;
  int32_t i = 0;
  int32_t j = 0;
  while (i < count) {
    const double key = record_key(records[i], key_offset, key_type);
    while (j < boundary_count && key > boundaries[j]) ++j;
    starts_out[clusters++] = i;
    const bool open_ended = j >= boundary_count || boundaries[j] == ORVEXSYS_CLUSTER_NO_UPPER_END;
    const double upper = open_ended ? 0.0 : boundaries[j];
    for (++i; i < count && (open_ended || !(record_key(records[i], key_offset, key_type) > upper));
         ++i) {
    }
    ++j;
  }
  return clusters;
}

int32_t orvexsys_cluster_new_dim(void **records, int32_t count, int32_t *starts,
                                 int32_t group_count, int32_t key_offset, int32_t key_type,
                                 int32_t *wanted_count, double *distance, const double *boundaries,
                                 double tolerance, int32_t stable, orvexsysp ctx,
                                 orvexsys_plain_errfcn errfcn) {
  // Every group works from the caller's values; the write-back describes the last split only.
  const int32_t wanted_in = wanted_count ? *wanted_count : 0;
  const double distance_in = distance ? *distance : 0.0;
  const int64_t work = static_cast<int64_t>(count) + 1;
  auto *new_starts = static_cast<int32_t *>(alloc_work(work, sizeof(int32_t), ctx));
  auto *cluster_starts = static_cast<int32_t *>(alloc_work(work, sizeof(int32_t), ctx));
  auto *scratch = static_cast<void **>(alloc_work(work, sizeof(void *), ctx));
  int32_t new_count = group_count;
  if (new_starts && cluster_starts && scratch) {
    int32_t last_wanted = 0;
    double last_distance = 0.0;
    new_count = 0;
    for (int32_t g = 0; g < group_count; ++g) {
      const int32_t start = starts[g];
      const int32_t size = (g + 1 < group_count ? starts[g + 1] : count) - start;
      if (size < 1) continue;
      if (size == 1) {
        new_starts[new_count++] = start;
        continue;
      }
      void **group = records + start;
      orvexsys_cluster_qwiksort(size, group, scratch, key_offset, key_type, stable, ctx);
      double used_distance = distance_in;
      int32_t clusters;
      if (boundaries) {
        clusters = cluster_dvect_to_n(wanted_in, boundaries, size, group, key_offset, key_type,
                                      cluster_starts);
      } else {
        if (wanted_in > 0)
          used_distance = cluster_n_to_d(wanted_in, size, group, key_offset, key_type,
                                         cluster_starts, tolerance);
        clusters = cluster_d_to_n(used_distance, size, group, key_offset, key_type, cluster_starts);
      }
      for (int32_t c = 0; c < clusters; ++c) new_starts[new_count++] = start + cluster_starts[c];
      last_wanted = clusters;
      last_distance = used_distance;
    }
    if (new_count > 0)
      std::memcpy(starts, new_starts, static_cast<size_t>(new_count) * sizeof(int32_t));
    if (wanted_count) *wanted_count = last_wanted;
    if (distance) *distance = last_distance;
  }
  free_work(new_starts, work, sizeof(int32_t), ctx);
  free_work(cluster_starts, work, sizeof(int32_t), ctx);
  free_work(scratch, work, sizeof(void *), ctx);
  return new_count;
}
