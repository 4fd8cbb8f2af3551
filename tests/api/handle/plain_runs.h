// Runs of the plain fixture deal through the public interface, and the tranche records a run
// leaves in the deal's store, read back the way the handle's readers read them, for comparing
// one run with another bit for bit.
#pragma once

#include <cstring>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/record/deal.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

// Every field of every tranche's record, tranche 0 up to the highest number and period 0 up to
// the last period the current scenario's store holds, in that order.
inline std::vector<double> stored_records(cmop deal) {
  std::vector<double> out;
  const scen_dskio *scen = cm_cur_scen_dskiop(deal);
  if (!scen || !scen->scen_fmts) return out;
  const int32_t lastper = scen->scen_fmts->fmt_lastper;
  for (int32_t t = 0; t <= deal->items.cmo_ntranches; ++t)
    for (int32_t per = 0; per <= lastper; ++per) {
      cm_read_tranche_extended(deal, t, per, 1.0, 0);
      out.insert(out.end(), deal->store.dskio_rec, deal->store.dskio_rec + CMO_DSKIO_NFLDS);
    }
  return out;
}

// Equal in every bit (a NaN equals itself, 0.0 and -0.0 differ).
inline bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The largest balance field among the records: a store that holds a run is not all zero.
inline double largest_balance(const std::vector<double> &records) {
  double m = 0.0;
  for (size_t i = DSKIOFLD_BALANCE; i < records.size(); i += CMO_DSKIO_NFLDS)
    m = records[i] > m ? records[i] : m;
  return m;
}

// PLAINRUN opened for the length of a test; each run is one constant speed.
struct PlainRun : OpenedDeal {
  PlainRun() : OpenedDeal("PLAINRUN") {}
  void run(double speed = 6.0, int32_t storage = OCMOCFS_MEMSTORE,
           int32_t speed_type = OCMOSPDT_CPR, ocmo_index_fcn_t index_fcn = nullptr) {
    double speeds[2] = {0.0, speed};
    ocmo_cashflows(h, 0, speed_type, 1, speeds, nullptr, index_fcn, storage, nullptr);
  }
};
