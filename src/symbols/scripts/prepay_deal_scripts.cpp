// The deal's PREPAY scripts (see prepay_deal_scripts.h).
#include "symbols/scripts/prepay_deal_scripts.h"


#include "symbols/scripts/prepay_debug.h"

namespace {

// The prepayment-model state of a deal whose prepayment model is a script.
constexpr uint8_t kPrepayModelScript = 3;

} // namespace

scrhdlp cm_find_prepay_script(cmop deal, const char *name) {
  const auto &names = deal->pps.prepay_script_names;
  // Names and handles are parallel vectors: entry i of one belongs to entry i of the other, and
  // the first match wins.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return deal->pps.prepay_scripts[i];
  return nullptr;
}

void cm_install_primary_prepay_script(cmop deal, scrhdlp h) {
  scrhdlp &slot = deal->pps.primary_prepay_script;
  // Installing the handle already in place must not free it, or the slot would keep a released
  // script.
  if (slot != h) cm_free_script_handle(deal, &slot);
  slot = h;
  deal->run.has_prepay_script = kPrepayModelScript;
}

// Handles are released before their vector is cleared, and names go with them so the indexes stay
// paired. Emptying vdelinq_rates makes cm_prepay_delinq_length return 0.
void cm_free_prepay_scripts(cmop deal) {
  cmo_prepay_script_fields &s = deal->pps;
  cm_free_script_handle(deal, &s.primary_prepay_script);
  for (scrhdlp &h : s.prepay_scripts) cm_free_script_handle(deal, &h);
  s.prepay_scripts.clear();
  s.prepay_script_names.clear();
  s.prepay_script.clear();
  s.vdelinq_rates.clear();
  cm_close_prepayscript_debug_file(deal);
}
