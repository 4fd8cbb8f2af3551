// The post-parse collateral checks (see parser/validation/collat_checks.h).
#include "parser/validation/collat_checks.h"

#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/groups.h"
#include "parser/features/first_period_truncation.h"

// Checks the completed collateral in two independent passes, one over the loan list and one over
// the group table. The loan pass hands each set truncation date to the first-period calculation
// and judges it by how far along the payment dates that walk got. The group pass compares a
// group's band count with the number of bands that have an XRS group. Both test the check level
// first and hold a cmo_error_checking_scope while they walk and report.
const char CMO_MSG_TRUNCATE_AFTER_FIRST[] =
    "for loan \"%s\" TRUNCATE_FIRST_PAYMENT FROM %ld is after 1st loan payment date";
const char CMO_MSG_TRUNCATE_KIND_AFTER[] =
    "for loan \"%s\" TRUNCATE_FIRST_PAYMENT %s FROM %ld is after %dth loan payment date";
const char CMO_MSG_XRS_GROUPS_INCOMPLETE[] =
    "Group %s has %d XRS bands, but only %d XRS groups defined";

namespace {

constexpr int32_t kModerate = CMO_ERRCHK_MODERATE;
// The walk limits: the general date must come before the loan's first payment date, a
// student-loan date before its 12th (the walk reports the limit when it got past them).
constexpr int32_t kFirstPaymentLimit = 2;
constexpr int32_t kStudentLoanPayments = 12;

// A student-loan truncation date with its keyword.
struct kind_date {
  const char *name;
  int32_t date; // 0 none
};

bool general_date_set(int32_t date) { return date != 0 && date != CMO_TRUNCATE_AT_SETTLEMENT; }

// Whether the loan's payment dates up to `limit` all lie on or before the date.
bool reaches_limit(cmop deal, pool *pip, int32_t date, int32_t limit) {
  // Goes in as the limit of the walk and comes back as the point it reached. With a limit of 13,
  // coming back as 13 means that all 12 payments lie on or before the date.
  int32_t reached = limit;
  cm_calc_1st_per_trunc_frac(deal, pip, date, &reached);
  return reached == limit;
}

void check_loan(cmop deal, pool *pip, int32_t general, const kind_date (&kinds)[3]) {
  if (general_date_set(general) && reaches_limit(deal, pip, general, kFirstPaymentLimit))
    cm_errdief(deal, kModerate, CMO_MSG_TRUNCATE_AFTER_FIRST, pip->pi_pnum,
                      static_cast<long>(general));
  // The dates are judged separately, so one loan can be reported for several keywords. The walk
  // gets 13 as its limit to cover 12 payments, while the message prints 12.
  for (const kind_date &k : kinds)
    if (k.date != 0 && reaches_limit(deal, pip, k.date, kStudentLoanPayments + 1))
      cm_errdief(deal, kModerate, CMO_MSG_TRUNCATE_KIND_AFTER, pip->pi_pnum, k.name,
                 static_cast<long>(k.date), kStudentLoanPayments);
}

} // namespace

void cm_validate_collat_list(cmop deal) {
  const int32_t general = deal->run.truncate_first_pmt;
  const cmo_settings_fields &s = deal->settings;
  const kind_date kinds[3] = {{"ISP", s.truncate_isp_date},
                               {"SAP", s.truncate_sap_date},
                               {"CONSFEE", s.truncate_consfee_date}};
  bool any = general_date_set(general);
  for (const kind_date &k : kinds) any |= k.date != 0;
  // With no date set the loan list is not walked at all.
  if (!any || !cm_errchk_applies(deal, kModerate)) return;
  cmo_error_checking_scope scope(deal);
  for (pool *p = deal->run.pools; p; p = p->pi_next) check_loan(deal, p, general, kinds);
}

void cm_QA_disallow_incomplete_xrs_groups_setup(cmop deal) {
  if (!cm_errchk_applies(deal, kModerate)) return;
  cmo_error_checking_scope scope(deal);
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const group *gp = cm_group_at(deal, g);
    if (!gp || gp->gp_nxrs < 1 || !gp->gp_vxrs) continue;
    int32_t with_group = 0;
    // A null band entry counts as a band without a group, as does a subgroup number of 0 or less.
    for (int32_t i = 0; i < gp->gp_nxrs; ++i)
      if (gp->gp_vxrs[i] && gp->gp_vxrs[i]->xrs_subgroupno > 0) ++with_group;
    // Of 3 bands, 2 with groups are reported as 3 against 2; 0 or 3 with groups pass, since having
    // none at all is a valid setup.
    if (with_group > 0 && with_group < gp->gp_nxrs)
      cm_errdief(deal, kModerate, CMO_MSG_XRS_GROUPS_INCOMPLETE,
                 cm_entity_name(deal, CMO_ENTITY_GROUP, g).c_str(), gp->gp_nxrs, with_group);
  }
}
