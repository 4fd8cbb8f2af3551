// The holiday-file reader and the business-centre table of a deal environment.
//
// The reader builds the holiday list apart and stores it only when the whole file is accepted,
// so that a refused file never leaves half a list in the calendar. The centre table numbers its
// centres from 1 in the order they are first set up; slot 0 holds the empty name.
#include "parser/reference/holiday_calendars.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datapipe/datapipe.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/reference_cache.h"
#include "deal/threads/thread_access.h"
#include "util/calendar.h"
#include "util/text.h"

namespace {

constexpr const char *kHolFileNotOpened = "Holiday file %s not found or could not be opened.";
constexpr const char *kHolNoFields = "Holiday file %s doesn't have mandatory fields.";
constexpr const char *kHolBadDate = "Incorrect date %s in Holiday file %s.";
constexpr const char *kHolNotIncreasing =
    "Holidays loaded from file %s are not in increasing order.  Current(%ld) and previous(%ld)";
constexpr const char *kHolTooMany = "Holidays file %s exceeds maximum size %d. ";
constexpr const char *kHolReadFailed = "Holiday file %s could not be read: %s";

constexpr const char *kBdcNotUsed = "Business center %s is not used by deal %.200s ";
constexpr const char *kBdcTooMany = "Can't add business center name %s  - max number(%d) exceeded";
constexpr const char *kBdcBadMode = "unknown SETUP_BDCENTER_ALLOW_NEW_xxx value";
constexpr const char *kBdcPathSeparator =
    "Business center name %.200s must not contain a path separator";
constexpr const char *kHolFileFmt = "%sHOL_%s.IDL";
constexpr const char *kDefaultCentre = "NYC";
constexpr int32_t kEndOfHolidays = 99999999;

// Keeps the last message of the datapipe, which the reader quotes when a read fails.
struct DpMessages {
  std::string last;
  static void fcn(void *arg, const char *text) { static_cast<DpMessages *>(arg)->last = text; }
};

// A holiday file open for one read. With a deal it comes from the environment's file cache (the
// cache keeps it; the read borrows it, with this read's message function for the time being);
// without one (the public date functions) it is opened and closed here.
class holiday_file {
 public:
  holiday_file(cmop deal, const char *path, DpMessages *messages)
      : dp_(deal ? setup_idl_dpp(deal, path)
                 : dp_open_datapipe_orvexsysp(path, DP_READ, path, DP_FMT_IN_DATA,
                                              DpMessages::fcn, messages, nullptr)),
        owned_(!deal) {
    if (!dp_ || owned_) return;
    saved_fcn_ = dp_->msgfcn;
    saved_arg_ = dp_->msgarg;
    dp_->msgfcn = DpMessages::fcn;
    dp_->msgarg = messages;
  }
  ~holiday_file() {
    if (owned_) {
      dp_close_datapipe(&dp_);
    } else if (dp_) {
      dp_->msgfcn = saved_fcn_;
      dp_->msgarg = saved_arg_;
    }
  }
  holiday_file(const holiday_file &) = delete;
  holiday_file &operator=(const holiday_file &) = delete;
  dpp dp() const { return dp_; }

 private:
  dpp dp_;
  bool owned_;
  dp_msg_fcn saved_fcn_ = nullptr;
  void *saved_arg_ = nullptr;
};

// The text of a field of the current record: empty when the value is missing.
std::string field_text(dpp dp, int32_t fldno) {
  const dataval &v = dp->vals[fldno];
  char buf[32] = "";
  switch (v.kind) {
  case DPV_CHAR: if (v.v.c) buf[0] = v.v.c; break;
  case DPV_INT: if (v.v.i != DP_NA_INT) std::snprintf(buf, sizeof buf, "%d", v.v.i); break;
  case DPV_DATE: if (v.v.date) std::snprintf(buf, sizeof buf, "%d", v.v.date); break;
  case DPV_DOUBLE: if (v.v.d != DP_NA_DBL) std::snprintf(buf, sizeof buf, "%.0f", v.v.d); break;
  case DPV_STRING: return v.v.s ? ltrncstr(v.v.s) : "";
  default: break;
  }
  return buf;
}

// Writes the message into the caller's buffer when there is one; returns the result code.
template <class... A>
int32_t refuse(char *msgbuf, int32_t code, const char *fmt, A... args) {
  if (msgbuf) std::snprintf(msgbuf, CMO_MSGBUF_SIZE, fmt, args...);
  return code;
}

} // namespace

