// Parsers of the deal-level header records: first line, settlement, CTRLNO, DEAL_CLOCK_INFO, and
// the prepayment-unit words.
#include "parser/driver/deal_header.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <cstring>
#include <utility>
#include <vector>

#include "api/ocmo_vscan.h"
#include "deal/items/pools.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "parser/features/bd_combinations.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/contributed_cf.h"
#include "util/business_days.h"
#include "util/text.h"

const char CMO_MSG_MULTIPLE_CUTOFF[] = "For deal %.200s multiple CUTOFF dates";
const char CMO_MSG_NO_FIRST_LINE[] = "For deal %.200s CDI file has no first line";

// Prefix matching takes the first entry the text begins with, so no entry may be a prefix of a
// later one that it would hide (CPR/CPB, SMM/ORIGSMM are not).
const char *const prepay_units_list[] = {
    "PSA", "CPR", "SMM", "ABS", "MHP", "HEP", "PPC", "CPY", "CPP", "SPR",
    "CPB", "ORIGSMM", "ORIGCPR", "ORIGSPR", "PSJ", "ORIGAGGSMM", "HPC", "HDC", "SCRIPT", nullptr};
const int32_t prepay_units[] = {13, 12, 11, 14, 15, 16, 17, 18, 19, 20,
                                21, 22, 23, 24, 25, 26, 27, 28, 80, -1};

int32_t cm_pars_prepay_units(cmop deal, int required) {
  const int32_t i = pars_ith_name_from_list2(deal, prepay_units_list, 0, required, 1, -1);
  return i < 0 ? -1 : prepay_units[i];
}

const char *cm_prepay_unit_name(cmop, int32_t code) {
  for (int32_t i = 0; prepay_units_list[i]; ++i)
    if (prepay_units[i] == code) return prepay_units_list[i];
  return "NONE";
}

const char *const cmo_assetkey_list[] = {
    "WL",          "CREDITCARD", "AUTOLOAN",        "HOMEEQUITY",  "MANUHOUSE",
    "FLOORPLAN",   "EQUIPMENT",  "STUDENTLOANS",    "RECEIVABLES", "COMMERCIAL",
    "AGRICULTURE", "FRANCHISE",  "RV",              "MARINE",      "MOTORCYCLE",
    "AUTOLEASE",   "AIRPLANE",   "CLO",             "HEALTHRECEIVABLES", "CLN",
    "CDO",         "SMALLBUSINESS", "CONSUMER",     "TAXLIEN",     "PROJECT",
    "JPMORTGAGE",  "TIMESHARE",  "STCD",            "REVERSEMORTGAGE", "WHOLEBUSINESS",
    "ILS",         nullptr};

int32_t cm_deal_asset_type(const cmo *deal) {
  return deal->hdr.asset_types.empty() ? -1 : deal->hdr.asset_types.front();
}

namespace {

// Asset types (cmo_assetkey_list codes) whose payment rules pay the interest.
constexpr int32_t kAssetCln = 19;
constexpr int32_t kAssetCdo = 20;

// Marks a credit-tracking deal whose losses are modelled while its deal file is read.
void mark_credit_deal(cmop deal) {
  deal->hdr.credit_deal = 1;
  deal->losses_flag = 1;
  deal->run.credit_flag = 1; // the pools' conversions model defaults and losses
}

// Deal categories of credit-tracking deals (beside ASSET_BACKED and ASSET_TYPE).
bool is_credit_category(int32_t cat) {
  switch (cat) {
  case 7:  // COVERED_BOND
  case 8:  // AGENCY_CREDIT
  case 9:  // AGENCY_CREDIT_INSURANCE
  case 10: // AGENCY_REPERFORMING
    return true;
  default:
    return false;
  }
}

// Deal categories whose runs track credit: losses accumulate per group and the pool blocks carry
// the loss and lag vectors.
bool is_credit_run_category(int32_t cat) {
  return cat == CMO_CATEGORY_WL || is_credit_category(cat);
}

// The deal's category. The run reads its own copy of it (the loan-level models, the writedowns,
// the callback set-up) and the credit switch derived from it, so all are set together.
void set_deal_category(cmop deal, uint8_t cat) {
  deal->deal_category = cat;
  deal->run.deal_category = cat;
  deal->run.cmo_credit_deal = is_credit_run_category(cat) ? 1 : 0;
}

// Marks a whole-loan (loan-level) deal: its category, and the switch by which its collateral's
// losses, recoveries and defaults are posted to the groups and WRITEDOWN rules are allowed.
void mark_whole_loan_deal(cmop deal) {
  set_deal_category(deal, CMO_CATEGORY_WL);
  deal->items.cmo_whole_loan = 1;
}

// The asset key at the cursor (whole word), -1 when none follows and it is not required.
int32_t pars_asset_key(cmop deal, int required) {
  return pars_ith_name_from_list2(deal, cmo_assetkey_list, 0, required, 2, -1);
}

} // namespace

