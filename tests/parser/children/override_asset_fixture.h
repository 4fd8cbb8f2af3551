// Test support for the override-asset parse callback: a scripted callback that answers through
// the parse-control record of the top handle and notes what it was shown, and the engine's
// asset cash-flow override slots answered from the same script.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "api/ocmo.h"
#include "deal/record/deal.h"
#include "deal/runstate/engine_services.h"
#include "deal/threads/thread_access.h"
#include "parser/children/override_asset_parse.h"

struct OverrideScript {
  // The answer: the control flag, the values given by code (the others stay not provided), the
  // callback's return value, and whether the pool's cash flows may be overridden.
  int32_t flag = OCMOOVRDPS_USE_PARSE;
  std::map<int32_t, double> values;
  int result = 0;
  int32_t allowed = 1;
  // What the callback was shown, per call.
  struct Seen {
    std::string pnum, tranche;
    int32_t kind = 0, cf_not_allowed = 0, preset_flag = 0;
    bool skip_mark = false; // the pool's child link held the skip mark
    std::vector<int32_t> requested;
  };
  std::vector<Seen> seen;
  int32_t prepared = 0; // calls of the cash-flow control preparation

  static OverrideScript *of(cmop deal) {
    return static_cast<OverrideScript *>(
        cm_thread_get_matriarch_cmop(deal)->altu->altu_override_asset_parse_userp);
  }

  static int callback(OCMO *handle, void *asset) {
    OCMOOVRDPS_CTRL *c = handle->ovrdps_ctrlp;
    auto *self = static_cast<OverrideScript *>(c->ovrdps_userp);
    const pool *pip = static_cast<const pool *>(asset);
    Seen s{pip->pi_pnum, pip->pi_pooltype, c->ovrdps_asset_kind, c->ovrdps_cf_not_allowed,
           c->ovrdps_ctrl_flag, !pip->pi_cmop && pip->pi_cmop_override == 1, {}};
    for (int32_t k = 0; k < c->n_req_attribs; ++k) {
      s.requested.push_back(c->req_asset_attribs[k]);
      const auto v = self->values.find(c->req_asset_attribs[k]);
      if (v != self->values.end()) c->req_asset_vals[k] = v->second;
    }
    self->seen.push_back(s);
    c->ovrdps_ctrl_flag = self->flag;
    return self->result;
  }

  static int32_t cf_allowed(cmop deal, const pool *) { return of(deal)->allowed; }
  static void prepare(cmop deal, pool *) { ++of(deal)->prepared; }
};

// Installs the script on the deal's settings and the override slots for the test's length.
struct OverrideScriptScope {
  cmop deal;
  cmo_altu_settings altu;
  cm_engine_services saved = cm_engine_services_table();
  OverrideScriptScope(cmop d, OverrideScript &script) : deal(d) {
    altu.altu_override_asset_parse_fcn = reinterpret_cast<ocmo_callback_fcn>(&OverrideScript::callback);
    altu.altu_override_asset_parse_userp = &script;
    deal->altu = &altu;
    cm_engine_services &t = cm_engine_services_table();
    t.override_asset_cf_allowed = &OverrideScript::cf_allowed;
    t.prepare_override_asset_cf = &OverrideScript::prepare;
  }
  ~OverrideScriptScope() {
    deal->altu = nullptr;
    cm_engine_services_table() = saved;
  }
  OverrideScriptScope(const OverrideScriptScope &) = delete;
  OverrideScriptScope &operator=(const OverrideScriptScope &) = delete;
};
