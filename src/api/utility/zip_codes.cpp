// ZIP codes, statistical areas and region names for callers.
#include <cstdio>
#include <cstring>

#include "api/ocmo_collat_utility.h"
#include "deal/items/area_tables.h"
#include "util/c_boundary.h"

namespace {

struct region_name {
  const char *code, *name;
};
constexpr region_name kRegions[] = {
    {"NE_NEW", "Northeast / New England"}, {"NE_MID", "Northeast / Mid-Atlantic"},
    {"S_ATL", "South / Atlantic"},         {"S_EC", "South / Central East"},
    {"S_WC", "South / Central West"},      {"MW_E", "Midwest / Central East"},
    {"MW_W", "Midwest / Central West"},    {"W_MTN", "West / Mountain"},
    {"W_NPA", "West / Pacific North"},     {"W_SPA", "West / Pacific South"},
};

// The caller's region buffer goes to cm_conv_msa_to_name without a length, so the public size and
// the area tables' size must stay equal.
static_assert(OCMO_ZIPCODE_TEXT_SIZE == CMO_AREA_TEXT_SIZE);

const char *zipcode_to_msa(const char *zip, char *msa_num, char *region, int mode, OCMO *h) {
  int32_t msa = 0;
  // A nonzero status or an area number of 0 or less ends the lookup with NULL, leaving msa_num
  // empty.
  if (cm_conv_zipcode_to_msa(h, zip, mode, &msa) != 0 || msa <= 0) return nullptr;
  const char *number = cm_msa_num_text(h->ocmo_cmop, msa);
  if (!number) return nullptr;
  // Copied before the name lookup, so msa_num keeps the number whatever that lookup returns.
  std::snprintf(msa_num, OCMO_ZIPCODE_TEXT_SIZE, "%s", number);
  return cm_conv_msa_to_name(h->ocmo_cmop, msa, region);
}

} // namespace

extern "C" {

const char *ocmo_zipcode_to_msa(const char *zip, char *msa_num, char *region, int mode,
                                OCMO *handle) {
  char own_number[OCMO_ZIPCODE_TEXT_SIZE], own_region[OCMO_ZIPCODE_TEXT_SIZE];
  // Either output may be NULL: a local buffer then takes the text, which is dropped on return.
  if (!msa_num) msa_num = own_number;
  if (!region) region = own_region;
  *msa_num = *region = '\0';
  return ocmo_c_boundary(static_cast<const char *>(nullptr),
                         [&] { return zipcode_to_msa(zip, msa_num, region, mode, handle); });
}

// Matches the whole code, case included: "S_ATL" gives "South / Atlantic", while "s_atl" comes
// back as the caller's own pointer, valid only as long as the argument.
const char *ocmo_format_region_id(const char *region) {
  if (!region) return region;
  for (const region_name &r : kRegions)
    if (std::strcmp(region, r.code) == 0) return r.name;
  return region;
}

} // extern "C"
