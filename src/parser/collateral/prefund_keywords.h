// The handlers of the keywords of loans that are not fully funded when the deal is set up:
// PREFUND, DRAW_TERM, MAX_DRAW, CUR_DRAW and TBA (to-be-announced loans bought during the
// reinvestment period).
#pragma once

#include <cstdint>

#include "parser/collateral/pool_keyword_line.h"

// Message texts.
extern const char CMO_MSG_TBA_MUST_BE_BOUGHT[];   // "TBA loan (%s) in normal collateral section must be labeled: TBA BOUGHT"
extern const char CMO_MSG_TBA_ID_TOO_LONG[];      // "For TBA loan: %s loan_ID should not exceed %d characters"
extern const char CMO_MSG_TBA_CLASS_FORECAST[];   // "Deal %.200s with CLASS_FORECAST()/PV_CLASS() can't have TBA loans"

// TBA states of the loan-attribute record.
constexpr uint8_t CMO_TBA_TO_BUY = 1;
constexpr uint8_t CMO_TBA_BOUGHT = 2;
// Bits of the deal's draw marks.
constexpr uint8_t CMO_DRAW_AT_SETUP = 1;
constexpr uint8_t CMO_DRAW_FORMULA = 2;

void cm_kw_draw_term(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_max_draw(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_cur_draw(cmop deal, cm_pool_kw_line &l, int32_t code);
void cm_kw_tba(cmop deal, cm_pool_kw_line &l, int32_t code);
