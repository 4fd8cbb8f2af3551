// Loading of the ABS summary identifier table (see deal/items/abssum_ids.h): the built-in type list and
// item kinds, the reader of "ABSSUMID.IDL" with its checks, and the table's release.
#include "deal/items/abssum_ids.h"

#include <cstring>
#include <string>
#include <vector>

#include "datapipe/datapipe.h"
#include "deal/items/abssum_records.h"
#include "deal/items/abssum_valueless.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal_alloc.h"
#include "deal/errors/errdie.h"
#include "deal/input/file_location.h"
#include "deal/input/idl_fields.h"
#include "deal/input/reference_cache.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/shared_env.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "parser/driver/deal_header.h"
#include "parser/lexer/keywords.h"
#include "util/text.h"

const char *const abs_info_list[] = {
    // 0 to 9
    "1MO_GROSS_PORT_YLD", "1MO_INVESTOR_DEFAULT", "1MO_NET_PORT_YLD", "1MO_NET_LOSS_RATE",
    "1MO_ACCUM_NET_LOSS", "1MO_COUPON", "1MO_BALANCE", "1MO_SERV_FEE", "1MO_LOC_FEE",
    "1MO_CUSHION",
    // 10 to 19
    "1MO_BASE_RATE", "1MO_SPRD_TO_BASE_RATE", "1MO_PRINC_RCVABLES", "1MO_INV_PRINCIPAL_AMT",
    "1MO_SELLER_INTEREST", "1MO_PRINC_PAY_RATE", "1MO_TOTAL_PMT_RATE", "1MO_AVAIL_ENHANCEMENT",
    "1MO_REPO_INVENTORY_RATE", "1MO_FORECLOSURE_RATE",
    // 20 to 29
    "1MO_DELINQ_30_59", "1MO_DELINQ_60_89", "1MO_DELINQ_90_119", "1MO_DELINQ_120_149",
    "1MO_DELINQ_150_179", "1MO_DELINQ_30_PLUS", "1MO_DELINQ_60_PLUS", "1MO_DELINQ_90_PLUS",
    "1MO_DELINQ_180_PLUS", "1MO_CREDIT_BALANCE",
    // 30 to 39
    "1MO_CREDIT_REINVEST", "1MO_CREDIT_PAYACCUM", "1MO_DRAW_RATE", "1MO_CDR", "1MO_CPR", "1MO_CRR",
    "1MO_MHP", "1MO_WAC", "1MO_WAM", "1MO_WALA",
    // 40 to 49
    "1MO_COLLAT_BAL", "1MO_TURNOVER", "1MO_YLD_FACTOR", "1MO_COLLAT_MARGIN",
    "1MO_COLLAT_MONTORESET", "1MO_COLLAT_MONTOPMTRESET", "1MO_COLLAT_RESETCAP",
    "1MO_COLLAT_LIFECAP", "1MO_COLLAT_LIFEFLR", "1MO_PRINCIPAL",
    // 50 to 59
    "1MO_NEXT_WAC", "3MO_GROSS_PORT_YLD", "3MO_INVESTOR_DEFAULT", "3MO_NET_PORT_YLD", "3MO_COUPON",
    "3MO_SERV_FEE", "3MO_LOC_FEE", "3MO_CUSHION", "3MO_BASE_RATE", "3MO_SPRD_TO_BASE_RATE",
    // 60 to 69
    "3MO_DRAW_RATE", "3MO_CDR", "3MO_CPR", "3MO_CRR", "3MO_MHP", "3MO_WAC", "3MO_WAM", "6MO_CPR",
    "9MO_CPR", "12MO_CPR",
    // 70 to 79
    "LIFE_CPR", "SYMVAR", "PRINC_PHASE", "1MO_REQ_SELLER_INTEREST", "1MO_REO_RATE",
    "1MO_BANKRUPT_RATE", "DELINQ_INC_FC", "DELINQ_INC_REO", "DELINQ_INC_BANKRUPT", "1MO_AWAM",
    // 80 to 89
    "1MO_BWAM", "1MO_OCTARGET", "1MO_INTEREST", "1MO_COLLAT_BEGIN_BAL", "FC_NOT_DELINQ",
    "REO_NOT_DELINQ", "BANKR_NOT_DELINQ", "1MO_PRIN_LIQ", "1MO_PRIN_PREPAY", "1MO_PRIN_RECOVERY",
    // 90 to 99
    "1MO_PRIN_REPURCH", "1MO_PRIN_SCHED", "1MO_DELINQ_120_PLUS_BAL", "1MO_DELINQ_150_PLUS_BAL",
    "DELINQ_INC_REPO", "1MO_INT_SHORTFALL", "1MO_PRIN_SHORTFALL", "1MO_PRIN_REPO",
    "1MO_INT_COLLECTED", "1MO_ADDL_INTEREST",
    // 100 to 109
    "1MO_SERV_ADVANCE", "1MO_BOND_LOSS", "1MO_NET_WAC", "NUMBER_OF_LOANS", "1MO_EXCESS_SPREAD",
    "ACCUM_WRITEDOWN", "NUMBER_OF_ACCOUNTS", "AVG_DAILY_BALANCE", "INV_CHRG_COLLECTIONS",
    "INV_PRIN_COLLECTIONS",
    // 110 to 119
    "SERVFEE_INC_TRUSTEE", "SERVFEE_INC_MASTER", "MASTER_SERV_FEE", "TRUSTEE_FEE", "1MO_REO_30_59",
    "1MO_REO_60_89", "1MO_REO_90_PLUS", "1MO_FC_30_59", "1MO_FC_60_89", "1MO_FC_90_PLUS",
    // 120 to 129
    "1MO_BANKRUPT_30_59", "1MO_BANKRUPT_60_89", "1MO_BANKRUPT_90_PLUS", "1MO_REPO_30_59",
    "1MO_REPO_60_89", "1MO_REPO_90_PLUS", "1MO_TOTAL_RCVABLES", "1MO_DELINQ_90_179",
    "1MO_TRIG_TESTVAL", "1MO_TRIG_TARGETVAL",
    // 130 to 139
    "1MO_TRIG_TRIGVAL", "1MO_DEALSTATS", "1MO_ACCOUNT_INT", "1MO_ACCOUNT_PRN", "1MO_COLLAT_DATE",
    "1MO_INT_LOSS", "1MO_PRIN_UNSCHED", "1MO_NUM_DELINQ_30_59", "1MO_NUM_DELINQ_30_PLUS",
    "1MO_NUM_DELINQ_60_89",
    // 140 to 149
    "1MO_NUM_DELINQ_60_PLUS", "1MO_NUM_DELINQ_90_119", "1MO_NUM_DELINQ_90_PLUS",
    "1MO_NUM_DELINQ_120_149", "1MO_NUM_DELINQ_120_PLUS", "1MO_NUM_DELINQ_150_179",
    "1MO_NUM_DELINQ_150_PLUS", "1MO_NUM_DELINQ_90_179", "1MO_NUM_DELINQ_180_PLUS",
    "1MO_NUM_FORECLOSURE_30_59",
    // 150 to 159
    "1MO_NUM_FORECLOSURE_60_89", "1MO_NUM_FORECLOSURE_90_PLUS", "1MO_NUM_FORECLOSURE",
    "1MO_NUM_REO_30_59", "1MO_NUM_REO_60_89", "1MO_NUM_REO_90_PLUS", "1MO_NUM_REO",
    "1MO_NUM_BANKRUPT_30_59", "1MO_NUM_BANKRUPT_60_89", "1MO_NUM_BANKRUPT_90_PLUS",
    // 160 to 169
    "1MO_NUM_BANKRUPT", "1MO_NUM_REPO", "1MO_NUM_REPO_INVENTORY", "NUM_FC_NOT_DELINQ",
    "NUM_BANKR_NOT_DELINQ", "NUM_REO_NOT_DELINQ", "1MO_IND_TRUSTEE_FEE", "1MO_OWNER_TRUSTEE_FEE",
    "1MO_CLAIMS_PAID", "NEXT_COUPON",
    // 170 to 179
    "1MO_INT_SHORTFALL_CURR", "PREFUND_ACCT", "1MO_NUM_PREPAID", "1MO_NUM_LIQ", "1MO_NUM_REPURCH",
    "1MO_OTHER_FEES", "1MO_INT_LOSS_CUMULATIVE", "1MO_CLAIMS_PAID_CUMULATIVE",
    "1MO_BOOK_VALUE_REO", "COLLAT_OVER",
    // 180 to 189
    "INV_RECOV_COLLECTIONS", "1MO_SERV_ADV_INT", "1MO_SERV_ADV_PRIN", "1MO_EXPENSE_UNPAID",
    "1MO_EXPENSE_REP_PAID", "1MO_TRUST_DEFAULT", "1MO_SERV_FEE_AMT", "1MO_INVESTOR_DEFAULT_AMT",
    "1MO_CFSHORT", "1MO_TRUST_PRIN_COLLECTIONS",
    // 190 to 199
    "1MO_NUM_REPO_30_59", "1MO_NUM_REPO_60_89", "1MO_NUM_REPO_90_PLUS", "1MO_PRN_COLLECTED",
    "1MO_COLLAT_LOSS", "1MO_ACCUM_NET_LOSS_RATE", "1MO_UNAPPLIED_SERV_LOSS",
    "1MO_UNAPPLIED_SERV_LIQ", "1MO_UNAPPLIED_ACCUM_SERV_LOSS", "INCLUDE_FC_NOT_DLQ_IN_TOT",
    // 200 to 209
    "INCLUDE_REO_NOT_DLQ_IN_TOT", "INCLUDE_BANKR_NOT_DLQ_IN_TOT", "INV_RECOV_COLLECTION_RATE",
    "DEFAULT_INC_RECOV", "1MO_NUM_ACCR_DAYS_IN_TRUST", "1MO_MDR", "1MO_PREPAY_PENALTY",
    "1MO_ARREARAGE_BAL", "3MO_NET_LOSS_RATE", "1MO_COUPCAP_SHORTFALL",
    // 210 to 219
    "WAM_SOURCE_LL", "WALA_SOURCE_REMIT", "1MO_COUPCAP_SHORTFALL_CURR", "NUMBER_OF_LOANS_ORIG",
    "END_ACCOUNT_ISP", "END_ACCOUNT_SAP", "1MO_NON_PERFORMING_BAL", "CURR_EXCHANGE_RATE",
    "1MO_INT_OPTIMAL", "1MO_PRIN_LIQ_ACCUM",
    // 220 to 229
    "1MO_PRIN_DEFAULT", "1MO_PRIN_DEFAULT_ACCUM", "1MO_DELINQ_180_359", "1MO_DELINQ_360_PLUS",
    "1MO_NUM_DELINQ_180_359", "1MO_NUM_DELINQ_360_PLUS", "COLLAT_REPORT_FREQ",
    "1MO_RENT_RECEIVER_RATE", "DELINQ_INC_RENT_RECEIVER", "1MO_RENT_RECEIVER_30_59",
    // 230 to 239
    "1MO_RENT_RECEIVER_60_89", "1MO_RENT_RECEIVER_90_PLUS", "1MO_NUM_RENT_RECEIVER",
    "1MO_NUM_RENT_RECEIVER_30_59", "1MO_NUM_RENT_RECEIVER_60_89", "1MO_NUM_RENT_RECEIVER_90_PLUS",
    "1MO_SEVERITY_RATE", "3MO_SEVERITY_RATE", "1MO_LTV_0_69", "1MO_LTV_70_79",
    // 240 to 249
    "1MO_LTV_80_89", "1MO_LTV_90_99", "1MO_LTV_70_PLUS", "1MO_LTV_80_PLUS", "1MO_LTV_90_PLUS",
    "1MO_LTV_100_PLUS", "SL_ACCRUED_INT", "6MO_CDR", "12MO_CDR", "LIFE_CDR",
    // 250 to 259
    "6MO_SEVERITY_RATE", "12MO_SEVERITY_RATE", "LIFE_SEVERITY_RATE", "6MO_CRR", "12MO_CRR",
    "LIFE_CRR", "1MO_PRIN_LOSS", "1MO_LOANMOD_PRIN_LOSS", "HEDGE_TERMINATION_DATE",
    "HLEG_SHORTFALL",
    // 260 to 269
    "HLEG_REP_PAID", "DELINQ_INC_NONPERF", "INCLUDE_NONPERF_IN_TOTAL", "1MO_NUM_DEFAULT",
    "1MO_CLAIMS_PENDING", "1MO_CLAIMS_REJECTED", "1MO_CRR_IN_FULL", "3MO_CRR_IN_FULL",
    "6MO_CRR_IN_FULL", "12MO_CRR_IN_FULL",
    // 270 to 279
    "LIFE_CRR_IN_FULL", "1MO_CDR_IN_FULL", "3MO_CDR_IN_FULL", "6MO_CDR_IN_FULL",
    "12MO_CDR_IN_FULL", "LIFE_CDR_IN_FULL", "1MO_SEVERITY_RATE_IN_FULL",
    "3MO_SEVERITY_RATE_IN_FULL", "6MO_SEVERITY_RATE_IN_FULL", "12MO_SEVERITY_RATE_IN_FULL",
    // 280 to 289
    "LIFE_SEVERITY_RATE_IN_FULL", "1MO_WDBALINT_SHORTFALL", "1MO_WDBALINT_SHORTFALL_CURR",
    "3MO_PRIN_LIQ", "3MO_PRIN_LOSS", "6MO_PRIN_LIQ", "6MO_PRIN_LOSS", "3MO_CREDIT_PRIN_LOSS",
    "6MO_CREDIT_PRIN_LOSS", "1MO_CREDIT_PRIN_LOSS",
    // 290 to 299
    "1MO_CREDIT_PRIN_LOSS_ACCUM", "1MO_PRIN_RECOV_ACCUM", "1MO_CDR_REPAY", "3MO_CDR_REPAY",
    "6MO_CDR_REPAY", "12MO_CDR_REPAY", "LIFE_CDR_REPAY", "1MO_CPR_REPAY", "3MO_CPR_REPAY",
    "6MO_CPR_REPAY",
    // 300 to 309
    "12MO_CPR_REPAY", "LIFE_CPR_REPAY", "1MO_CRR_REPAY", "3MO_CRR_REPAY", "6MO_CRR_REPAY",
    "12MO_CRR_REPAY", "LIFE_CRR_REPAY", "1MO_PRIN_DEFAULT_NEW", "NSINT_SHORTFALL_ACCUM_FULL",
    "NSINT_SHORTFALL_ACCUM_PART",
    // 310 to 319
    "NSINT_SHORTFALL_ACCUM_LOSS", "NSINT_SHORTFALL_ACCUM_SSRA", "1MO_DRAW_RATE_MAXCLAIM",
    "3MO_DRAW_RATE_MAXCLAIM", "6MO_DRAW_RATE_MAXCLAIM", "12MO_DRAW_RATE_MAXCLAIM",
    "LIFE_DRAW_RATE_MAXCLAIM", "1MO_DRAW_RATE_AVAILLOC", "3MO_DRAW_RATE_AVAILLOC",
    "6MO_DRAW_RATE_AVAILLOC",
    // 320 to 329
    "12MO_DRAW_RATE_AVAILLOC", "LIFE_DRAW_RATE_AVAILLOC", "ACCUM_DEFERCLAIM",
    "ACCUM_DEFERCLAIM_INT", "LOSSES_INC_WRITEDOWN", "COLLAT_BAL_INC_WRITEDOWN",
    "COLLAT_BAL_INC_DEFAULT", "SHIFTING_INTEREST", "1MO_NET_INTEREST", "1MO_HPC",
    // 330 to 339
    "3MO_HPC", "6MO_HPC", "12MO_HPC", "LIFE_HPC", "1MO_HDC", "3MO_HDC", "6MO_HDC", "12MO_HDC",
    "LIFE_HDC", "1MO_PRIN_RECOV_ARREARS",
    // 340 to 342
    "1MO_PRIN_DEFAULT_ACCUM_RATE", "1MO_PAYMENT_DATE", "1MO_BEGINNING_BALANCE",
    nullptr};

