// DEFINE SETTINGS: one settings keyword, with its value where it takes one, switches one
// deal-wide behaviour of the engine,
//   DEFINE SETTINGS keyword [value]
// The keyword is matched as a whole word against `settings_keyword_list` (kept in byte order for
// the binary search). Each keyword records its value in the field its run-time readers test: a
// field of the deal record, of a collateral group, or of the deal's own settings record
// (deal/items/deal_settings.h). Later records overwrite earlier ones, except where a keyword's
// check says otherwise (MAX_CLASS_VECTSIZE, SHELF_FOR_LOANATTR, WATERFALL_REPORT_ENABLED).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_SETTINGS_REINV_OFF_AFTER_ON[]; // "Turning of CASHFLOW REINVESTMENT ..."
extern const char CMO_MSG_SETTINGS_REINV_ON_AFTER_OFF[]; // "Turning on CASHFLOW REINVESTMENT ..."
extern const char CMO_MSG_SETTINGS_BAD_CDOTEST[]; // "bad CDOTEST name for CDOTEST_IGNORE_..."
extern const char
    CMO_MSG_SETTINGS_REINV_CONFLICT[]; // "For deal %.200s DEFINE SETTINGS CF_REINV_TYPE ..."
extern const char CMO_MSG_SETTINGS_CS_METHOD_TWICE[];       // "Multiple definitions of credit ..."
extern const char CMO_MSG_SETTINGS_GROUP_CS_METHOD_TWICE[]; // "Multiple definitions of group ..."
extern const char
    CMO_MSG_SETTINGS_CLASS_VECTSIZE_LATE[]; // "MAX_CLASS_VECTSIZE must be set early ..."
extern const char
    CMO_MSG_SETTINGS_PAID_DOWN_TWICE[];             // "For deal %.200s duplicated TRANCHE_PAID_..."
extern const char CMO_MSG_SETTINGS_FORB_RECOVERY[]; // "Incorrect SETTINGS TREAT_FORBEARANCE_..."
extern const char CMO_MSG_SETTINGS_MAP_LEGEND_TWICE[]; // "For deal %.200s duplicated USE_ASSET_..."
extern const char CMO_MSG_SETTINGS_XRS_CONFLICT[]; // "XRS_INTEREST_SEQUENTIAL setting cannot ..."
extern const char CMO_MSG_SETTINGS_WTR_LATE[];     // "settings WATERFALL_REPORT_ENABLED must ..."

// The settings keywords in byte order, NULL-terminated; the position is the keyword's code.
extern const char *const settings_keyword_list[];
// The number of settings keywords.
extern const int32_t CMO_N_SETTINGS_KEYWORDS;

// Cash-flow reinvestment states (`hdr.cmo_cf_reinv_mode`): 1 switched off by a setting; 2 and 3
// switched on implicitly by the deal's own records; 5 switched on by a setting. Below 3 no
// explicit statement switched it on.
constexpr int8_t CMO_REINV_SETTING_OFF = 1;
constexpr int8_t CMO_REINV_IMPLICIT_BY_RECORD = 3;
constexpr int8_t CMO_REINV_SETTING_ON = 5;

// The value a CDO test's byte of `cdotest_flags` takes when the test ignores the principal
// account.
constexpr uint8_t CMO_CDOTEST_IGNORE_PRINC_ACCOUNT = 3;

// The prepayment-penalty switch word INCLUDE_PREPAY_PENALTY puts into `include_prepaypenalty`.
constexpr int32_t CMO_SETTINGS_PREPAY_PENALTY_WORD = 268;

// The feature bit the two unmodified-rate settings set in `store.coll_feature_bits`.
constexpr uint32_t CMO_FEATURE_UNMODIFIED_RATE = 0x80;

// The DEFINE kind (cursor after SETTINGS): reads one keyword and its value and records it; the
// cursor ends after the value. Errors go through the deal's error routine.
void cm_pars_define_settings(cmop deal);

// Whether an information-only update file may serve as the start of a forecast: the setting
// NO_FORECAST_FROM_INFO_ONLY_CDU when a record gave it, else 1 for a top-level deal and a child
// of a top-level deal and 0 for deeper child deals.
int cm_no_forecast_from_info_only_cdu(const cmo *deal);
