// A pool's posting recorded instead of applied, so that pool workers can work out their pools'
// postings at the same time and the deal's groups still take the amounts in pool-list order.
//
// While a record is open on a thread, the posting of a pool period (collateral/groups/
// pool_posting.h) appends each change it would make to a group (a cell addition, a cell set from
// another cell, a raise of the yield-maintenance expiry) to the record, in the order the posting
// makes them. Applying the record later makes the same changes in the same order, so each group
// cell sees the same sequence of floating-point additions as a direct posting: the sums have the
// same bits whichever thread worked the record out.
//
// A record is only sound for a posting that reads nothing the postings of other pools change
// (group cells, group scalars) and allocates nothing on the deal; cm_post_recordable tells which
// pools' postings qualify.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

struct group;
struct pool;

class cmo_post_record {
public:
  // Empties every part; the parts keep their memory for the next pool.
  void clear();
  // The changes that follow go to the part of group `g`: each part holds the changes of one
  // group only, so that the parts of different groups can be applied at the same time.
  void select(group *g);
  void add(double *cell, double amount) { part().ops.push_back({tag(cell, kAdd), {amount}}); }
  void copy(double *cell, const double *from) {
    op o{tag(cell, kCopy), {}};
    o.arg.from = from;
    part().ops.push_back(o);
  }
  void raise_ym_expire(group *g, int16_t above, int16_t value);
  // Makes the recorded changes of every part, each in the order it was recorded.
  void apply() const;
  // The same with every recorded addition multiplied by `k` (a pool's posting at k times its
  // amounts: the collateral trades post a share of a pool's later periods).
  void apply_scaled(double k) const;
  // Makes the recorded changes of group `g` (none when it has no part).
  void apply_group(const group *g) const;
  // Whether the record has changes for group `g`.
  bool touches(const group *g) const;
  // The groups with a part, in the order of their first change.
  template <class F> void each_group(F &&f) const {
    for (size_t i = 0; i < used_; ++i) f(parts_[i].g);
  }

private:
  enum : uintptr_t { kAdd = 0, kCopy = 1, kYm = 2, kTagMask = 7 };
  union arg_t {
    double amount;
    const double *from;
    struct {
      int16_t above, value;
    } ym;
  };
  // The target (a cell or a group) with the kind of change in its low bits, free as every
  // target is aligned to 8.
  struct op {
    uintptr_t target;
    arg_t arg;
  };
  struct group_part {
    group *g = nullptr;
    std::vector<op> ops;
  };
  static uintptr_t tag(const void *p, uintptr_t kind) { return reinterpret_cast<uintptr_t>(p) | kind; }
  static void apply_ops(const std::vector<op> &ops, double k);
  group_part &part() {
    if (!current_) select(nullptr);
    return *current_;
  }
  const group_part *find(const group *g) const;
  // Parts 0 .. used_ - 1 are in use; the others keep their memory.
  std::vector<group_part> parts_;
  size_t used_ = 0;
  group_part *current_ = nullptr;
};

// The record the thread's postings go to, or NULL when they change the groups directly.
cmo_post_record *cm_post_active_record();

// Opens a record on the calling thread for the scope's life.
class cmo_post_recording {
public:
  explicit cmo_post_recording(cmo_post_record *r);
  ~cmo_post_recording();
  cmo_post_recording(const cmo_post_recording &) = delete;
  cmo_post_recording &operator=(const cmo_post_recording &) = delete;

private:
  cmo_post_record *saved_;
};

// Whether the posting of the pool's periods 0 .. n into `deal` can be recorded: a pool of its
// own (no child deal, pseudo, student-loan or rate-band pool) with its rates known, posted into
// a group that is not pure IO and subset groups whose membership needs no formula, on a deal
// that reads no END rate items, no pre-modification or excess-interest amounts, no whole-loan
// or negative-amortisation items and no pool-period shift of reinvestment days; no loan-roll
// or CDU-making run.
bool cm_post_recordable(cmop deal, const pool *pip, int32_t n);
