// Results of a run as raw bits, for tests that compare runs bit for bit: vectors of doubles
// compared by their bits, and whole numbers; `bits_of` takes every per-period cell of every
// collateral group of a deal and the group's period marks.
#pragma once

#include <cstring>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

struct GroupBits {
  std::vector<std::vector<double>> cells;
  std::vector<int32_t> marks;
  int32_t last = 0;
  bool operator==(const GroupBits &o) const {
    if (cells.size() != o.cells.size() || marks != o.marks || last != o.last) return false;
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i].size() != o.cells[i].size() ||
          (!cells[i].empty() &&
           std::memcmp(cells[i].data(), o.cells[i].data(), cells[i].size() * sizeof(double)) != 0))
        return false;
    return true;
  }
};

inline void add_vector(GroupBits &b, const double *v, int32_t n) {
  b.cells.emplace_back(v ? std::vector<double>(v, v + n) : std::vector<double>());
}

inline GroupBits bits_of(cmop deal, int32_t last) {
  GroupBits b;
  b.last = last;
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const group *gp = deal->v_groups[g];
    if (!gp) continue;
    const mb &m = gp->run.gp_mb;
    const int32_t n = m.hd.mb_vectsize + CMO_VECT_TAIL;
    for (const mb_vect_row &row : cmo_mb_vects) add_vector(b, m.*row.field, n);
    for (double *v : m.v) add_vector(b, v, n);
    for (double *v : m.mb_vaddl) add_vector(b, v, n);
    b.marks.push_back(gp->gp_last_cf_per);
    b.marks.push_back(gp->gp_paiddown_per);
  }
  return b;
}