void cm_pars_asset_types(cmop deal) {
  cmo_deal_header &h = deal->hdr;
  pars_maybe_char(deal, ':');
  std::vector<int32_t> types{pars_asset_key(deal, 1)};
  for (;;) {
    pars_skip_blanks(deal);
    const bool comma = pars_maybe_char(deal, ',') != 0;
    const int32_t key = pars_asset_key(deal, comma ? 1 : 0);
    if (key < 0) break;
    types.push_back(key);
  }
  // The payment rules of credit-linked notes and CDOs pay the interest themselves; the
  // post-parse step turns the flag into cmo_rules_pay_interest.
  for (int32_t t : types)
    if (t == kAssetCln || t == kAssetCdo) h.rules_pay_interest_flag = 1;
  h.asset_types = std::move(types);
  h.asset_types_declared = 1;
  h.extended_reremic_vectors = 1;
  h.cash_basis = 0; // not for WL deals
  mark_whole_loan_deal(deal);
  mark_credit_deal(deal);
}

namespace {

// First-line keywords besides the categories, by code.
enum {
  FL_DEAL_PAID_DOWN, FL_CONTRIBUTED_CF, FL_RESTRICTED_05, FL_RESTRICTED, FL_FHLMC, FL_FHLMG,
  FL_MASTER_TRUST, FL_CASH, FL_REVISED, FL_ASSET_TYPE, FL_ASSET_BACKED, FL_LOAN_MATCHING,
};
const char *const kFirstLineWords[] = {
    "DEAL_PAID_DOWN",  // FL_DEAL_PAID_DOWN @ date
    "CONTRIBUTED_CF",  // FL_CONTRIBUTED_CF
    "RESTRICTED_05",   // FL_RESTRICTED_05
    "RESTRICTED",      // FL_RESTRICTED
    "FHLMC",           // FL_FHLMC: agency series 1
    "FHLMG",           // FL_FHLMG: agency series 2
    "MASTER_TRUST",    // FL_MASTER_TRUST
    "CASH",            // FL_CASH
    "REVISED",         // FL_REVISED date
    "ASSET_TYPE",      // FL_ASSET_TYPE key [, key ...]
    "ASSET_BACKED",    // FL_ASSET_BACKED [key]
    "LOAN_MATCHING",   // FL_LOAN_MATCHING: the CDI loan-matching switch
    nullptr,
};

// The agency series code of a deal name beginning "FHL": 1 with three characters before the
// ".", 2 with four and no "G" among the first two of them, 3 with four and a "G"; else 0.
uint8_t agency_series_of_name(const std::string &name) {
  if (name.compare(0, 3, "FHL") != 0) return 0;
  const std::string rest = name.substr(3);
  if (rest.size() == 3) return 1;
  if (rest.size() != 4) return 0;
  return rest[0] == 'G' || rest[1] == 'G' ? 3 : 2;
}

// The name class of the deal's file name: 2 for an FHLMC giant pool ("FHG#"), whose FHLMC
// collateral counts as FHLMG; 3 for the other agency pool names; 1 for an ordinary deal.
uint8_t name_class_of(uint8_t name_kind) {
  if (name_kind == CMO_NAME_KIND_FHLMC_GIANT) return 2;
  if (name_kind >= CMO_NAME_KIND_FNMA && name_kind <= CMO_NAME_KIND_GNMA_MEGA) return 3;
  return 1;
}

void pars_first_line_keyword(cmop deal) {
  cmo_deal_header &h = deal->hdr;
  const int32_t cat = pars_ith_name_from_list2(deal, cmo_category_list, 0, 0, 2, -1);
  if (cat >= 0) {
    set_deal_category(deal, static_cast<uint8_t>(cat));
    h.category_given = 1;
    if (cat == 3) h.source_kind = 1; // MBSPOOL
    if (cat == 4 || cat == 6) h.swap_debenture_deal = 1;
    if (cat == CMO_CATEGORY_WL) {
      h.cash_basis = 0;
      mark_whole_loan_deal(deal);
    }
    if (is_credit_category(cat)) mark_credit_deal(deal);
    return;
  }
  if (std::strncmp(deal->rec_cursor, "#CMOVER_", 8) == 0) {
    deal->rec_cursor += 8;
    char buf[64];
    pars_name_expand(deal, buf, ' ', 1, 63, "#CMOVER_ version");
    h.lib_version = buf;
    return;
  }
  const int32_t kw = pars_ith_name_from_list2(deal, kFirstLineWords, 0, 1, 2, -1);
  switch (kw) {
  case FL_DEAL_PAID_DOWN: {
    pars_exact_char(deal, '@');
    pars_skip_blanks(deal);
    const int32_t date = pars_date_chk_errlevel(deal, 0);
    h.first_line_paid_down_date = date;
    deal->paid_down_date = date;
    // The clock keeps it only for a closing-schedule run (case 1 or 2).
    deal->clock.deal_paiddown_date = deal->closing_sched_flag ? date : 0;
    break;
  }
  case FL_CONTRIBUTED_CF:
    h.contributed_cf = 1;
    h.pool_cf_override = &cm_contribute_pool_cf;
    break;
  case FL_LOAN_MATCHING: h.cdi_loan_matching = 1; break;
  case FL_RESTRICTED_05: h.restricted_05 = 1; h.restricted = 0; break;
  case FL_RESTRICTED: if (!h.restricted_05) h.restricted = 1; break;
  case FL_FHLMC: h.agency_series = 1; break;
  case FL_FHLMG: h.agency_series = 2; break;
  case FL_MASTER_TRUST: h.master_trust = 1; break;
  case FL_CASH: if (deal->deal_category != CMO_CATEGORY_WL) h.cash_basis = 1; break;
  case FL_REVISED: {
    pars_skip_blanks(deal);
    const int32_t date = pars_date_chk_errlevel(deal, 0);
    if (!h.revised_date || date < h.revised_date) h.revised_date = date;
    h.revised_flag = 1;
    break;
  }
  case FL_ASSET_TYPE: cm_pars_asset_types(deal); break;
  case FL_ASSET_BACKED: {
    // An asset-backed (whole-loan) credit deal; the key, when given, is its asset type unless
    // ASSET_TYPE declared a list.
    mark_whole_loan_deal(deal);
    h.cash_basis = 0;
    mark_credit_deal(deal);
    const int32_t key = pars_asset_key(deal, 0);
    if (key >= 0 && !h.asset_types_declared) h.asset_types.assign(1, key);
    break;
  }
  }
}

} // namespace

