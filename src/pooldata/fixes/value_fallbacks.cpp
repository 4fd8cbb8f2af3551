// Fallbacks of the WAC, WAM and WALA of a pool whose data did not report them.
#include <cmath>
#include <cstring>

#include "pooldata/fixes/pool_fixes.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/pipe/pool_connection.h"

namespace {

// Picks a usable WAC, WAM or WALA from a chain of candidates: the reported value, the previous
// one, the original one, then one derived from other terms. The first candidate that passes its
// range test wins, and the message tells which was used. Months are counted as year * 12 + month
// with January 0, so differences are plain month counts. The agency decides which tests,
// adjustments and messages apply.
constexpr int32_t kApr1993 = 1993 * 12 + 3;
constexpr int32_t kMaxWala = 480;

bool strict_floor_agency(int32_t a) {
  switch (a) {
  case MPL_GNMA: case MPL_FNMA: case MPL_FHLMC: case MPL_GNM2: case MPL_FNEY: case MPL_FHEY:
  case MPL_FNSPL: case MPL_FNMADUS:
    return true;
  default:
    return false;
  }
}

bool gnma_family(int32_t a) { return a == MPL_GNMA || a == MPL_GNM2; }

const char *poolnum(const mpl *m) { return m->mpl_poolnum ? m->mpl_poolnum : ""; }

// The caller has already formatted the line, so a zero report drops only the message.
void note(mpl *m, int32_t report, const std::string &line) {
  if (report) mpl_add_msg(m, line.c_str());
}

// A WALA of 0 is a real age only for FNMA and FHLMC; elsewhere it counts as not reported.
bool plausible_wala(const mpl *m, int32_t wala) {
  return (wala >= 1 && wala <= kMaxWala) ||
         (wala == 0 && (m->mpl_agency == MPL_FNMA || m->mpl_agency == MPL_FHLMC));
}

// The second character is read only after an 'H' was found, so an empty number is not read past
// its end. For these pools even a plausible reported WALA is ignored.
bool fhlmc_h_pool(const mpl *m) {
  const char *n = poolnum(m);
  return m->mpl_agency == MPL_FHLMC && n[0] == 'H' && n[1] >= 'A' && n[1] <= 'D';
}

bool wala_cap_agency(int32_t a) {
  return a == MPL_FNMA || a == MPL_GNMA || a == MPL_GNM2 || a == MPL_FNEY || a == MPL_FNSPL;
}

bool wala_fallback_agency(int32_t a) {
  return a == MPL_FHLMC || a == MPL_FNMA || a == MPL_GNMA || a == MPL_GNM2 || a == MPL_FHEY ||
         a == MPL_FNEY || a == MPL_FNSPL;
}

} // namespace

int32_t pool_is_valid_wac(mpl *m, double wac, double floor, double net) {
  if (std::isnan(wac)) return 0;
  // At a net coupon of 6, a WAC of exactly 6 fails for the strict agencies and passes for the
  // others. The upper limit hangs on the net coupon even when the floor is zero.
  const bool above = strict_floor_agency(m->mpl_agency) ? floor < wac : floor <= wac;
  return above && wac < net + 20 ? 1 : 0;
}

double pool_default_servfee(mpl *, int32_t agency) {
  switch (agency) {
  case MPL_GNMA: return 0.5;
  case MPL_FNMA: case MPL_FHLMC: case MPL_FNEY: case MPL_FHEY: case MPL_FNSPL: return 0.65;
  case MPL_GNM2: return 0.75;
  default: return 0;
  }
}

double pool_fixed_wac(mpl *m, double net, double wac, double prev_wac, double orig_wac,
                      int32_t report, int32_t zero_floor) {
  // A zero floor lets a WAC below the net coupon through, which gives negative servicing.
  const double floor = zero_floor ? 0 : net;
  if (pool_is_valid_wac(m, wac, floor, net)) return wac;
  const bool gnma = gnma_family(m->mpl_agency);
  if (pool_is_valid_wac(m, prev_wac, floor, net)) {
    if (!gnma)
      note(m, report, mpl_format("SNOTE: update wac for pool (%s) not reported, previous month "
                                 "value used\n", poolnum(m)));
    return prev_wac;
  }
  if (pool_is_valid_wac(m, orig_wac, floor, net)) {
    note(m, report, mpl_format("SNOTE: update wac for pool (%s) not reported, original wac "
                               "used\n", poolnum(m)));
    return orig_wac;
  }
  if (!gnma)
    note(m, report, mpl_format("NOTE: wac for pool (%s) not reported, default pyfee used\n",
                               poolnum(m)));
  // For GNMA with net 6 and no valid candidate this gives 6.5; an agency without a default fee
  // gets the net coupon itself.
  return net + pool_default_servfee(m, m->mpl_agency);
}

