// Forced day-count and business-day settings of a deal, and the numbered business centres.
#include "api/support/forced_conventions.h"

#include <cstdio>
#include <memory>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/threads/thread_access.h"
#include "parser/reference/holiday_calendars.h"

namespace {

constexpr const char *kNoCentres =
    "Attempt to calc with OCMO_BUSINESSCENTER_UNKNOWN but no business centers used by deal "
    "%.200s ";

// Names of the numbered centres, index = number.
const char *const kOldCentreNames[] = {"NYC", "LON", "TKB"};
constexpr int32_t kOldCentreCount = 3;

// -3 stands for the method 0 (NONE) in a stored setting.
int32_t stored_code(int32_t method) { return method == CMO_FORCE_BD_NO_ROLL ? 0 : method; }

} // namespace

void cmo_set_force_daycount_businessday(cmop deal, int32_t cash_flows, int32_t dc_method,
                                        int32_t bd_method) {
  cmo_conventions &c = deal->conv;
  c.no_roll = 0;
  if (cash_flows) {
    if (dc_method == -2) dc_method = -1;
    if (bd_method == -2) bd_method = -1;
  }
  std::unique_ptr<businessday> &bd = cash_flows ? c.forced_bd : c.stats_forced_bd;
  std::unique_ptr<daycount> &dc = cash_flows ? c.forced_dc : c.stats_forced_dc;
  if (bd_method == -1) {
    bd.reset();
  } else {
    if (!bd) bd = std::make_unique<businessday>();
    bd->convention = static_cast<int8_t>(stored_code(bd_method));
    if (cash_flows && bd_method == CMO_FORCE_BD_NO_ROLL) c.no_roll = 1;
  }
  if (dc_method == -1) {
    dc.reset();
    return;
  }
  if (!dc) dc = std::make_unique<daycount>();
  dc->method = static_cast<uint8_t>(stored_code(dc_method));
  if (dc_method == 0 && !bd) bd = std::make_unique<businessday>();
}

bdcalendar *cmo_conv_old_bd_centerno(cmop deal, int32_t centre_no, int32_t mode) {
  if (centre_no >= 0 && centre_no < kOldCentreCount)
    return cm_setup_bdcenter_TS(nullptr, deal, kOldCentreNames[centre_no], mode);
  const cmo_bdcenter_table &t = cm_thread_get_cmoenvp(deal)->conv.bdcenters;
  if (t.last < 1) {
    char text[CMO_MSGBUF_SIZE];
    std::snprintf(text, sizeof text, kNoCentres, deal->deal_name.c_str());
    cm_errdie(deal, 0, nullptr, text, "", "");
    return nullptr;
  }
  // The unknown centre stands for the deal's own centre, "NYC" (then recorded as the deal's)
  // when it has none; a centre the environment's list does not hold gives way to the list's
  // first.
  std::string &own = deal->conv.bdcenter;
  if (own.empty()) own = kOldCentreNames[0];
  const std::string name = cm_bdcno_from_bdcname(deal, nullptr, own.c_str()) > 0 ? own : t.names[1];
  return cm_setup_bdcenter_TS(nullptr, deal, name.c_str(), mode);
}
