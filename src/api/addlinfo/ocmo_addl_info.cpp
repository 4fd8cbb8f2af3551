// The public front of the additional-info request.
#include "api/ocmo_addl_info.h"

#include "api/addlinfo/addl_info.h"
#include "api/foundation/entry_shell.h"
#include "deal/threads/thread_access.h"
#include "util/c_boundary.h"

// Runs the request inside the C boundary, first resetting the thread's error mark and the deal's
// saved column so that neither carries over from an earlier call.
extern "C" int ocmo_addl_info(OCMO *ocmop, int addl_info_type, int addl_info_no) {
  return ocmo_c_boundary(1, [&] {
    cmop deal = ocmo_entry_deal(ocmop, "ocmo_addl_info");
    cm_thread_get_cmoerrp(deal)->error_set = CMO_ERROR_NONE;
    deal->saved_column = 0;
    return cm_get_addl_info(ocmop, deal, addl_info_type, addl_info_no);
  });
}
