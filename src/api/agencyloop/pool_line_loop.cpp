// The agency pool loop behind a pool line's extended agency data. The parser's connection
// record says what to look for; the loop's options record is made from it for each look-up,
// and the loop's caller function hands each found pool on to the parser's callback.
#include "api/agencyloop/pool_line_loop.h"

#include <string>
#include <type_traits>
#include <vector>

#include "api/ocmo_mbsloop.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/runstate/engine_services.h"
#include "pooldata/masterlist/loan_data_items.h"

namespace {

// The loop's options with what the caller function needs to reach the parser: the options
// come first, so that the options pointer the loop hands back leads to the whole record.
struct conn_loop {
  OCMOMBSLOOP options{};
  cmo_mbspool_conn *conn = nullptr;
  cmo_poolinfo_fcn callback = nullptr;
  std::string error; // the first error the loop reported
};
static_assert(std::is_standard_layout_v<conn_loop>);

int32_t deliver(OCMOMBSLOOP *options, int32_t, pool *pools, const char *message, const char *,
                int32_t) {
  auto *loop = reinterpret_cast<conn_loop *>(options);
  if (message) {
    if (loop->error.empty()) loop->error = *message ? message : "agency pool loop failed";
    return 1;
  }
  for (pool *p = pools; p; p = p->pi_next) loop->callback(loop->conn, nullptr, p);
  return 0;
}

} // namespace

int32_t cm_mbspool_conn_loop(cmo_mbspool_conn *conn, const char *location, int32_t agency,
                             int32_t yymm, cmo_poolinfo_fcn callback) {
  conn_loop loop;
  loop.conn = conn;
  loop.callback = callback;
  std::vector<char> pnum(conn->pnum.begin(), conn->pnum.end());
  pnum.push_back('\0');
  OCMOMBSLOOP &o = loop.options;
  o.mbsloop_start_pool = pnum.data();
  o.mbsloop_single = conn->mode;
  o.mbsloop_pool = conn->target;
  o.mbsloop_tape = conn->gnma_tape_id;
  o.mbsloop_miscp = conn->settings;
  // The master deal is opened with the settings of the deal being parsed: the handle that
  // record names as opening is still the parsed deal's afterwards. The loop returns through
  // its C boundary, so the restore below always runs.
  OCMOMISC *settings = conn->settings;
  OCMO *const opening = settings ? settings->ocmomisc_opening_ocmop : nullptr;
  const int32_t found = ocmo_mbspool_loop(&o, location, agency, yymm, deliver);
  if (settings) settings->ocmomisc_opening_ocmop = opening;
  if (!loop.error.empty()) cm_errdief(conn->deal, 0, "%s", loop.error.c_str());
  return found;
}

void cm_install_agency_pool_connectors() {
  cm_engine_services &s = cm_engine_services_table();
  s.ocmo_mbspool_loop = cm_mbspool_conn_loop;
  s.pool_ldp_set_strval = pool_ldp_set_strval;
}
