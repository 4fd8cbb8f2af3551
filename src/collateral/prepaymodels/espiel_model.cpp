// The ESPIEL prepayment model.
#include "collateral/prepaymodels/espiel_model.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "collateral/conversion/arm_conversion.h"
#include "collateral/prepaymodels/arm_coupon_vector.h"
#include "collateral/prepaymodels/espiel_records.h"
#include "collateral/prepaymodels/library_loading.h"
#include "collateral/prepaymodels/model_checks.h"
#include "collateral/prepaymodels/pool_walk.h"
#include "collateral/prepaymodels/rate_vectors.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal.h"
#include "parser/collateral/cur_age_at_pars.h"

namespace {

constexpr const char *kUnsupportedMsg = "Collateral type not supported by AFT model.";
// Serves only as the wanted version in the old-library message; the tests themselves use the three
// shorter version texts below.
constexpr const char *kExpectedBuild = "5.51-BUILDAUTO_20120505_184604";
constexpr const char *kOldestVersion = "5.44";
constexpr const char *kApiCheckedFrom = "5.46.2";
constexpr const char *kApiVersion = "5.51";
constexpr const char *kOldLibraryFmt =
    "The Orvex program is incompatible with the ESPIEL model at your site;\n Expected ESPIEL "
    "version %s, but your DLL is version %s";
constexpr const char *kNoApiCheckFmt =
    "The Orvex program is incompatible with the ESPIEL model at your site;\n             Your DLL "
    "is version %s, but it does not contain the Espiel api version check function";
constexpr const char *kOtherApiFmt =
    "The Orvex program is incompatible with the ESPIEL model api version at your site;\n        "
    "        Expected ESPIEL api version %s, but your DLL is api version %s";

// Agency codes (ocmoagency_name_mbs), deal categories (cmo_category_list) and asset-backed types
// (cmo_assetkey_list) the class rules name.
enum : int32_t {
  kGnma = 0, kFnma = 1, kFhlmc = 2, kGnm2 = 7, kFhlmg = 8, kSasi = 26, kPhm = 31, kNmb = 36,
  kFnwl = 38, kFhlwl = 64, kFney = 94, kFhey = 95, kFnspl = 96,
};
enum : int32_t { kCatAgency = 0, kCatWholeLoan = 2 };
enum : int32_t {
  kAssetWl = 0, kAssetCreditCard = 1, kAssetAuto = 2, kAssetHomeEquity = 3, kAssetManuHouse = 4,
  kAssetCommercial = 9,
};

// Rate indexes of the model's Treasury paths.
constexpr int32_t kCmt3yr = 11, kCmt5yr = 6, kCmt10yr = 8;

// ESPIEL ARM index codes by index number (positions in index_list); 114 for any other index.
int32_t espiel_index_code(int32_t index) {
  // The position in the table is the index number, so entries can't be moved or left out. Code 114
  // is both a listed value (7, 11, 12, 16) and the answer for numbers outside 0 to 19.
  static constexpr std::array<int32_t, 20> codes = {
      106, // 0 LIBOR_1MO
      107, // 1 LIBOR_3MO
      108, // 2 LIBOR_6MO
      109, // 3 LIBOR_1YR
      100, // 4 CMT_3MO
      102, // 5 CMT_1YR
      120, // 6 CMT_5YR
      114, // 7 CMT_7YR
      122, // 8 CMT_10YR
      105, // 9 COFI_11
      103, // 10 PRIME
      114, // 11 CMT_3YR
      114, // 12 CMT_2YR
      101, // 13 CMT_6MO
      115, // 14 YEN
      124, // 15 CMT_30YR
      114, // 16 CONTRACT
      110, // 17 COF
      111, // 18 CD_6MO
      135, // 19 MONEY_MKT
  };
  return index >= 0 && index < static_cast<int32_t>(codes.size()) ? codes[static_cast<size_t>(index)]
                                                                   : 114;
}

const OCMO *owner_of(const OCMO *h, const pool *p) { return p->pi_ocmop ? p->pi_ocmop : h; }

// The age and the step are both worked out in the deal that owns the pool, and in the handle's
// deal only when the pool names no owner.
const pi_arm *current_step(OCMO *h, pool *p) {
  const cmop e = p->pi_owner ? p->pi_owner : h->ocmo_cmop;
  return cm_get_current_armp(e, p->pi_armp, cm_cur_age_at_pars(e, p), 0);
}

bool starts_with(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Loan class of the pool's agency; -1 when the agency leaves it to the deal.
int32_t class_by_agency(const pool *p) {
  // The agencies listed here settle the class alone, a few by pool type or by the first characters
  // of the pool number. All others, kFnwl and kFhlwl among them, give -1 and go on to
  // class_by_deal.
  switch (p->pi_agency) {
  case kGnma:
    return 1;
  case kFnma:
    return std::strcmp(p->pi_pooltype, "RE") == 0 ? 8 : 0;
  case kFhlmc:
    return starts_with(p->pi_pnum, "880") || starts_with(p->pi_pnum, "881") ? 8 : 4;
  case kGnm2:
    return 5;
  case kFhlmg:
    for (const char *prefix : {"N2", "N3", "M2", "M3"})
      if (starts_with(p->pi_pnum, prefix)) return 8;
    return 3;
  case kFney:
  case kFnspl:
    return 0;
  case kFhey:
    return 4;
  default:
    return -1;
  }
}

// Loan class of a pool whose agency leaves it to the deal; `loan_class` keeps its value when no
// rule gives one.
void class_by_deal(OCMO *h, const pool *p, int32_t loan_type, int32_t &loan_class) {
  const OCMO *owner = owner_of(h, p);
  const int32_t category = owner->ocmo_deal_category, asset = owner->ocmo_asset_type;
  // A whole-loan deal with an asset type outside these five leaves the switch and ends at the
  // unsupported-collateral message below. For home equity the loan type decides: 14 for a fixed
  // rate (type 0), 15 for an ARM.
  if (category == kCatWholeLoan) {
    switch (asset) {
    case kAssetHomeEquity:
      loan_class = loan_type == 0 ? 14 : 15;
      return;
    case kAssetWl:
      loan_class = 2;
      return;
    case kAssetManuHouse:
      loan_class = 11;
      return;
    case kAssetCreditCard:
      loan_class = 12;
      return;
    case kAssetAuto:
      loan_class = 13;
      return;
    default:
      break;
    }
  }
  if (category == kCatAgency && (p->pi_agency == kFnwl || p->pi_agency == kFhlwl)) {
    cm_not_supported(h->ocmo_cmop, "ESPIEL loan class of an excess-yield strip by the group's "
                     "collateral type", "OCMOADDLINFO_GROUP_COLLAT_TYPE");
    return;
  }
  espiel_errdie(h, kUnsupportedMsg);
}

// The version texts of the library, tested once per record.
void check_versions(OCMO *h, ppi_pmdl &r) {
  // Marked before the tests, so that a library that fails one of them is not tested again for the
  // next pool.
  r.versions_checked = 1;
  char version[200] = {};
  if (void *f = ppmdl_entry_point(r, "EsppVersion"))
    if (const char *v = reinterpret_cast<const char *(*)()>(f)())
      std::snprintf(version, sizeof version, "%s", v);
  std::string cut(version);
  // Keeps what stands before the first dash: "5.51-BUILDAUTO_20120505_184604" becomes "5.51". A
  // text without a dash stays whole. A library that gives no version leaves an empty text, which
  // sorts before "5.44" and so counts as too old.
  cut = cut.substr(0, cut.find('-'));
  char message[1024];
  if (cut < kOldestVersion) {
    std::snprintf(message, sizeof message, kOldLibraryFmt, kExpectedBuild, version);
    espiel_errdie(h, message);
    return;
  }
  // The versions are compared as text, where a shorter text sorts before a longer one that begins
  // with it. So "5.46" returns here without an API check, while "5.46.2" and "5.51" go on to it.
  if (cut < kApiCheckedFrom) return;
  void *api = ppmdl_entry_point(r, "EspApiVersion");
  if (!api) {
    std::snprintf(message, sizeof message, kNoApiCheckFmt, version);
    espiel_errdie(h, message);
    return;
  }
  char api_version[25] = {};
  if (const char *v = reinterpret_cast<const char *(*)()>(api)())
    std::snprintf(api_version, sizeof api_version, "%s", v);
  // Unlike the library version, the API version must match exactly; a newer one is refused as
  // well.
  if (std::strcmp(api_version, kApiVersion) != 0) {
    std::snprintf(message, sizeof message, kOtherApiFmt, kApiVersion, api_version);
    espiel_errdie(h, message);
  }
}

// Months from origination to the first rate reset, from the pool's first ARM step.
int32_t first_reset(const pi_arm &first, double age) {
  // A stated initial period wins over anything derived from the months left until the next reset.
  if (first.piarm_init_resetper >= 1) return first.piarm_init_resetper;
  const int32_t till = first.piarm_ntill_intreset, period = first.piarm_intreset_freq;
  // The reset ahead is still the first one when the step is a teaser or has more months to go than
  // a regular period holds. With 30 months to go, a period of 12 and an age of 6, the first reset
  // is at month 36.
  if (first.piarm_teaser || till > period) return static_cast<int32_t>(till + age);
  // Must stay ahead of the remainder below, which would otherwise divide by zero.
  if (period == 0) return static_cast<int32_t>(age);
  // Resets have already taken place, so the first is found by going back whole periods from the
  // next one: 5 months to go at age 33 with a period of 12 gives 38 % 12 = 2.
  return (till + static_cast<int32_t>(age)) % period;
}

// Needs a pool with at least one ARM step. The original rate and the first reset come from the
// head of the chain, the caps, margin and reset period from the step in effect. The coupon path
// points into the loan record's own vector, which must stay in place until the library has run.
void fill_arm(OCMO *h, pool *p, const ppmdl_loan &loan, espiel_arm &arm) {
  const pi_arm *s = current_step(h, p);
  const pi_arm &first = *p->pi_armp;
  // Undoes the offset of espiel_index_code: loan type 120 (CMT_5YR) becomes index code 20.
  arm.index_code = loan.loan_type - 100;
  arm.orig_rate = first.piarm_orig_rate;
  arm.coupon_path = loan.arm_coup_vect ? loan.arm_coup_vect->data() : nullptr;
  arm.life_cap = s->piarm_life_cap;
  arm.gross_margin = s->piarm_margin + p->pi_servfee;
  arm.lookback = s->piarm_lookback;
  arm.first_reset = first_reset(first, static_cast<double>(p->pi_wala));
  arm.reset_period = s->piarm_intreset_freq;
  arm.periodic_cap = s->piarm_reset_cap;
}

// The penalty path: month i takes the percentage of schedule entry i when that entry is a plain
// percentage penalty (0 otherwise), months beyond the schedule its last entry's. Returns false
// when the pool has no schedule.
bool fill_penalty(const pool *p, std::array<double, 500> &path, espiel_penalty &penalty) {
  const ymp *y = p->pi_ymp;
  if (!y || y->ym_n < 1) return false;
  const int32_t c = y->ym_n;
  // The path array holds 500 elements and is handed over from element 1, which leaves room for 499
  // months.
  const int32_t length = std::min(p->pi_origterm, 499);
  const auto value = [&](int32_t i) {
    const bool pct = y->ym_flags && y->ym_flags[i] == CMO_YM_PCT;
    return pct && y->ym_penalties ? y->ym_penalties[i] : 0.0;
  };
  const int32_t last = std::min(std::max(c, length), 499);
  // Entries 0 to ym_n are read, so the schedule's arrays must hold ym_n + 1 elements. With 60
  // entries and an original term of 360, months 61 to 360 repeat entry 60.
  for (int32_t i = 0; i <= last; ++i) path[static_cast<size_t>(i)] = value(std::min(i, c));
  penalty.path = &path[1];
  penalty.length = length;
  penalty.length1 = penalty.length2 = length;
  return true;
}

// The caller's scaling of month t: its speed t, its last speed beyond its count.
void scale_by_caller(const ppmdl_saved_vect &caller, int32_t n, double *speed) {
  if (!caller.set) return;
  for (int32_t t = 1; t <= n; ++t) {
    // With 12 speeds from the caller, the last of them 150, month 12 and all later months are
    // multiplied by 1.5.
    const int32_t k = std::min(t, caller.count);
    speed[t] *= caller.values[static_cast<size_t>(k)] * 0.01;
  }
}

using espmodel_fcn = void (*)(espiel_loan *loan, double *speeds, char *message);
using finetune_default_fcn = void (*)(void *record, int zero);

} // namespace

void espiel_errdie(OCMO *h, const char *message) {
  ppmdl_check_handle(h, "ESPIEL_ERRDIE");
  ppmdl_raise(h->ocmo_cmop, message && message[0] ? message : "Unknown Espiel error");
}

void wrap_espiel_pip_to_loan_type(OCMO *h, pool *p, int32_t *loan_type, int32_t *loan_class) {
  int32_t type = 0;
  // The type is worked out before the class because class_by_deal needs it to tell home-equity
  // classes apart. A pool with no current step gets 114 through index -1.
  if (ppmdl_is_ever_true_arm(p)) {
    const pi_arm *s = current_step(h, p);
    type = espiel_index_code(s ? s->piarm_index_code : -1);
  }
  int32_t cls = class_by_agency(p);
  if (cls < 0) {
    cls = 0;
    class_by_deal(h, p, type, cls);
  }
  const OCMO *owner = owner_of(h, p);
  const bool whole_loan = owner->ocmo_deal_category == kCatWholeLoan;
  // Also stops commercial pools whose agency already gave a class and which therefore never went
  // through class_by_deal.
  if (whole_loan && owner->ocmo_asset_type == kAssetCommercial) espiel_errdie(h, kUnsupportedMsg);
  const bool relocation_class = cls == 2 || cls == 14 || cls == 15;
  const bool relocation_agency = p->pi_agency == kNmb || p->pi_agency == kPhm || p->pi_agency == kSasi;
  if (relocation_class && relocation_agency && p->pi_loanattrp)
    cm_not_supported(h->ocmo_cmop, "ESPIEL relocation-loan test of the loan's attribute", "LF");
  if (whole_loan)
    cm_not_supported(h->ocmo_cmop, "ESPIEL Alt-A test of a whole loan", "ALT_A");
  *loan_type = type;
  *loan_class = cls;
}

void wrap_espiel_loan_base_case(OCMO *h, const char *, pool *p, int32_t, int32_t, int32_t) {
  ppi_pmdl *r = nullptr;
  ppmdl_loan *loan = ppmdl_checked_loan(h, p, "ESPIEL_BASE_CASE", &r);
  if (!loan) return;
  if (!r->versions_checked) {
    check_versions(h, *r);
    if (r->model_type == OCMOSPDT_PPMDL_AFT_DEFAULT)
      cm_not_supported(h->ocmo_cmop, "AFT deal table of loan-level flags", "ppmdl_has_loan_level");
  }
  // Only makes the vector; its values are computed anew by ppmdl_arm_coup_vector at each call of
  // the prepayment function.
  if (ppmdl_is_ever_true_arm(p) && !loan->arm_coup_vect)
    loan->arm_coup_vect = std::make_unique<ppmdl_vect>();
}

// Fills the library's input record from the pool, the loan record and the rate paths, lets
// EsPModel write the speeds from speed[1] on, then applies the caller's scaling. The start month
// comes from the loan record, not from the arguments.
void wrap_espiel_prepay_fcn(OCMO *h, void *pool_record, int32_t, int32_t, int32_t,
                            double *speed) {
  pool *p = static_cast<pool *>(pool_record);
  ppi_pmdl *r = nullptr;
  const ppmdl_loan *loan = ppmdl_checked_loan(h, p, "WRAP_ESPIEL_PREPAY_FCN", &r);
  if (!loan) return;
  cmop deal = h->ocmo_cmop;
  // Must run before fill_arm, which hands the library a pointer to this vector.
  if (ppmdl_is_ever_true_arm(p)) ppmdl_arm_coup_vector(h, p);
  speed[0] = 0.0;
  // Year and month in one number: May 2012 becomes 201205.
  const int32_t start = loan->prepay_start_year * 100 + loan->prepay_start_month;
  if (deal->altu && deal->altu->altu_ppmdl_ratetype == ALTU_PPMRATE_MTGS) {
    cm_not_supported(deal, "Mortgage-rate input of the ESPIEL model", "ocmo_ppmdl_assump");
    return;
  }
  const ppmdl_vect &cmt3 = ppmdl_required_rate_vect(h, *r, kCmt3yr);
  const ppmdl_vect &cmt5 = ppmdl_required_rate_vect(h, *r, kCmt5yr);
  const ppmdl_vect &cmt10 = ppmdl_required_rate_vect(h, *r, kCmt10yr);

  // The input record holds plain pointers to these locals, so they must share the scope of the
  // EsPModel call.
  espiel_loan in{};
  espiel_arm arm{};
  espiel_penalty penalty{};
  std::array<double, 500> penalty_path{};
  std::array<unsigned char, ESPIEL_FINETUNE_SIZE> finetune{};
  in.loan_class = loan->loan_class;
  in.gross_coupon = p->pi_wac + p->pi_servfee;
  in.age = static_cast<double>(p->pi_wala);
  // A fine-tune record set on the deal is passed as it is; otherwise a local one starts as zeros
  // and the library writes its defaults into it.
  if (deal->altu && deal->altu->altu_ppmdl_finetune) {
    in.finetune = deal->altu->altu_ppmdl_finetune;
  } else {
    if (void *f = ppmdl_entry_point(*r, "EspPrep_initEspPrepayFineTuneStructToDefault"))
      reinterpret_cast<finetune_default_fcn>(f)(finetune.data(), 0);
    in.finetune = finetune.data();
  }
  const int32_t cls = loan->loan_class;
  if (cls == 2 || cls == 14 || cls == 15)
    cm_not_supported(deal, "ESPIEL credit record by the deal's loan-level answer",
                     "OCMOADDLINFO_IS_LOAN_LEVEL");
  const double months = std::min(p->pi_remterm, CMO_PPMDL_NMONTHS);
  // The term is counted from origination: age 24 with 400 months remaining gives 24 + 360 = 384,
  // and taking the age off again below gives n = 360.
  in.term = static_cast<int32_t>(in.age + months);
  // The paths are handed from their element 1, as the speed vector is.
  in.cmt10 = &cmt10[1];
  in.cmt5 = &cmt5[1];
  in.cmt3 = &cmt3[1];
  in.start_month = in.start_month2 = start;
  in.dirpath = r->dirpath;
  if (fill_penalty(p, penalty_path, penalty)) in.penalty = &penalty;
  if (loan->loan_type != 0) {
    fill_arm(h, p, *loan, arm);
    in.arm = &arm;
  }
  const int32_t n = static_cast<int32_t>(in.term - in.age);
  if (r->model_type != OCMOSPDT_PPMDL_ESPIEL) {
    cm_not_supported(deal, "AFT default model step", "EsPModel_ovx");
    return;
  }
  // Starts empty because the library reports an error only through this text; the test after the
  // call relies on it.
  char message[ESPIEL_MESSAGE_SIZE] = {};
  if (void *f = ppmdl_entry_point(*r, "EsPModel"))
    reinterpret_cast<espmodel_fcn>(f)(&in, &speed[1], message);
  if (message[0]) espiel_errdie(h, message);
  scale_by_caller(r->multiplier, std::min(n, CMO_PPMDL_NMONTHS), speed);
}