void cm_pars_first_line(cmop deal) {
  cmo_deal_header &h = deal->hdr;
  if (h.at_end) {
    char msg[300];
    std::snprintf(msg, sizeof msg, CMO_MSG_NO_FIRST_LINE, deal->deal_name.c_str());
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
    return;
  }
  pars_skip_blanks(deal);
  // A first line written ":! name ..." marks a deal file of colon records, which changes how
  // its age is judged.
  h.cmo_colon_deal_file = pars_maybe_char(deal, ':') ? 1 : 0;
  pars_exact_char(deal, '!');
  pars_skip_blanks(deal);
  char name[256];
  pars_name_expand(deal, name, ' ', 1, 255, "deal name");
  char *dot = std::strchr(name, '.');
  if (dot) *dot = '\0';
  h.first_line_name = name;
  h.agency_series = agency_series_of_name(h.first_line_name);
  h.name_class = name_class_of(h.deal_name_kind);
  // Keywords come after the name rule, so FHLMC and FHLMG override it.
  while (pars_data_remains(deal)) pars_first_line_keyword(deal);
  // A BALLOON without a schedule word takes the deal's default: SCHED_ALL in an AGENCY deal.
  deal->coll.default_balloon_sched =
      deal->deal_category == CMO_CATEGORY_AGENCY ? CMO_BALLOON_SCHED_ALL : CMO_BALLOON_SCHED_ZERO;
  cm_test_deal_incompatible_with_old_subs(deal, 0);
}

const char CMO_MSG_NEWER_LIBRARY[] =
    "Deal %.200s needs library version %s or later; this library is %s";

