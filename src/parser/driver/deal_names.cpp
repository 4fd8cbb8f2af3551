// Deal-name formulation.
#include "parser/driver/deal_names.h"

#include <cstring>
#include <string>

#include "clock/deal_clock.h"
#include "util/paths.h"
#include "util/text.h"

namespace {

// Reduces a requested name to the bare upper-case deal name, classifies it by prefix and builds
// the path of its deal file. Two copies of the name are cut in step: the upper-cased one is
// matched and stored, while the other keeps the request's letter case for the description of a
// USER# name.
struct name_prefix {
  const char *prefix;
  uint8_t kind;
  uint8_t agency_pool; // an agency pool deal (source kind 6)
  uint8_t mega;        // a mega or giant pool
};

// The first prefix the name begins with is taken.
const name_prefix kPrefixes[] = {
    {"USER#", CMO_NAME_KIND_USER, 0, 0},
    {"BDC#", CMO_NAME_KIND_BDC, 0, 0},
    {"FNM#", CMO_NAME_KIND_FNMA_MEGA, 1, 1},
    {"FHG#", CMO_NAME_KIND_FHLMC_GIANT, 1, 1},
    {"GNM#", CMO_NAME_KIND_GNMA_MEGA, 1, 1},
    {"SBA#", CMO_NAME_KIND_SBA, 1, 0},
    {"FN#", CMO_NAME_KIND_FNMA, 1, 0},
    {"FH#", CMO_NAME_KIND_FHLMC, 1, 0},
    {"GN#", CMO_NAME_KIND_GNMA, 1, 0},
    {"G2#", CMO_NAME_KIND_GNMA2, 1, 0},
    {"PM#", CMO_NAME_KIND_POOLMASTER, 0, 0},
    {"B#", CMO_NAME_KIND_BOND, 0, 0},
    {nullptr, 0, 0, 0},
};

} // namespace

void cm_formulate_deal_name(cmop deal, const char *requested) {
  cmo_deal_header &h = deal->hdr;
  std::string name = requested ? requested : deal->deal_name;
  h.requested_deal_name = name;
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::string upper = name;
  upcasestr(upper.data());
  // The length test leaves a name that is only ".CDI" alone. A request "new/fn#123.cdi" is
  // "FN#123.CDI" at this point and ends as "FN#123".
  if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".CDI") == 0) {
    name.resize(name.size() - 4);
    upper.resize(upper.size() - 4);
  }
  h.deal_name_kind = CMO_NAME_KIND_PLAIN;
  h.family = 0;
  h.is_mega = 0;
  h.agency_pool_deal = 0;
  h.generic_instr_desc.clear();
  deal->master_kind = 0;
  // Each prefix ends at its only "#", so no entry can hide another and the table order decides
  // nothing.
  for (const name_prefix *p = kPrefixes; p->prefix; ++p) {
    const size_t n = std::strlen(p->prefix);
    // A name shorter than the prefix compares unequal, so no length test is needed.
    if (upper.compare(0, n, p->prefix) != 0) continue;
    h.deal_name_kind = p->kind;
    h.agency_pool_deal = p->agency_pool;
    h.is_mega = p->mega;
    if (p->agency_pool) h.source_kind = 6;
    break;
  }
  switch (h.deal_name_kind) {
  case CMO_NAME_KIND_USER:
    h.generic_instr_desc = name.substr(5); // the description keeps its letter case
    upper = "USER";
    break;
  case CMO_NAME_KIND_BDC: h.family = CMO_BOND_DATA_FAMILY; break;
  case CMO_NAME_KIND_BOND: if (upper == "B#MASTER") deal->master_kind = 6; break;
  case CMO_NAME_KIND_POOLMASTER: deal->master_kind = 1; break;
  default: break;
  }
  deal->deal_name = upper;
  char *path = orvexsys_make_filename(&deal->cdi_dir, upper.c_str(), "CDI", nullptr, 0, 0,
                                      &deal->ctx);
  h.cdi_filename = path ? path : "";
  // The path is copied into cdi_filename before its buffer is released; a null path leaves the
  // filename empty.
  orvexsys_free(path, 0, &deal->ctx);
}
