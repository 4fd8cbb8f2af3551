// A test deal for the formula front end: the cursor deal of the lexical readers with an
// environment that knows the built-in index names (and their hash), a shared string table, and
// an empty front-end state.
#pragma once

#include <string>

#include "deal/record/environment.h"
#include "expr/parseval.h"
#include "parser/lexer/cursor_fixture.h"
#include "parser/front/front_state.h"
#include "util/hash_table.h"

// The environment parts that formulas need: the built-in index names with their hash and a
// shared string table, set up on a test deal's environment and taken down with it.
struct FormulaEnv {
  cmoenv &env;
  orvexsysp ctx;
  orvexsys_hash_table *hashes[CMO_ENV_N_HASH_TABLES] = {};
  FormulaEnv(cmoenv &e, orvexsysp c) : env(e), ctx(c) {
    env.env_vindex_names = const_cast<char **>(index_list);
    env.env_nindexes = CMO_N_BUILTIN_INDEXES - 1;
    orvexsys_make_hash_table(index_list, 0, 6, ctx, &hashes[CMO_ENV_INDEX_HASH_SLOT]);
    env.hash_tables = hashes;
    env.expr = expr_dummy_parser("1");
  }
  ~FormulaEnv() {
    free_expr_unlink(env.expr);
    env.expr = nullptr;
    Orvexsys_free_hash_table(&hashes[CMO_ENV_INDEX_HASH_SLOT], ctx);
    env.hash_tables = nullptr;
    env.env_vindex_names = nullptr;
  }
  FormulaEnv(const FormulaEnv &) = delete;
  FormulaEnv &operator=(const FormulaEnv &) = delete;
};

struct FrontDeal : Cursor {
  FormulaEnv formulas{env, &deal.ctx};

  explicit FrontDeal(const char *text = "", int32_t level = 0) : Cursor(text, level) {}
  cmo_front_state &state() { return cm_front_state(&deal); }
};

// The expression's stored text.
inline std::string stored(exprp e) { return e ? std::string(e) : std::string("(null)"); }