int cm_test_deal_incompatible_with_old_subs(cmop deal, int32_t) {
  const std::string &needed = deal->hdr.lib_version;
  if (needed.empty() || orvexsys_version_cmp(OCMO_VERSION, needed.c_str()) >= 0) return 0;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NEWER_LIBRARY, deal->deal_name.c_str(),
             needed.c_str(), OCMO_VERSION);
  return 1;
}

int cm_pars_settlement(cmop deal, int32_t) {
  cmo_deal_header &h = deal->hdr;
  pars_maybe_char(deal, ':');
  pars_skip_blanks(deal);
  const int32_t date = pars_date_chk_errlevel(deal, 0);
  deal->settle_date = date;
  h.deal_file_settle_date = date;
  while (pars_data_remains(deal)) {
    if (pars_maybe_word(deal, "CUTOFF")) {
      pars_maybe_char(deal, ':');
      pars_skip_blanks(deal);
      const int32_t cutoff = pars_date_chk_errlevel(deal, 0);
      if (h.cutoff_date) {
        char msg[300];
        std::snprintf(msg, sizeof msg, CMO_MSG_MULTIPLE_CUTOFF, deal->deal_name.c_str());
        cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
      }
      h.cutoff_date = cutoff;
    } else {
      pars_exact_word(deal, "TERMINATE");
      pars_maybe_char(deal, ':');
      pars_skip_blanks(deal);
      h.settlement_terminate_date = pars_date_chk_errlevel(deal, 0);
      // Adjusted as the deal's pay dates are: by the DEAL_FIRSTPAY_DATE business-day rule.
      deal->clock.terminate_date = cmo_adjust_bday(deal, h.settlement_terminate_date,
                                                   &deal->clock.dci.dci_firstpay_busday, nullptr,
                                                   nullptr, nullptr);
    }
  }
  return 0;
}

int cm_pars_cdiu_ctrlno(cmop deal, int32_t) {
  pars_maybe_char(deal, ':');
  pars_skip_blanks(deal);
  const int32_t number = pars_longint(deal);
  int32_t date = 0;
  if (pars_data_remains(deal)) date = pars_date_chk_errlevel(deal, 0);
  if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE) {
    deal->hdr.cdu.ctrlno = number;
    deal->hdr.cdu.ctrlno_date = date;
  } else {
    deal->ctrlno = number;
    deal->ctrlno_date = date;
  }
  return 0;
}

const char CMO_MSG_CLOCK_SEGMENT_START[] = "DEAL_CLOCK_INFO \"%s\" needs START_PER 2 or more";
const char CMO_MSG_CLOCK_SEGMENT_TWICE[] =
    "DEAL_CLOCK_INFO \"%s\": a clock segment of that name or start period exists";
const char CMO_MSG_CLOCK_SEGMENT_KEYWORD[] =
    "DEAL_CLOCK_INFO \"%s\": %s belongs to the deal's own clock";
const char CMO_MSG_CLOCK_PRIMARY_KEYWORD[] =
    "DEAL_CLOCK_INFO: %s belongs to a named clock segment";
const char CMO_MSG_CLOCK_SEGMENT_PERS[] =
    "DEAL_CLOCK_INFO \"%s\": PAYRULE_PERS must ascend from START_PER";

