// The tax fixture deal of tests/data/parser/tax: two sequential tranches, a third one (C1) and
// the residual, with the TAXINFO records of a test in place of its marker line.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "api/handle/open_fixture.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/items/tax_info.h"
#include "parser/lexer/item_names.h"
#include "support/temp_dir.h"

namespace tax_fixture {

inline const std::string kFixture = std::string(OCMO_TEST_DATA) + "/parser/tax/taxdeal.cdi";

inline std::string fixture_text() {
  std::ifstream in(kFixture);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// How the fixture deal is written and opened.
struct TaxDealOptions {
  bool no_residual = false; // without the residual tranche
  bool no_collat = false;   // the settings make no collateral tranche "COLLAT"
  bool taxable = false;     // opened for taxable cash flows
  // Further changes of the text: each first occurrence of `from` becomes `to`.
  std::vector<std::pair<std::string, std::string>> edits = {};
  // The caller's index function, through which a floating coupon's deal reads no index file.
  ocmo_callback_fcn index_fcn = nullptr;
  // Update files by their path under the deal directory ("2402/taxdeal.cdu"), the settlement
  // date of the open (0: the deal file's, open mode 0; else open mode 1) and the history months
  // it reads.
  std::vector<std::pair<std::string, std::string>> updates = {};
  int32_t settle = 0;
  int32_t use_hist = 0;
};

// The fixture deal with `records` in place of its marker line, opened through the public
// interface.
struct TaxDeal {
  // One directory per process: the test programs of the fixture may run side by side.
  TempDir dir{("ocmo_tax_" + std::to_string(::getpid())).c_str()};
  OpenSlots slots;
  QuietSettings settings;
  OCMO *h = nullptr;

  explicit TaxDeal(const std::string &records, TaxDealOptions o = {}) {
    std::string text = fixture_text();
    const std::string marker = "! TAXINFO\n";
    text.replace(text.find(marker), marker.size(), records);
    const std::string residual = "TRANCHE \"R\" RES\nBLOCK 0 AT 0\n";
    if (o.no_residual) text.erase(text.find(residual), residual.size());
    for (const auto &[from, to] : o.edits) text.replace(text.find(from), from.size(), to);
    dir.put("taxdeal.cdi", text);
    for (const auto &[path, update] : o.updates) dir.put(path, update);
    settings.ocmomisc_use_hist = o.use_hist;
    settings.ocmomisc_make_collat_tranche = o.no_collat ? 0 : 1;
    settings.ocmomisc_alteruse.altu_run_taxable_cf = o.taxable ? 1 : 0;
    settings.ocmomisc_instruct_index_fcn = o.index_fcn;
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&settings, dirs.c_str(), "TAXDEAL", o.settle ? 1 : 0, o.settle, 0, 0, nullptr,
                  nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~TaxDeal() {
    ocmo_free(&h);
  }

  cmop deal() const { return h->ocmo_cmop; }
  // The parse error's first message line, "" when the deal opened.
  std::string open_error() const {
    if (h) return "";
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "?";
  }
  int32_t trno(const char *name) const {
    std::string n = name;
    return get_tranche_int_choice(deal(), n.data());
  }
  const tax_tranche *record(const char *name) const {
    return cmo_trancheno_p(deal(), trno(name))->tr_taxinfo;
  }
};

inline bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

} // namespace tax_fixture
