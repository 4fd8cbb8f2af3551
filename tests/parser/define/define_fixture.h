// Test support for the DEFINE records: a deal with a small item model (two tranches, groups 0
// and G1) whose formulas and payment rules parse, the holiday files of the tests for business
// centres, and a handler table of its own in which a test may fill the symbol-variable slot with
// a recorder.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "deal/items/exchange_list.h"
#include "deal/record/deal_alloc.h"
#include "deal/items/determined_assumptions.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/loanval_store.h"
#include "parser/collateral/common_asset_values.h"
#include "parser/define/define_kinds.h"
#include "parser/driver/drive_slots.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "parser/rules/rules_fixture.h"
#include "util/hash_table.h"

inline const std::string kDefineHolidayDir = std::string(OCMO_TEST_DATA) + "/holidays/";

// What the symbol-variable slot saw: the rest of the record from its cursor.
inline std::vector<std::string> &symvar_calls() {
  static std::vector<std::string> calls;
  return calls;
}
inline void symvar_recorder(cmop deal) {
  symvar_calls().emplace_back(deal->rec_cursor);
  deal->rec_cursor += std::strlen(deal->rec_cursor); // a handler reads its whole record
}

struct DefineDeal : RuleDeal {
  cm_drive_slots table = cm_drive_builtin_slots();
  explicit DefineDeal(int32_t level, bool record_symvars = false) : RuleDeal(level) {
    deal.deal_name = "DEFDEAL";
    deal.conv.idl_dir = kDefineHolidayDir;
    add_group(0);
    add_group(1, "G1");
    symvar_calls().clear();
    if (record_symvars) table.define[CMO_DK_SYMVAR] = &symvar_recorder;
    deal.drive_slots = &table;
  }
  ~DefineDeal() {
    deal.drive_slots = nullptr;
    cmo_definevars_free(&deal); // what DEFINE of variables made
    cm_free_loanval_anchors(&deal); // the loan-value stores of LOANVAL variables
    // The standardized type names a DEFINE registered in the environment.
    for (int32_t i = 0; i < env.n_stdtype_names; ++i) cmo_release(&deal, env.stdtype_names[i]);
    cmo_release(&deal, env.stdtype_names);
    env.n_stdtype_names = 0;
    cm_free_common_asset_values(&deal); // the COMMON_ASSET_VALUES template
    cmo_free_loandata_table(&deal); // what ASSET_RATING_INFO registered
    cm_free_exchange_list(&deal);   // what EXCHANGE records made
    cmo_release(&deal, deal.run.alias_dealname); // what an ALIAS record kept
    cm_free_cmoddap_list(&deal);    // what DEAL_DETERMINED_ASSUMPTIONS made
    Orvexsys_free_hash_table(&deal.loandata_names, &deal.ctx);
  }
};

