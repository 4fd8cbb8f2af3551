// Seams of the class services the pay actions call (see class_action_seams.h).
#include "payment/actions/class_action_seams.h"

#include "deal/errors/not_supported.h"

// Answers each class service with a not-supported error that names the service and its function,
// and moves no money.
void class_sequential_pay(cmop deal, const prp *) {
  cm_not_supported(deal, "CLASS SEQUENTIAL pay action", "class_sequential_pay");
}

void class_prorata_pay(cmop deal, const prp *) {
  cm_not_supported(deal, "CLASS PRO_RATA pay action", "class_prorata_pay");
}

void class_concurrent_pay(cmop deal, const prp *) {
  cm_not_supported(deal, "CLASS CONCURRENT pay action", "class_concurrent_pay");
}

// The 0 says that nothing was passed down, so a caller that repeats until a pass moves nothing, as
// pass_pending_classes does, comes to an end.
int32_t cm_class_pass_payment(cmop deal, classp) {
  cm_not_supported(deal, "Class payment pass-down", "cm_class_pass_payment");
  return 0;
}

// `amount` is left as it came in.
void limit_to_class_princ_amt(cmop deal, const prp *, blkp, double &) {
  cm_not_supported(deal, "Class principal-share limit", "limit_to_class_princ_amt");
}

// Nothing is written to `amounts`.
void cm_alloc_prorata_basis(cmop deal, double, int32_t, const double *, double *, const double *,
                            int32_t) {
  cm_not_supported(deal, "Pro-rata basis allocation", "cm_alloc_prorata_basis");
}

void setup_from_class_list_1(cmop deal, classp) {
  cm_not_supported(deal, "FROM class list of a clean-up", "setup_from_class_list_1");
}

// On a 0, cm_cleanup_blocks_with_cash leaves the rule's running amount unreduced.
int32_t class_in_from_class_list(cmop deal, classp) {
  cm_not_supported(deal, "FROM class list test", "class_in_from_class_list");
  return 0;
}
