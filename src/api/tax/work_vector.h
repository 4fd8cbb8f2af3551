// A zero-filled vector of doubles drawn from a deal's allocation context for the length of one
// task of the tax computation, and given back when the work ends however it ends.
#pragma once

#include <cstdint>

#include "deal/record/deal_alloc.h"

class cm_tax_work_vector {
public:
  cm_tax_work_vector(cmop deal, int32_t count)
      : deal_(deal), v_(cmo_alloc_vector<double>(deal, count)) {}
  ~cm_tax_work_vector() { cmo_release(deal_, v_); }
  cm_tax_work_vector(const cm_tax_work_vector &) = delete;
  cm_tax_work_vector &operator=(const cm_tax_work_vector &) = delete;

  // NULL when the allocation failed and the context returned.
  double *get() const { return v_; }
  // Hands the vector over to the caller, who releases it through the same deal.
  double *release() {
    double *v = v_;
    v_ = nullptr;
    return v;
  }

private:
  cmop deal_;
  double *v_;
};