namespace {

enum {
  CI_DEAL_FIRSTPAY_DATE, CI_COLLAT_DETERMINATION_DAY, CI_CDU_DEAL_OFFSET, CI_IDX_DEAL_OFFSET,
  CI_FREQ, CI_DEAL_PAY_FREQ, CI_DEAL_PAYRULE_FREQ, CI_ISSUE_CDU_DATE, CI_USE_CHILD_FIRSTPAY_DATE,
  CI_START_PER, CI_FIRST_PAYRULE_PER, CI_PAYRULE_PERS,
};
const char *const kClockWords[] = {
    "DEAL_FIRSTPAY_DATE",       // CI_DEAL_FIRSTPAY_DATE date [business-day rule]
    "COLLAT_DETERMINATION_DAY", // CI_COLLAT_DETERMINATION_DAY day
    "CDU_DEAL_OFFSET",          // CI_CDU_DEAL_OFFSET months
    "IDX_DEAL_OFFSET",          // CI_IDX_DEAL_OFFSET months
    "FREQ",                     // CI_FREQ periods between pay-rule periods
    "DEAL_PAY_FREQ",            // CI_DEAL_PAY_FREQ frequency word (months per period)
    "DEAL_PAYRULE_FREQ",        // CI_DEAL_PAYRULE_FREQ frequency word
    "ISSUE_CDU_DATE",           // CI_ISSUE_CDU_DATE date
    "USE_CHILD_FIRSTPAY_DATE",  // CI_USE_CHILD_FIRSTPAY_DATE
    "START_PER",                // CI_START_PER period (named segments)
    "FIRST_PAYRULE_PER",        // CI_FIRST_PAYRULE_PER period (named segments)
    "PAYRULE_PERS",             // CI_PAYRULE_PERS period ... (named segments)
    nullptr,
};

constexpr char kClockValueRange[] = "DEAL_CLOCK_INFO: %s %d out of range";
constexpr int32_t kMaxDay = 31;
// A hundred years of months.
constexpr int32_t kMaxOffsetMonths = 1200;

// The integer of a clock keyword, from `lo` to `hi`: dates and period counts are made from the
// day, the month offsets and the first pay-rule period, and a value beyond would carry them past
// the integer range. When an error trap takes the error the value is held to the range.
int32_t clock_int(cmop deal, int32_t kw, int32_t lo, int32_t hi) {
  const int32_t n = pars_longint(deal);
  if (n >= lo && n <= hi) return n;
  cm_errdief(deal, CMO_ERRCHK_FATAL, kClockValueRange, kClockWords[kw], n);
  return std::clamp(n, lo, hi);
}

// The keywords both clocks read: the segment's own rules.
bool pars_segment_keyword(cmop deal, int32_t kw, deal_clock_info &seg) {
  switch (kw) {
  case CI_COLLAT_DETERMINATION_DAY:
    // A day of 0 or below means none.
    seg.dci_collat_determination_day = clock_int(deal, kw, INT32_MIN, kMaxDay);
    seg.dci_collat_determination_day_given = 1;
    return true;
  case CI_CDU_DEAL_OFFSET:
    seg.dci_cdu_deal_offset = clock_int(deal, kw, -kMaxOffsetMonths, kMaxOffsetMonths);
    return true;
  case CI_IDX_DEAL_OFFSET:
    seg.dci_idx_deal_offset = clock_int(deal, kw, -kMaxOffsetMonths, kMaxOffsetMonths);
    return true;
  case CI_FREQ: {
    const int32_t n = pars_longint(deal);
    seg.dci_freq = n < 1 ? 1 : n;
    return true;
  }
  default: return false;
  }
}

// The business-day convention that may follow DEAL_FIRSTPAY_DATE replaces the deal's (NONE
// clears it); the calendar the clock gave the record stays.
void pars_firstpay_busday(cmop deal, businessday &bd) {
  int found = 0;
  std::unique_ptr<businessday> parsed = cmo_pars_businessday(deal, 0, &found);
  if (!found) return;
  bdcalendar *const calendar = bd.calendar;
  bd = parsed ? std::move(*parsed) : businessday{};
  bd.calendar = calendar;
}

// A keyword of the deal's own DEAL_CLOCK_INFO (the primary segment and the deal's clock).
void pars_primary_keyword(cmop deal, int32_t kw) {
  cmo_clock &c = deal->clock;
  deal_clock_info &dci = c.dci;
  if (pars_segment_keyword(deal, kw, dci)) return;
  switch (kw) {
  case CI_DEAL_FIRSTPAY_DATE: {
    const int32_t date = pars_date_chk_errlevel(deal, 0);
    c.clock_first_paydate = date;
    c.explicit_paydd = 1;
    dci.dci_paydd = static_cast<uint8_t>(date % 100);
    deal->deal_payday = static_cast<int8_t>(date % 100);
    pars_firstpay_busday(deal, dci.dci_firstpay_busday);
    break;
  }
  case CI_DEAL_PAY_FREQ: c.clock_months = pars_freq_mos(deal, 1); break;
  case CI_DEAL_PAYRULE_FREQ: c.clock_payrule_freq = pars_freq_mos(deal, 1); break;
  case CI_ISSUE_CDU_DATE:
    c.issue_cdu_date = pars_date_chk_errlevel(deal, 0) / 100 * 100 + 1;
    break;
  case CI_USE_CHILD_FIRSTPAY_DATE: deal->hdr.use_child_firstpay_date = 1; break;
  default: { // the keywords of named segments
    char msg[200];
    std::snprintf(msg, sizeof msg, CMO_MSG_CLOCK_PRIMARY_KEYWORD, kClockWords[kw]);
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
  }
  }
}

// The name in double quotes at the cursor, or empty (cursor unmoved) when none follows.
std::string pars_segment_name(cmop deal) {
  pars_skip_blanks(deal);
  if (*deal->rec_cursor != '"') return {};
  const char *p = ++deal->rec_cursor;
  while (*deal->rec_cursor && *deal->rec_cursor != '"') ++deal->rec_cursor;
  std::string name(p, static_cast<size_t>(deal->rec_cursor - p));
  pars_exact_char(deal, '"');
  return name;
}

// A named segment: it starts as a copy of the primary segment's rules (pay day, offsets,
// determination rules, FREQ), then its keywords apply; it is linked in start-period order.
void pars_named_segment(cmop deal, const std::string &name) {
  cmo_clock &c = deal->clock;
  auto seg = std::make_unique<deal_clock_info>();
  seg->dci_name = name;
  seg->dci_paydd = c.dci.dci_paydd;
  seg->dci_cdu_deal_offset = c.dci.dci_cdu_deal_offset;
  seg->dci_idx_deal_offset = c.dci.dci_idx_deal_offset;
  seg->dci_collat_determination_day = c.dci.dci_collat_determination_day;
  seg->dci_determ_months = c.dci.dci_determ_months;
  seg->dci_determ_busday = c.dci.dci_determ_busday;
  seg->dci_freq = c.dci.dci_freq;
  while (pars_data_remains(deal)) {
    char *const at = deal->rec_cursor;
    const int32_t kw = pars_ith_name_from_list2(deal, kClockWords, 0, 1, 2, -1);
    if (kw < 0) continue; // an unknown word, reported and passed over when a trap took the error
    pars_maybe_char(deal, ':');
    pars_skip_blanks(deal);
    if (pars_segment_keyword(deal, kw, *seg)) continue;
    switch (kw) {
    case CI_START_PER: seg->dci_start_per = pars_longint(deal); break;
    case CI_FIRST_PAYRULE_PER: // periods are counted from it: 0 (its own start) or later
      seg->dci_first_payrule_per = clock_int(deal, kw, 0, INT32_MAX);
      break;
    case CI_PAYRULE_PERS:
      while (std::isdigit(static_cast<unsigned char>(*deal->rec_cursor))) {
        seg->dci_payrule_pers.push_back(pars_longint(deal));
        pars_skip_blanks(deal);
      }
      break;
    default:
      deal->rec_cursor = at;
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLOCK_SEGMENT_KEYWORD, name.c_str(),
                 kClockWords[kw]);
      return;
    }
  }
  if (seg->dci_start_per < 2) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLOCK_SEGMENT_START, name.c_str());
    return;
  }
  // Its FREQ counts from its own start unless it says otherwise.
  if (seg->dci_first_payrule_per == 0) seg->dci_first_payrule_per = seg->dci_start_per;
  int32_t prev = seg->dci_start_per - 1;
  for (int32_t p : seg->dci_payrule_pers) {
    if (p <= prev) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLOCK_SEGMENT_PERS, name.c_str());
      return;
    }
    prev = p;
  }
  std::unique_ptr<deal_clock_info> *link = &c.dci.dci_next;
  for (deal_clock_info *s = &c.dci; s; s = s->dci_next.get())
    if (s != &c.dci && (s->dci_name == name || s->dci_start_per == seg->dci_start_per)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLOCK_SEGMENT_TWICE, name.c_str());
      return;
    }
  while (*link && (*link)->dci_start_per < seg->dci_start_per) link = &(*link)->dci_next;
  seg->dci_next = std::move(*link);
  *link = std::move(seg);
  if (c.clock_info_kind == CMO_CLOCK_INFO_UNSET) c.clock_info_kind = CMO_CLOCK_INFO_NAMED;
}

} // namespace

int cm_pars_deal_clock_info(cmop deal, int32_t) {
  const std::string name = pars_segment_name(deal);
  if (!name.empty()) {
    pars_named_segment(deal, name);
    return 0;
  }
  deal->clock.clock_info_kind = CMO_CLOCK_INFO_PRIMARY;
  while (pars_data_remains(deal)) {
    const int32_t kw = pars_ith_name_from_list2(deal, kClockWords, 0, 1, 2, -1);
    if (kw < 0) continue; // an unknown word, reported and passed over when a trap took the error
    pars_maybe_char(deal, ':');
    pars_skip_blanks(deal);
    pars_primary_keyword(deal, kw);
  }
  return 0;
}
