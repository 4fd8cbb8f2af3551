// ocmo_tranchenum: a tranche's number from its name.
#include <string>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_tranchenum.h"
#include "api/recorder/call_recorder.h"
#include "parser/lexer/item_names.h"

namespace {

using tranchenum_provider_fcn = void (*)(OCMO *, const char *, int32_t *);

int32_t tranche_number(OCMO *h, const char *name) {
  cmop deal = h->ocmo_cmop;
  // Read once, so that the start and end records are written as a pair or not at all.
  const bool recorded = isr_recording_active(h);
  if (recorded) isr_record_call(h, ISR_CALL_TRANCHENUM, static_cast<void *>(h), name);
  // The look-up upper-cases and trims the name in place: it works on a copy.
  std::string copy = name ? name : "";
  // A null name reaches the look-up as an empty string.
  const int32_t number = get_tranche_int_choice(deal, copy.data());
  if (recorded) isr_record_end_call(h, ISR_CALL_TRANCHENUM);
  return number;
}

} // namespace

extern "C" OCMO_API int32_t ocmo_tranchenum(OCMO *ocmop, const char *name) {
  int32_t result = -1;
  const ocmo_entry_spec spec{"OCMO_TRANCHENUM", "ocmo_tranchenum", ocmo_outsrc_rule::slot,
                             OUTSRC_TRANCHENUM};
  const int rc = ocmo_entry(
      ocmop, spec, [&] { result = tranche_number(ocmop, name); },
      [&](ocmo_callback_fcn f) {
        // The provider returns nothing and delivers the number through the pointer, into the same
        // variable the library's own look-up sets.
        reinterpret_cast<tranchenum_provider_fcn>(f)(ocmop, name, &result);
      });
  // A nonzero code from the entry shell gives -1, even if a number was already stored.
  return rc == 0 ? result : -1;
}
