/*
 * Wraps cash flows computed by the caller in an OCMO handle that the portfolio accepts in place of
 * a priced deal. The entry point runs make_dummy, which copies every name, date and vector, so the
 * handle owns its memory and the caller's arrays may go afterwards. The magic number set here
 * steers portf_cf_payment_date to the listed dates. portf_free_dummy_ocmop is the matching
 * release.
 */
#include "api/portfolio/dummy_handle.h"

#include <cstdlib>
#include <cstring>

#include "api/ocmo_portfolio.h"
#include "api/portfolio/portfolio_entry.h"
#include "api/portfolio/portfolio_memory.h"

namespace {

// The statistics stage of a handle: ocmo_portf_accum takes the handle as priced.
constexpr int32_t kStatsDone = 5;

// Copies n + 1 entries because index 0 holds the opening values: for n = 3 the source must have 4.
// A null source gives a vector of zeros.
template <typename T> T *copy_vector(const T *from, int32_t n) {
  T *to = portf_new<T>(static_cast<size_t>(n) + 1);
  if (from) std::memcpy(to, from, (static_cast<size_t>(n) + 1) * sizeof(T));
  return to;
}

OCMO *make_dummy(int32_t settle, int32_t n, const int32_t *dates, const double *principal,
                 const double *interest, const double *cashflow, const double *balance,
                 double accrued, double price, const char *dealname, const char *trname) {
  auto *h = portf_new<OCMO>();
  h->ocmo_magic = OCMO_PORTF_DUMMY_MAGIC;
  h->ocmo_dealname = portf_strdup(dealname ? dealname : "PF_DEAL");
  h->ocmo_tranche_names = portf_new<char *>(1);
  h->ocmo_tranche_names[0] = portf_strdup(trname ? trname : "PF_TRANCHE");
  h->ocmo_settle_date = settle;
  h->ocmot_matures = n;
  // Tranche 0 is the only slot in ocmo_tranche_names, and accum reads the component's name through
  // this index.
  h->ocmot_trancheno = 0;
  h->ocmo_run_stage = kStatsDone;
  h->ocmot_accrued = accrued;
  h->ocmot_price = price;
  h->ocmot_vpaydates = copy_vector(dates, n);
  h->ocmot_vprincipal = copy_vector(principal, n);
  h->ocmot_vinterest = copy_vector(interest, n);
  h->ocmot_vcashflow = copy_vector(cashflow, n);
  h->ocmot_vbalance = copy_vector(balance, n);
  // These slots share the named vectors, so the release frees each vector once, by its named
  // field. The other slots stay null.
  h->ocmot_vkind[0] = h->ocmot_vprincipal;
  h->ocmot_vkind[1] = h->ocmot_vinterest;
  h->ocmot_vkind[2] = h->ocmot_vcashflow;
  h->ocmot_vkind[3] = h->ocmot_vbalance;
  return h;
}

} // namespace

void portf_free_dummy_ocmop(OCMO *h) {
  std::free(h->ocmo_dealname);
  std::free(h->ocmo_tranche_names[0]);
  std::free(h->ocmo_tranche_names);
  std::free(const_cast<int32_t *>(h->ocmot_vpaydates));
  std::free(h->ocmot_vprincipal);
  std::free(h->ocmot_vinterest);
  std::free(h->ocmot_vcashflow);
  std::free(h->ocmot_vbalance);
  std::free(h);
}

extern "C" OCMO_API OCMO *ocmo_portf_set_cfs(int32_t settle_date, int32_t n, const int32_t *dates,
                                             const double *principal, const double *interest,
                                             const double *cashflow, const double *balance,
                                             double accrued, double price, const char *dealname,
                                             const char *trname) {
  return portf_entry([&] {
    return make_dummy(settle_date, n, dates, principal, interest, cashflow, balance, accrued,
                      price, dealname, trname);
  });
}