int32_t cm_pars_hol_idl_file(cmop deal, bdcalendar *calendar, char *msgbuf) {
  const char *path = calendar->filename.c_str();
  DpMessages messages;
  const holiday_file file(deal, path, &messages);
  if (!file.dp()) return refuse(msgbuf, -1, kHolFileNotOpened, path);
  const int32_t holdate = dp_fldname_to_fldno(file.dp(), "HOLDATE");
  const int32_t softhol = dp_fldname_to_fldno(file.dp(), "SOFTHOL");
  if (holdate < 0 || softhol < 0) return refuse(msgbuf, -2, kHolNoFields, path);

  std::vector<int32_t> holidays;
  int32_t rc = 0;
  while ((rc = dp_read_datapipe(file.dp())) == 0) {
    const std::string text = field_text(file.dp(), holdate);
    if (text.empty() || text[0] == '!') continue;
    const auto date = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    if (!valid_yyyymmdd(date)) return refuse(msgbuf, -2, kHolBadDate, text.c_str(), path);
    if (!field_text(file.dp(), softhol).empty()) continue;
    holidays.push_back(date);
    calendar->masks[date / 100 % 100][date % 100] |= static_cast<uint8_t>(1u << (date / 10000 % 8));
    const auto n = holidays.size();
    if (n > 1 && date <= holidays[n - 2])
      return refuse(msgbuf, -2, kHolNotIncreasing, path, static_cast<long>(date),
                    static_cast<long>(holidays[n - 2]));
    if (n > static_cast<size_t>(CM_MAX_HOLIDAYS))
      return refuse(msgbuf, -2, kHolTooMany, path, CM_MAX_HOLIDAYS);
  }
  // A read that fails part way must not pass for a complete calendar.
  if (rc != 2) return refuse(msgbuf, -2, kHolReadFailed, path, messages.last.c_str());
  calendar->count = static_cast<int32_t>(holidays.size());
  holidays.push_back(kEndOfHolidays);
  calendar->holidays = std::move(holidays);
  return 0;
}

namespace {

int32_t find_centre(const cmo_bdcenter_table &t, const char *name) {
  if (t.names.empty()) return -1;
  for (int32_t i = 0; i <= t.last; ++i)
    if (t.names[i] == name) return i;
  return -1;
}

// A centre's name becomes part of a file path: a separator would lead outside the directory
// of the reference tables.
bool holds_path_separator(const char *name) {
  return std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr;
}

} // namespace

bdcalendar *cm_setup_bdcenter_TS(cmoenv *env, cmop deal, const char *name, int32_t mode) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  cmo_bdcenter_table &t = env->conv.bdcenters;
  if (!name) name = "";
  const int32_t found = find_centre(t, name);
  if (found >= 0 && t.calendars[found]) return t.calendars[found].get();
  if (t.names.empty()) {
    t.names.resize(CMO_BDCENTER_SLOTS);
    t.calendars.resize(CMO_BDCENTER_SLOTS);
  }
  // An error taken by the deal's error trap comes back here: the centre is then not added.
  if (mode == SETUP_BDCENTER_MUST_EXIST) {
    cm_errdief(deal, 0, kBdcNotUsed, name, deal->deal_name.c_str());
    return nullptr;
  }
  if (t.last >= CMO_MAX_BDCENTERS) {
    cm_errdief(deal, 0, kBdcTooMany, name, CMO_MAX_BDCENTERS + 1);
    return nullptr;
  }
  if (holds_path_separator(name)) {
    cm_errdief(deal, 0, kBdcPathSeparator, name);
    return nullptr;
  }

  const int32_t number = t.last + 1;
  t.names[number] = name;
  t.calendars[number] = std::make_unique<bdcalendar>();
  bdcalendar *cal = t.calendars[number].get();
  cal->number = number;
  cal->new_centre = !deal->parent && deal->parse_status == CMO_PARSE_DEAL_FILE;
  switch (mode) {
  case SETUP_BDCENTER_ALLOW_NEW: {
    char path[CMO_MSGBUF_SIZE];
    std::snprintf(path, sizeof path, kHolFileFmt, deal->conv.idl_dir.c_str(), name);
    cal->filename = path;
    t.last = number;
    char message[CMO_MSGBUF_SIZE];
    if (cm_pars_hol_idl_file(deal, cal, message) < 0) cm_errdie(deal, 0, nullptr, message, "", "");
    break;
  }
  case SETUP_BDCENTER_ALLOW_NEW_NOHOL: t.last = number; break;
  case SETUP_BDCENTER_ALLOW_NEW_DEFINE: break;
  default:
    t.last = number;
    cm_errdie(deal, 0, nullptr, kBdcBadMode, "", "");
    break;
  }
  return cal;
}

int32_t cm_bdcno_from_bdcname(cmop deal, cmoenv *env, const char *name) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  return find_centre(env->conv.bdcenters, name ? name : "");
}

const char *cm_deal_bdcenter(cmop deal) {
  if (deal->conv.bdcenter.empty()) deal->conv.bdcenter = kDefaultCentre;
  return deal->conv.bdcenter.c_str();
}
