// The system variables with quoted name lists (see parser/sections/sysvar_name_lists.h).
#include "parser/sections/sysvar_name_lists.h"

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/input/file_location.h"
#include "parser/sections/system_varnames.h"
#include "util/lists.h"
#include "util/paths.h"

namespace {

constexpr char kTooManyMsg[] =
    "For deal %.200s: line %s has too many elements in list. Allowed only %d.";
constexpr char kSeparatorMsg[] =
    "For deal %.200s: in %s tranche names should be in \" and separated by underscore ";
constexpr char kDealNamePathMsg[] =
    "For deal %.200s: in %s deal name \"%s\" must not hold \"/\" or \"..\"";
constexpr char kGroupTimingMsg[] = "#_PARSE_ONLY_FOR_SINGLE_INDEPENDENT_GROUP can only be accessed "
                                   "after CROSSOVER statement or after payrule section";
constexpr char kOtherThan[] = "OTHER_THAN_";
// Most words of a partial-parse request.
constexpr int32_t kMaxRequestWords = 384;

// The parts of a quoted list, released on every way out.
class name_parts {
public:
  name_parts(cmop deal, const char *name, const char *entry, int32_t max_parts) : deal_(deal) {
    parts_ = cm_pars_make_systemvar_names_list(deal, name, entry, max_parts, &count_);
  }
  ~name_parts() { Orvexsys_free_vector_of_strings(&parts_, count_, &deal_->ctx); }
  name_parts(const name_parts &) = delete;
  name_parts &operator=(const name_parts &) = delete;
  // The listed names: the parts at even positions.
  std::vector<const char *> names() const {
    std::vector<const char *> out;
    for (int32_t i = 0; i < count_; i += 2) out.push_back(parts_[i]);
    return out;
  }

private:
  cmop deal_;
  char **parts_ = nullptr;
  int32_t count_ = 0;
};

// The tranches of the deal's partial-parse request, upper-cased; empty when the deal is parsed
// whole (no request, or "*"). The tranche references that a parent deal adds to its child's
// request belong to the child-deal services, which are not built: a child deal is refused.
std::vector<std::string> requested_tranches(cmop deal) {
  const char *request = deal->single_tranche;
  if (!request || std::strcmp(request, "*") == 0) return {};
  if (deal->parent) {
    cm_not_supported(deal, "Child-deal service", "cmo_required_trrefs");
    return {};
  }
  int32_t count = 0;
  char **words = orvexsys_split_string2(" \t,", request, kMaxRequestWords, &count, &deal->ctx);
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i) {
    std::string word = words[i];
    for (char &c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!word.empty()) out.push_back(word);
  }
  Orvexsys_free_vector_of_strings(&words, count, &deal->ctx);
  return out;
}

bool listed(const std::vector<const char *> &names, const std::string &word) {
  for (const char *n : names)
    if (word == n) return true;
  return false;
}

// True when a deal name would lead the deal-file path out of the deal-file directory.
bool leaves_directory(const char *name) {
  return std::strchr(name, '/') || std::strstr(name, "..");
}

} // namespace

char **cm_pars_make_systemvar_names_list(cmop deal, const char *name, const char *entry,
                                         int32_t max_parts, int32_t *count) {
  // The parts are released when an error leaves, or comes back; handed out otherwise.
  struct held_parts {
    cmop deal;
    int32_t *count;
    char **parts;
    ~held_parts() {
      if (!parts) return;
      Orvexsys_free_vector_of_strings(&parts, *count, &deal->ctx);
      *count = 0;
    }
  } held{deal, count,
         orvexsys_split_string2("\"", name + std::strlen(entry), max_parts, count, &deal->ctx)};
  if (*count >= max_parts) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kTooManyMsg, deal->deal_name.c_str(), name, max_parts / 2);
    return nullptr;
  }
  for (int32_t i = 1; i < *count; i += 2) {
    if (std::strcmp(held.parts[i], "_") == 0) continue;
    cm_errdief(deal, CMO_ERRCHK_FATAL, kSeparatorMsg, deal->deal_name.c_str(), name);
    return nullptr;
  }
  return std::exchange(held.parts, nullptr);
}

bool cm_sysvar_parse_only_for_tranches(cmop deal, const char *name, const char *entry) {
  const std::vector<std::string> words = requested_tranches(deal);
  if (words.empty()) return false;
  std::string list_entry = entry;
  const bool other_than = std::strncmp(name + list_entry.size(), kOtherThan,
                                       std::strlen(kOtherThan)) == 0;
  if (other_than) list_entry += kOtherThan;
  const name_parts parts(deal, name, list_entry.c_str(), CMO_SYSVAR_TRANCHE_LIST_PARTS);
  const std::vector<const char *> names = parts.names();
  for (const std::string &word : words)
    if (listed(names, word) == other_than) return false;
  deal->parse_only_for_tranches = 1;
  return true;
}

bool cm_sysvar_single_independent_group(cmop deal) {
  const std::vector<std::string> words = requested_tranches(deal);
  if (words.empty()) return false;
  if (!deal->hdr.crossover_seen && !deal->hdr.payrules_seen)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", kGroupTimingMsg);
  // The tranche's collateral groups and the independence of two groups are child-deal
  // services; the variable stays undefined when the error comes back.
  cm_not_supported(deal, "Child-deal service", "cm_make_dealpart_vectors");
  return false;
}

bool cm_sysvar_cdi_missing(cmop deal, const char *name, const char *entry) {
  const name_parts parts(deal, name, entry, CMO_SYSVAR_DEAL_LIST_PARTS);
  bool missing = false;
  for (const char *deal_name : parts.names()) {
    if (leaves_directory(deal_name)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, kDealNamePathMsg, deal->deal_name.c_str(), name,
                 deal_name);
      continue;
    }
    char *path = orvexsys_make_filename(&deal->cdi_dir, deal_name, "CDI", nullptr, 0, 0,
                                        &deal->ctx);
    if (path && cmo_access(deal, path) != 0) missing = true;
    orvexsys_free(path, 0, &deal->ctx);
  }
  return missing;
}

bool cm_sysvar_feature(cmop deal, const char *name, const char *entry) {
  const name_parts parts(deal, name, entry, CMO_SYSVAR_FEATURE_PARTS);
  const std::vector<const char *> names = parts.names();
  if (names.empty()) return false;
  for (int32_t code = 0; define_systemvar_features_list[code]; ++code)
    if (std::strcmp(names[0], define_systemvar_features_list[code]) == 0) return true;
  return false;
}
