// ocmo_tranchenum: a tranche's number from its name.
#include <string>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_tranchenum.h"
#include "api/recorder/call_recorder.h"
#include "deal/errors/not_supported.h"
#include "parser/lexer/item_names.h"

namespace {

using tranchenum_provider_fcn = void (*)(OCMO *, const char *, int32_t *);

int32_t tranche_number(OCMO *h, const char *name) {
  cmop deal = h->ocmo_cmop;
  if (isr_recording_active(h)) {
    cm_not_supported(deal, "Call recording of ocmo_tranchenum", "isr_fmt_fcn_call");
    return -1;
  }
  // The look-up upper-cases and trims the name in place: it works on a copy.
  std::string copy = name ? name : "";
  return get_tranche_int_choice(deal, copy.data());
}

} // namespace

extern "C" OCMO_API int32_t ocmo_tranchenum(OCMO *ocmop, const char *name) {
  int32_t result = -1;
  const ocmo_entry_spec spec{"OCMO_TRANCHENUM", "ocmo_tranchenum", ocmo_outsrc_rule::slot,
                             OUTSRC_TRANCHENUM};
  const int rc = ocmo_entry(
      ocmop, spec, [&] { result = tranche_number(ocmop, name); },
      [&](ocmo_callback_fcn f) {
        reinterpret_cast<tranchenum_provider_fcn>(f)(ocmop, name, &result);
      });
  return rc == 0 ? result : -1;
}
