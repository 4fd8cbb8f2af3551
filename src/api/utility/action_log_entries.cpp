// ocmo_open_log and ocmo_close_log: the public shells of the deal's action log.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_action_log.h"
#include "api/support/action_log.h"

extern "C" {

int ocmo_open_log(OCMO *handle, const char *filename, int32_t ignored1, double min_amount,
                  int32_t propagate, int32_t, int32_t) {
  // Starting from -1 matters because the second callable is empty: if the shell takes that path
  // and reports success, the caller still sees -1 instead of a log that seems to be open.
  int result = -1;
  const ocmo_entry_spec spec{"OCMO_OPEN_LOG", "ocmo_open_log"};
  const int rc = ocmo_entry(
      handle, spec,
      [&] { result = cmoi_open_log(handle->ocmo_cmop, filename, ignored1, min_amount, propagate); },
      [](ocmo_callback_fcn) {});
  return rc == 0 ? result : -1;
}

void ocmo_close_log(OCMO *handle) {
  const ocmo_entry_spec spec{"OCMO_CLOSE_LOG", "ocmo_close_log"};
  // The function returns nothing, so the shell's status is dropped here.
  ocmo_entry(handle, spec, [&] { cmoi_close_log(handle->ocmo_cmop); }, [](ocmo_callback_fcn) {});
}

} // extern "C"
