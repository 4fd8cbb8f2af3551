// The checks of a bond's records: each finding adds its message and raises the block's
// severity (4 the gravest); findings never stop the read.
#include <cstdlib>
#include <cstring>
#include <string>

#include "deal/items/pibond_vects.h"
#include "pooldata/bonds/bond_info_block.h"

namespace {

// Room of the findings' text; the sixteen messages together take 709 characters.
constexpr size_t kFindingsRoom = 1600;
// Amounts below one cent, zero and negatives included, count as missing.
constexpr double kMinAmount = 0.01;

// The test of c comes first because strchr also finds the terminating zero, so an unset type
// character would otherwise match every list.
bool one_of(char c, const char *letters) { return c && std::strchr(letters, c); }

// One row of the check table. The finding function gets const references, so it only tests: the
// values a message calls assumed are not stored here.
struct bdc_check {
  bool (*finding)(const pibond &block, const bond_data_record &r);
  const char *message; // null: the finding has no message
  int32_t level;
};

// Row order sets only the order of the message text; the severity is the highest level found,
// wherever its row stands.
const bdc_check kChecks[] = {
    {[](const pibond &, const bond_data_record &r) {
       return !bdc_valid_date(r.fields.pib_maturity) && r.fields.pib_maturity_kind != 'D';
     },
     "Maturity date is missing\n", 4},
    {[](const pibond &, const bond_data_record &r) {
       // Needs no message of its own: the same bad date also meets the dated date check below. For
       // type F the text names it once, while the severity becomes 4 instead of 3.
       return one_of(r.fields.pib_coupon_type, "FM") && !bdc_valid_date(r.fields.pib_dated);
     },
     nullptr, 4},
    {[](const pibond &, const bond_data_record &r) {
       // A rate of 0.005 counts as missing, as does zero, unless the coupon type is B or M.
       return r.fields.pib_coupon < 0.01 && !one_of(r.fields.pib_coupon_type, "BM");
     },
     "Original Coupon rate is missing; Assumed  0.00\n", 4},
    {[](const pibond &, const bond_data_record &r) { return r.fields.pib_issue_size < kMinAmount; },
     "Issue size $$ is missing; Assumed  $1000000000\n", 3},
    {[](const pibond &, const bond_data_record &r) { return r.fields.pib_amt_out < kMinAmount; },
     "Outstanding balance $$ is missing; Assumed  $1000000000\n", 3},
    {[](const pibond &, const bond_data_record &r) { return !bdc_valid_date(r.fields.pib_dated); },
     "Dated date is missing\n", 3},
    {[](const pibond &, const bond_data_record &r) {
       return !bdc_valid_date(r.fields.pib_first_coupon) &&
              !one_of(r.fields.pib_coupon_type, "BMF");
     },
     "First payment date is missing\n", 2},
    {[](const pibond &, const bond_data_record &r) {
       return !bdc_valid_date(r.fields.pib_last_regular) &&
              !one_of(r.fields.pib_coupon_type, "BMF");
     },
     "Last regular payment date is missing\n", 2},
    {[](const pibond &, const bond_data_record &r) {
       // Either gap is enough: a valid end date with a rate of 0 is still a finding.
       return r.fields.pib_coupon_type == 'C' &&
              (!bdc_valid_date(r.fields.pib_pik_end) || r.fields.pib_pik_rate < 0.01);
     },
     "Bond identified as PIK but PIK date and/or PIK rate is missing\n", 2},
    {[](const pibond &, const bond_data_record &r) {
       return r.steps.empty() && r.fields.pib_coupon_type == 'D';
     },
     "Bond identified as STEP but no step info found\n", 2},
    {[](const pibond &, const bond_data_record &r) {
       // The whole code must equal "B"; a longer code that merely contains it does not match.
       return r.sinks.empty() && std::strcmp(r.fields.pib_option_code, "B") == 0;
     },
     "Bond identified as Sinking Fund but no sink info found\n", 2},
    {[](const pibond &, const bond_data_record &r) {
       return r.optsinks.empty() && std::strcmp(r.fields.pib_option_code, "C") == 0;
     },
     "Bond identified as Optional Sinking Fund but no sink info found\n", 2},
    {[](const pibond &, const bond_data_record &r) {
       return r.calls.empty() && std::strcmp(r.fields.pib_option_code, "A") == 0;
     },
     "Bond identified as Callable but no call schedules found\n", 2},
    {[](const pibond &, const bond_data_record &r) {
       return r.puts.empty() && std::strcmp(r.fields.pib_option_code, "P") == 0;
     },
     "Bond identified as Putable but no put schedules found\n", 2},
    {[](const pibond &b, const bond_data_record &) { return b.pib_floater == 1; },
     "FUTURE DEVELOPMENT: Bond identified as FLOATER; Can not handle IDC floating data\n", 1},
    {[](const pibond &, const bond_data_record &r) { return r.ratings.empty(); },
     "No rating info available\n", 1},
};

} // namespace

void bdc_error_checking(pibond *block, const bond_data_record &record) {
  std::string findings;
  for (const bdc_check &c : kChecks) {
    if (!c.finding(*block, record)) continue;
    // The strict comparison keeps a byte for the terminator. A message that does not fit is left
    // out whole, yet its level still counts below.
    if (c.message && findings.size() + std::strlen(c.message) < kFindingsRoom)
      findings += c.message;
    // Only ever raises: a block that arrives with 3 keeps it after a level 2 finding.
    if (c.level > block->pib_severity) block->pib_severity = c.level;
  }
  if (block->pib_severity <= 0) return;
  // The block owns its text, so the old one is released before the pointer is overwritten; free
  // accepts null.
  std::free(block->pib_messages);
  block->pib_messages = static_cast<char *>(cm_pibond_calloc(findings.size() + 1, 1));
  std::memcpy(block->pib_messages, findings.c_str(), findings.size() + 1);
}