const char *const abssumid_applicable_to_list[] = {
    "TRANCHE", "GROUP",    "CREDIT", "CLASS",   "SYMVAR", "TRIGGER",
    "INDEX",   "HEDGELEG", "FOREX",  "EXPENSE", "HEDGE",  "CLAIMBUCKET", nullptr};

const char *const ocmo_datatype_list[] = {"NA",     "BOOLEAN", "INTEGER", "DECIMAL", "PERCENT",
                                          "COUPON", "YIELD",   "RATIO",   "FACTOR",  "CURRENCY",
                                          "PRICE",  "TRIGVAL", "YYYYMMDD", nullptr};

namespace {

constexpr const char *kTableFile = "ABSSUMID.IDL";
constexpr int32_t kNameHashBits = 9;

// ---- Messages ----
constexpr const char *kMissingFileMsg = "Missing or bad file: \"%s\"";
constexpr const char *kMissingFieldMsg = "Missing field \"%s\" in file \"%s\"";
constexpr const char *kRowNumbersMsg = "Rows in \"%s\" should have increasing numbers ";
constexpr const char *kBadApplicableMsg =
    "Incorrect \"Applicable to\" field \"%s\" for type #%d %s in file \"%s\" ";
constexpr const char *kBadDatatypeMsg = "Incorrect datatype \"%s\" for type #%d %s in file \"%s\" ";
constexpr const char *kTooManyDealtypesMsg =
    "Exceed max allowed number of DEALTYPES=%d for %s in file \"%s\" ";
constexpr const char *kBadDealtypeMsg = "Incorrect dealtype \"%s\" for %s in file \"%s\" ";
constexpr const char *kTooManyMarketsMsg =
    "Exceed max allowed number of MARKET_CATEGORIES=%d for %s in file \"%s\" ";
constexpr const char *kTooFewRowsMsg =
    "Number of elements %d in file %s is smaller than OCMOABSI_N_TYPES_DEFINED %d value in subs";
constexpr const char *kNameMismatchMsg =
    "For element %d name \"%s\" should match hardcoded in subs name \"%s\" in file \"%s\" ";
constexpr const char *kDuplicateNameMsg =
    "For element %d name \"%s\" is duplicated with the name of element %d in file \"%s\" ";
constexpr const char *kNearLimitMsg =
    "Number of elements %d in file %s approaching max supported number OCMOABSI_N_TYPES= %d. Need "
    "to increase OCMOABSI_N_TYPES in subs";
constexpr const char *kOverLimitMsg =
    "Number of elements in file %s exceeds max supported number OCMOABSI_N_TYPES= %d";

// The reading of an integer field that holds no integer.
constexpr int32_t kNoInteger = -32761;
// QA limits: a DEALTYPES value may name 80 words, a MARKET_CATEGORIES value 49; a table of more
// than 750 rows is close enough to the room of 800 to be refused.
constexpr int32_t kMaxDealtypes = 80;
constexpr int32_t kMaxMarkets = 49;
constexpr int32_t kQaRowLimit = 750;

// ---- Built-in item kinds ----

// Type ranges whose built-in kind is not GROUP, in type order; the types up to 340 that no range
// holds are GROUP types.
struct kind_range {
  int32_t first, last, kind;
};
constexpr kind_range kBuiltinKinds[] = {
    {1, 1, OCMOABSITRTYP_TRANCHE},       {5, 6, OCMOABSITRTYP_TRANCHE},
    {8, 9, OCMOABSITRTYP_TRANCHE},       {12, 14, OCMOABSITRTYP_TRANCHE},
    {17, 17, OCMOABSITRTYP_CLASS},       {29, 31, OCMOABSITRTYP_CREDIT},
    {42, 42, OCMOABSITRTYP_TRANCHE},     {49, 50, OCMOABSITRTYP_TRANCHE},
    {52, 52, OCMOABSITRTYP_TRANCHE},     {54, 54, OCMOABSITRTYP_TRANCHE},
    {56, 57, OCMOABSITRTYP_TRANCHE},     {71, 71, OCMOABSITRTYP_SYMVAR},
    {72, 73, OCMOABSITRTYP_TRANCHE},     {82, 82, OCMOABSITRTYP_TRANCHE},
    {95, 96, OCMOABSITRTYP_TRANCHE},     {101, 101, OCMOABSITRTYP_TRANCHE},
    {105, 109, OCMOABSITRTYP_TRANCHE},   {126, 126, OCMOABSITRTYP_TRANCHE},
    {128, 130, OCMOABSITRTYP_TRIGGER},   {131, 131, OCMOABSITRTYP_SYMVAR},
    {134, 134, OCMOABSITRTYP_TRANCHE},   {169, 170, OCMOABSITRTYP_TRANCHE},
    {180, 180, OCMOABSITRTYP_TRANCHE},   {183, 185, OCMOABSITRTYP_TRANCHE},
    {187, 189, OCMOABSITRTYP_TRANCHE},   {202, 202, OCMOABSITRTYP_TRANCHE},
    {204, 204, OCMOABSITRTYP_TRANCHE},   {209, 209, OCMOABSITRTYP_TRANCHE},
    {212, 212, OCMOABSITRTYP_TRANCHE},   {217, 217, OCMOABSITRTYP_FOREX},
    {218, 218, OCMOABSITRTYP_TRANCHE},   {226, 226, OCMOABSITRTYP_TRANCHE},
    {258, 258, OCMOABSITRTYP_HEDGE},     {259, 260, OCMOABSITRTYP_HEDGELEG},
    {281, 282, OCMOABSITRTYP_TRANCHE},   {308, 311, OCMOABSITRTYP_TRANCHE},
    {322, 323, OCMOABSITRTYP_CLAIMBUCKET},
};
constexpr int32_t kLastBuiltinGroupType = 340;

// ---- Reading the file's values ----

// An integer field's value; any other kind reads as kNoInteger, with the datapipe's message.
int32_t field_int(dpp dp, int32_t fldno) {
  const dataval &v = dp->vals[fldno];
  if (v.kind == DPV_INT) return v.v.i;
  if (dp->msgfcn) dp->msgfcn(dp->msgarg, CMO_MSG_DATAVAL_MISMATCH);
  return kNoInteger;
}

// The words of a value separated by blanks and commas, at most `max` of them.
std::vector<std::string> split_words(const std::string &text, size_t max) {
  std::vector<std::string> words;
  size_t i = 0;
  while (words.size() < max) {
    i = text.find_first_not_of(" ,", i);
    if (i == std::string::npos) break;
    const size_t end = text.find_first_of(" ,", i);
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

// ---- The load ----

// The fields in the order they are looked up: ABS_TYPE only in QA mode, the two deal-type
// fields only when valueless records are wanted (in QA mode, or when the settings keep valueless
// records and the deal has its ABS summary store).
enum {
  F_ABS_TYPE, F_APPLICABLE_TO, F_DATATYPE, F_ABS_NAME, F_ABS_FULL_NAME, F_DEALTYPES,
  F_MARKET_CATEGORIES, F_COUNT
};
constexpr const char *kFieldNames[F_COUNT] = {"ABS_TYPE", "APPLICABLE_TO", "DATATYPE",
                                              "ABS_NAME", "ABS_FULL_NAME", "DEALTYPES",
                                              "MARKET_CATEGORIES"};

struct load_state {
  cmop deal;
  cmoenv *env;
  cmo_abssumid_table *t;
  dpp dp;
  const std::string &path;
  int qa;
  bool deal_types_wanted; // the deal-type fields are required
  int32_t fields[F_COUNT];
};

// The name of a code in a NULL-terminated list; empty for a code outside it.
std::string name_at(const char *const *list, int32_t code) {
  for (int32_t i = 0; list[i]; ++i)
    if (i == code) return list[i];
  return "";
}

// The deal's own deal type: its category's name, or for a WL deal its primary asset type's.
std::string own_deal_type(cmop deal) {
  if (deal->deal_category == CMO_CATEGORY_WL)
    return name_at(cmo_assetkey_list, cm_deal_asset_type(deal));
  return name_at(cmo_category_list, deal->deal_category);
}

// Whether a row's type applies to the deal: one of its DEALTYPES words is the deal's own deal
// type, or else one of its MARKET_CATEGORIES words is the deal's market category. In QA mode
// every DEALTYPES word must be a deal category or an asset key, and neither value may hold more
// words than allowed (one word more is still split off, so that the excess shows); outside QA
// mode the first match ends the scan. The deal's market category is asked for only when the
// answer makes records (`make`).
bool deal_type_applies(const load_state &s, const char *name, bool make) {
  std::string value;
  cm_idl_field_text(s.dp, s.fields[F_DEALTYPES], value);
  const std::vector<std::string> types = split_words(value, kMaxDealtypes + 1);
  if (s.qa && static_cast<int32_t>(types.size()) > kMaxDealtypes)
    cm_errdief(s.deal, CMO_ERRCHK_FATAL, kTooManyDealtypesMsg, kMaxDealtypes, name, s.path.c_str());
  const std::string own = own_deal_type(s.deal);
  bool matched = false;
  for (const std::string &w : types) {
    matched = matched || w == own;
    if (matched && !s.qa) return true;
    if (s.qa && cmpclist(w.c_str(), cmo_category_list) < 0 &&
        cmpclist(w.c_str(), cmo_assetkey_list) < 0)
      cm_errdief(s.deal, CMO_ERRCHK_FATAL, kBadDealtypeMsg, w.c_str(), name, s.path.c_str());
  }
  if (matched) return true;
  if (!cm_idl_field_text(s.dp, s.fields[F_MARKET_CATEGORIES], value)) return false;
  const std::vector<std::string> markets = split_words(value, kMaxMarkets + 1);
  if (s.qa && static_cast<int32_t>(markets.size()) > kMaxMarkets)
    cm_errdief(s.deal, CMO_ERRCHK_FATAL, kTooManyMarketsMsg, kMaxMarkets, name, s.path.c_str());
  if (make && !markets.empty())
    cm_not_supported(s.deal, "Market category of the deal for valueless ABS summary records",
                     "cm_get_deal_market_category");
  return false;
}

// Reads row r into entry r. An unknown item kind or datatype is a MODERATE check and reads as
// TRANCHE or NA.
void read_row(const load_state &s, int32_t r) {
  abssumid_entry &e = s.t->v_abssumid_idl[r];
  std::string name, full, kind, datatype;
  cm_idl_field_text(s.dp, s.fields[F_ABS_NAME], name);
  e.abssumid_name = cmo_copy_text(s.deal, name.c_str());
  if (!name.empty())
    orvexsys_add_to_hash_table(s.t->abssumid_names_hash, e.abssumid_name, r, &s.deal->ctx);
  cm_idl_field_text(s.dp, s.fields[F_ABS_FULL_NAME], full);
  e.abssumid_full_name = cmo_copy_text(s.deal, full.c_str());
  cm_idl_field_text(s.dp, s.fields[F_APPLICABLE_TO], kind);
  e.abssumid_applicable_to = cmpclist(kind.c_str(), abssumid_applicable_to_list);
  if (e.abssumid_applicable_to < 0) {
    e.abssumid_applicable_to = OCMOABSITRTYP_TRANCHE;
    cm_graded_errdief(s.deal, CMO_ERRCHK_MODERATE, kBadApplicableMsg, kind.c_str(), r, name.c_str(),
                      s.path.c_str());
  }
  cm_idl_field_text(s.dp, s.fields[F_DATATYPE], datatype);
  e.abssumid_datatype = cmpclist(datatype.c_str(), ocmo_datatype_list);
  if (e.abssumid_datatype < 0) {
    e.abssumid_datatype = 0;
    cm_graded_errdief(s.deal, CMO_ERRCHK_MODERATE, kBadDatatypeMsg, datatype.c_str(), r,
                      name.c_str(), s.path.c_str());
  }
}

// The QA checks of the whole table: enough rows, the built-in names in their places, no name
// twice, and room to spare.
void qa_check_table(const load_state &s) {
  const int32_t n = s.t->n_abssumid_idl;
  const char *path = s.path.c_str();
  if (n < OCMOABSI_N_TYPES_DEFINED)
    cm_errdief(s.deal, CMO_ERRCHK_FATAL, kTooFewRowsMsg, n, path, OCMOABSI_N_TYPES_DEFINED);
  const abssumid_entry *v = s.t->v_abssumid_idl;
  for (int32_t i = 0; i < n; ++i) {
    const char *name = v[i].abssumid_name;
    if (i < OCMOABSI_N_TYPES_DEFINED && std::strcmp(name, abs_info_list[i]) != 0)
      cm_errdief(s.deal, CMO_ERRCHK_FATAL, kNameMismatchMsg, i, name, abs_info_list[i], path);
    for (int32_t j = 0; j < i; ++j)
      if (std::strcmp(v[j].abssumid_name, name) == 0)
        cm_errdief(s.deal, CMO_ERRCHK_FATAL, kDuplicateNameMsg, i, name, j, path);
  }
  if (n > kQaRowLimit)
    cm_errdief(s.deal, CMO_ERRCHK_FATAL, kNearLimitMsg, n, path, OCMOABSI_N_TYPES);
}

// Fills the table from the built-in list: every type with its built-in kind, datatype NA and a
// blank full name.
void load_builtin(cmop deal, cmo_abssumid_table *t) {
  for (int32_t n = 0; n < OCMOABSI_N_TYPES_DEFINED; ++n) {
    abssumid_entry &e = t->v_abssumid_idl[n];
    e.abssumid_name = orvexsys_cpymalloc(abs_info_list[n], &deal->ctx);
    e.abssumid_full_name = orvexsys_cpymalloc(" ", &deal->ctx);
    e.abssumid_applicable_to = cm_abs_summary_trancheno_type(deal, n);
    e.abssumid_datatype = 0;
    orvexsys_add_to_hash_table(t->abssumid_names_hash, e.abssumid_name, n, &deal->ctx);
  }
  t->n_abssumid_idl = OCMOABSI_N_TYPES_DEFINED;
}

// Looks up the fields the load needs; at the first one missing reports it and returns false.
bool find_fields(load_state &s) {
  for (int32_t f = 0; f < F_COUNT; ++f) {
    s.fields[f] = -1;
    const bool needed = f == F_ABS_TYPE ? s.qa != 0
                        : f >= F_DEALTYPES ? s.deal_types_wanted
                                           : true;
    if (!needed) continue;
    s.fields[f] = dp_fldname_to_fldno(s.dp, kFieldNames[f]);
    if (s.fields[f] < 0) {
      cm_graded_errdief(s.deal, CMO_ERRCHK_SERIOUS, kMissingFieldMsg, kFieldNames[f],
                        s.path.c_str());
      return false;
    }
  }
  return true;
}

// Reads the rows in file order into the table, up to its room of OCMOABSI_N_TYPES.
void load_file(load_state &s) {
  if (!find_fields(s)) return;
  cmo_abssumid_table *t = s.t;
  for (int32_t r = 0; dp_read_datapipe(s.dp) == 0; ++r) {
    if (s.qa && field_int(s.dp, s.fields[F_ABS_TYPE]) != r)
      cm_errdief(s.deal, CMO_ERRCHK_FATAL, kRowNumbersMsg, s.path.c_str());
    read_row(s, r);
    t->n_abssumid_idl = static_cast<int16_t>(r + 1);
    if (t->n_abssumid_idl >= OCMOABSI_N_TYPES) break;
    // Valueless records go into the deal's per-type store; a QA load of a deal without one
    // checks the row and makes none.
    const bool make = s.deal->cmo_v_absi_refs != nullptr;
    if (s.deal_types_wanted && deal_type_applies(s, t->v_abssumid_idl[r].abssumid_name, make) &&
        make)
      cm_add_all_valueless_absi_for_abstype(s.env, s.deal, r);
  }
  if (s.qa) qa_check_table(s);
  if (t->n_abssumid_idl >= OCMOABSI_N_TYPES)
    cm_graded_errdief(s.deal, CMO_ERRCHK_SERIOUS, kOverLimitMsg, s.path.c_str(), OCMOABSI_N_TYPES);
}

// Creates the table in the environment first, so that a load ended by an error is not tried
// again; then reads the file, or the built-in list when the file cannot be opened.
void load(cmop deal, cmoenv *env, int qa) {
  cmo_abssumid_table *t = cmo_alloc_record<cmo_abssumid_table>(deal);
  env->abssumid = t;
  t->v_abssumid_idl = cmo_alloc_vector<abssumid_entry>(deal, OCMOABSI_N_TYPES);
  orvexsys_make_hash_table(nullptr, -1, kNameHashBits, &deal->ctx, &t->abssumid_names_hash);
  const std::string path = deal->conv.idl_dir + kTableFile;
  dpp table = setup_idl_dpp(deal, path.c_str());
  if (!table) {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kMissingFileMsg, path.c_str());
    load_builtin(deal, t);
    return;
  }
  const OCMOMISC_ALTEROPT *opt = deal->alteropt;
  const bool keep_valueless =
      opt && opt->alto_keep_valueless_abs_summary_infos && deal->cmo_v_absi_refs;
  load_state s{deal, env, t, table, path, qa, qa || keep_valueless, {}};
  load_file(s);
}

} // namespace

// The table is loaded once, into the shared environment; a worker's copy points at it. A copy
// that has it is read without a lock.
void cm_load_abssumid_idl(cmoenv *env, cmop deal, int qa) {
  if (!env) env = cm_thread_get_cmoenvp(deal);
  if (cm_thread_is_env_copy(deal, env)) {
    if (!env->abssumid) cm_thread_load_abssumid_idl(env, deal, qa);
    return;
  }
  cmoth_resource_guard lock(deal, CMOTH_MUTEX_ABSSUMID);
  if (env->abssumid) return;
  load(deal, env, qa);
}

void cm_thread_load_abssumid_idl(cmoenv *copy, cmop deal, int qa) {
  cm_thread_guarded(deal, copy, CMOTH_MUTEX_ABSSUMID, CMOTH_PART_ABSSUMID, [&](cmoenv *shared) {
    cm_load_abssumid_idl(shared, deal, qa);
    return 0;
  });
}

// A copy made before another thread loaded the table catches up with the shared environment.
const cmo_abssumid_table *cm_abssumid_ids(cmop deal) {
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  if (cm_thread_is_env_copy(deal, env) && !env->abssumid)
    cm_thread_update_cmoth_env_cmoenv(deal, env, deal->envp, CMOTH_PART_ABSSUMID, 0);
  return env->abssumid;
}

int32_t cm_abs_summary_trancheno_type(cmop, int32_t type) {
  if (type < 0 || type > kLastBuiltinGroupType) return OCMOABSITRTYP_TRANCHE;
  for (const kind_range &k : kBuiltinKinds)
    if (type >= k.first && type <= k.last) return k.kind;
  return OCMOABSITRTYP_GROUP;
}

// Every slot of the vector is released, not only the counted ones: a row being read when an
// error ended the load holds copies that the count does not cover yet.
void cmo_free_v_abssumid_idl(cmop deal, cmoenv *env) {
  cmo_abssumid_table *&t = env->abssumid;
  if (!t) return;
  if (t->v_abssumid_idl)
    for (int32_t i = 0; i < OCMOABSI_N_TYPES; ++i) {
      cmo_release(deal, t->v_abssumid_idl[i].abssumid_name);
      cmo_release(deal, t->v_abssumid_idl[i].abssumid_full_name);
    }
  t->n_abssumid_idl = 0;
  cmo_release(deal, t->v_abssumid_idl);
  Orvexsys_free_hash_table(&t->abssumid_names_hash, &deal->ctx);
  cmo_free_record(deal, t);
}