int32_t pool_fixed_wam(mpl *m, int32_t asof, int32_t issue, int32_t matur, int32_t wam,
                       int32_t prev_wam, int32_t orig_wam, int32_t balloon_gap, int32_t report) {
  if (asof < 1) asof = issue;
  if (wam >= 1 && wam <= 998) return wam;
  if (report) m->mpl_curwam = 999;
  // Agency codes from 10 up get no messages, but mpl_curwam is still marked.
  const int32_t lines = report && m->mpl_agency < 10;
  if (prev_wam >= 1 && prev_wam <= 998) {
    note(m, lines, mpl_format("SNOTE: update wam for pool (%s) not reported, previous month "
                              "value of %d used\n", poolnum(m), prev_wam));
    return prev_wam;
  }
  if (orig_wam >= 6 && orig_wam <= 998) {
    // An original WAM of 360, 24 months after issue with no gap, gives 336. A result below 1 moves
    // on to the maturity date.
    const int32_t r = balloon_gap + orig_wam - (asof - issue);
    if (r >= 1) {
      note(m, lines, mpl_format("NOTE: update wam for pool (%s) not reported, original wam "
                                "used\n", poolnum(m)));
      return r;
    }
  }
  int32_t r = (matur - asof) + balloon_gap;
  if (r < 1) r = 0;
  note(m, lines, mpl_format("NOTE: wam for pool (%s) not reported, remain term of %d used\n",
                            poolnum(m), r));
  return r;
}

int32_t pool_fixed_wala(mpl *m, int32_t asof, int32_t issue, int32_t wala, int32_t prev_wala,
                        int32_t orig_wala, int32_t amortterm, int32_t orig_wam, int32_t wam,
                        int32_t balloon_gap, int32_t report) {
  if (asof < 1) asof = issue;
  const int32_t agency = m->mpl_agency;
  const int32_t age = asof - issue;
  if (plausible_wala(m, wala) && !fhlmc_h_pool(m)) {
    if (wala_cap_agency(agency)) {
      // Age and remaining term may not exceed the amortization term: with 360, WALA 30 and WAM
      // 340, the WALA becomes 20.
      if (amortterm < wala + wam) {
        note(m, report, mpl_format("NOTE: wala for pool (%s) adjusted for cap on origterm, was "
                                   "%d, now %d\n", poolnum(m), wala, amortterm - wam));
        wala = amortterm - wam;
      }
      // Comes after the cap and can lift the WALA above it again; settle_wam_wala then reports the
      // excess.
      if (gnma_family(agency) && wala < age) {
        note(m, report, mpl_format("NOTE: wala for pool (%s) adjusted for pool age (GNM)\n",
                                   poolnum(m)));
        wala = age;
      }
      // Uses the adjusted WALA, so it must stay below both corrections.
      if (m->mpl_ioperiod_orig) m->mpl_ioperiod = m->mpl_ioperiod_orig + wala;
    }
    return wala;
  }
  if (wala_fallback_agency(agency)) {
    if (plausible_wala(m, prev_wala)) {
      note(m, report, mpl_format("SNOTE: wala for pool (%s) not reported, previous month value "
                                 "of %d used\n", poolnum(m), prev_wala));
      return prev_wala;
    }
    // For FNMA an original WALA of -1 is accepted too: ten months after issue it gives 9.
    if ((orig_wala >= 0 && orig_wala <= kMaxWala) || (agency == MPL_FNMA && orig_wala == -1)) {
      note(m, report, mpl_format("NOTE: wala for pool (%s) not reported, orig_wala used\n",
                                 poolnum(m)));
      return age + orig_wala;
    }
  }
  if (agency == MPL_FNMA && orig_wam >= 6 && orig_wam <= kMaxWala) {
    // With term 360, original WAM 350, age 24 and no gap this gives 34. From April 1993 on, a WAM
    // of 330 limits it to 30.
    int32_t r = (amortterm - orig_wam) + age - balloon_gap;
    if (r > amortterm - wam && asof >= kApr1993) r = amortterm - wam;
    return r;
  }
  return amortterm - wam;
}
