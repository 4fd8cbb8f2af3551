// Ownership of an interest-rate record (a rate with its day-count and business-day conventions,
// parser/features/daycount_rates.h) by a deal-item record: credit enhancements, their claim
// buckets and hedge legs hold their rates through this pointer, whose deleter lives with the
// credit records.
#pragma once

#include <memory>

struct intrate;

struct cmo_intrate_release {
  void operator()(intrate *rate) const;
};
using cmo_intrate_owner = std::unique_ptr<intrate, cmo_intrate_release>;
