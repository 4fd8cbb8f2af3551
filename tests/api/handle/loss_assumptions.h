// The loss scenarios the run tests share, put on a handle's assumptions: by default a 12 % CDR at
// 40 % severity, the defaulted loans liquidating a year later; or a fixture deal's own constant
// SMM with a CDR, its severity and recovery lag. The rate vectors live in the record, which must
// outlive the run.
#pragma once

#include <cstdint>

#include "api/ocmo.h"

inline constexpr int32_t kLossTypeCdr = 12; // an annual default rate in percent per period (CDR)

// The assumptions of one run of a fixture deal: a constant SMM in percent, and a CDR with its
// severity and recovery lag (none when the CDR is 0).
struct loss_scenario {
  const char *name;
  const char *deal;
  double smm_pct;
  double cdr_pct;
  double severity_pct;
  int32_t recovery_lag;
};

struct LossAssumptions {
  double defaults[2] = {0.0, 12.0};
  double severity[2] = {0.0, 40.0};
  int32_t recovery_months = 12; // the defaulted loans liquidate a year later
  void apply(OCMO *h, bool with_severity = true) {
    cfassum &a = h->ocmo_cfassum;
    a.cfa_loss_type = kLossTypeCdr;
    a.cfa_loss_n_defaults = 1;
    a.cfa_loss_vdefaults = defaults;
    a.cfa_loss_n_severity = 1;
    a.cfa_loss_vseverity = with_severity ? severity : nullptr;
    a.cfa_loss_recov_lag = recovery_months;
  }
  // Another CDR, severity and lag; a CDR of 0 leaves the handle without losses.
  void apply(OCMO *h, double cdr_pct, double severity_pct, int32_t recovery_lag) {
    if (cdr_pct == 0.0) return;
    defaults[1] = cdr_pct;
    severity[1] = severity_pct;
    recovery_months = recovery_lag;
    apply(h);
  }
};
