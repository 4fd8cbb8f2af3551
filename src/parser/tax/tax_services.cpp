/*
 * Keeps one process-wide atomic function pointer that installation overwrites and each run loads
 * once, reporting the validation as not supported while it is null.
 */
#include "parser/tax/tax_services.h"

#include <atomic>

#include "deal/errors/not_supported.h"

namespace {
std::atomic<cm_tax_validation> g_validate{nullptr};
} // namespace

void cm_install_tax_validation(cm_tax_validation validate) { g_validate.store(validate); }

void cm_run_tax_validation(cmop deal) {
  if (const cm_tax_validation validate = g_validate.load()) {
    validate(deal, 0);
    return;
  }
  cm_not_supported(deal, "Tax validation", "cm_validate_taxinfo");
}
