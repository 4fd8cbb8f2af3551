// Which family answers each request code, and the built-in handler table.
#include <array>
#include <initializer_list>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/credit_info.h"
#include "api/addlinfo/credit_support.h"
#include "api/addlinfo/deal_info.h"
#include "api/addlinfo/deal_settings.h"
#include "api/addlinfo/entity_settings.h"
#include "api/addlinfo/group_info.h"
#include "api/addlinfo/index_requests.h"
#include "api/addlinfo/loan_data.h"
#include "api/addlinfo/pool_attributes.h"
#include "api/addlinfo/pool_requests.h"
#include "api/addlinfo/pool_setter.h"
#include "api/addlinfo/tranche_attributes.h"
#include "api/addlinfo/tranche_balances.h"
#include "api/addlinfo/tranche_coupons.h"
#include "api/addlinfo/tranche_info.h"
#include "api/addlinfo/tranche_lists.h"
#include "api/addlinfo/tranche_redemption.h"

namespace {

// Turns a request code into the number of the family that answers it, and supplies the handlers of
// the families built so far. At program start the ranges of kFamilyCodes are spread into an array
// with one byte per code, so a lookup is a bounds test and one read; three codes above the array
// are matched by a switch first. A second table, indexed by the same family numbers, holds the
// handlers. The two are filled separately: code 180 has a family but gets no handler here, so a
// known family does not prove a filled slot.
constexpr int32_t kTableCodes = 241; // codes 0-240 go through the table

// A code range of one family; a single code has first == last.
struct code_range {
  int16_t first;
  // Inclusive: {2, 8} covers the seven codes 2 to 8.
  int16_t last;
};

struct family_codes {
  cm_addlinfo_family family;
  // The list only refers to its elements. They live as long as kFamilyCodes because the rows are
  // brace-initialised in place; a list returned from a function would dangle.
  std::initializer_list<code_range> ranges;
};

// clang-format off
const family_codes kFamilyCodes[] = {
    {CM_ADDLINFO_DEAL_INFO, {{2, 8}, {32, 35}, {43, 43}, {50, 50}, {65, 68}, {73, 73}, {75, 76},
        {80, 80}, {98, 98}, {100, 105}, {107, 107}, {110, 111}, {115, 116}, {119, 121}, {126, 126},
        {130, 130}, {133, 133}, {137, 137}, {139, 139}, {142, 142}, {149, 150}, {157, 157},
        {165, 165}, {167, 167}, {177, 177}, {184, 184}, {189, 191}, {197, 197}, {200, 201},
        {208, 208}, {211, 211}, {214, 214}, {216, 216}, {218, 218}, {222, 222}, {228, 229},
        {232, 232}, {234, 234}, {238, 239}}},
    {CM_ADDLINFO_DEAL_SETTINGS, {{99, 99}, {183, 183}, {185, 185}, {193, 193}, {199, 199},
        {210, 210}, {212, 212}, {223, 223}, {227, 227}, {230, 231}, {233, 233}, {235, 235},
        {237, 237}}},
    {CM_ADDLINFO_POOL_SETTER, {{96, 96}}},
    {CM_ADDLINFO_POOL_ATTRIBUTES, {{155, 155}}},
    {CM_ADDLINFO_POOL_REQUESTS, {{31, 31}, {36, 40}, {70, 71}, {81, 81}, {108, 108}, {117, 117},
        {132, 132}, {147, 147}, {151, 152}, {161, 161}, {164, 164}}},
    {CM_ADDLINFO_LOAN_DATA, {{78, 79}, {112, 112}, {160, 160}, {181, 181}}},
    {CM_ADDLINFO_CHILD_FRACTIONS, {{148, 148}}},
    {CM_ADDLINFO_TRANCHE_INFO, {{0, 1}, {10, 15}, {20, 21}, {44, 44}, {46, 49}, {55, 58},
        {60, 64}, {74, 74}, {77, 77}, {85, 86}, {88, 91}, {93, 93}, {109, 109}, {113, 113},
        {129, 129}, {156, 156}, {186, 186}, {224, 224}}},
    {CM_ADDLINFO_TRANCHE_BALANCES, {{16, 19}, {59, 59}, {97, 97}, {106, 106}, {118, 118},
        {123, 123}, {134, 134}, {166, 166}, {187, 187}}},
    {CM_ADDLINFO_TRANCHE_COUPONS, {{82, 83}, {87, 87}, {144, 144}, {178, 178}}},
    {CM_ADDLINFO_TRANCHE_ATTRIBUTES, {{122, 122}, {202, 202}, {217, 217}}},
    {CM_ADDLINFO_TRANCHE_ALT_IDS, {{213, 213}}},
    {CM_ADDLINFO_TRANCHE_LISTS, {{136, 136}, {162, 162}, {179, 179}, {194, 194}, {203, 204},
        {209, 209}, {240, 240}}},
    {CM_ADDLINFO_TRANCHE_REDEMPTION, {{9, 9}, {30, 30}, {84, 84}}},
    {CM_ADDLINFO_GROUPS, {{22, 29}, {41, 41}, {45, 45}, {69, 69}, {72, 72}, {124, 124},
        {127, 127}, {135, 135}, {140, 140}, {168, 169}, {172, 172}, {176, 176}, {219, 219},
        {225, 226}}},
    {CM_ADDLINFO_CREDIT_SUPPORT, {{51, 54}, {153, 153}, {159, 159}, {170, 171}, {174, 175},
        {195, 196}, {198, 198}, {205, 207}, {215, 215}}},
    {CM_ADDLINFO_GROUP_SETTINGS, {{173, 173}, {182, 182}, {192, 192}, {236, 236}}},
    {CM_ADDLINFO_INDEXES, {{42, 42}, {92, 92}, {114, 114}, {125, 125}, {128, 128}, {141, 141},
        {145, 146}, {154, 154}, {220, 221}}},
    {CM_ADDLINFO_HPI, {{180, 180}}},
    {CM_ADDLINFO_CREDITS_CLASSES, {{94, 95}, {143, 143}, {158, 158}, {163, 163}, {188, 188}}},
};
// clang-format on

std::array<int8_t, kTableCodes> build_code_table() {
  std::array<int8_t, kTableCodes> table{};
  // The braces above leave zeros, which could be read as a family number, so codes without a
  // family are marked -1. Code 131, for example, stands in no range and keeps the -1.
  table.fill(-1);
  // The indexing is unchecked, so ranges must stay within 0 to 240 and family numbers must fit an
  // int8_t. A code listed under two families would silently go to the later row.
  for (const family_codes &f : kFamilyCodes)
    for (const code_range &r : f.ranges)
      for (int32_t code = r.first; code <= r.last; ++code)
        table[static_cast<size_t>(code)] = static_cast<int8_t>(f.family);
  return table;
}

// Must stay below kFamilyCodes: objects of one file are initialised in the order they are defined,
// and the builder reads those rows.
const std::array<int8_t, kTableCodes> kCodeFamily = build_code_table();

// The families built so far; the other slots are empty.
cm_addlinfo_slots build_builtin_slots() {
  // Starts with empty slots; a family without an assignment below stays empty. Each assignment
  // names its slot, so their order has no effect.
  cm_addlinfo_slots slots{};
  slots.family[CM_ADDLINFO_DEAL_INFO] = cm_addlinfo_deal_info;
  slots.family[CM_ADDLINFO_DEAL_SETTINGS] = cm_addlinfo_deal_settings;
  slots.family[CM_ADDLINFO_POOL_SETTER] = cm_addlinfo_set_pi_info;
  slots.family[CM_ADDLINFO_POOL_ATTRIBUTES] = cm_addlinfo_get_pi_info;
  slots.family[CM_ADDLINFO_POOL_REQUESTS] = cm_addlinfo_pool_requests;
  slots.family[CM_ADDLINFO_LOAN_DATA] = cm_addlinfo_loan_data;
  slots.family[CM_ADDLINFO_TRANCHE_INFO] = cm_addlinfo_tranche_info;
  slots.family[CM_ADDLINFO_TRANCHE_BALANCES] = cm_addlinfo_tranche_balances;
  slots.family[CM_ADDLINFO_TRANCHE_COUPONS] = cm_addlinfo_tranche_coupons;
  slots.family[CM_ADDLINFO_TRANCHE_ATTRIBUTES] = cm_addlinfo_tranche_attributes;
  slots.family[CM_ADDLINFO_TRANCHE_LISTS] = cm_addlinfo_tranche_lists;
  slots.family[CM_ADDLINFO_TRANCHE_REDEMPTION] = cm_addlinfo_tranche_redemption;
  slots.family[CM_ADDLINFO_GROUPS] = cm_addlinfo_group_info;
  slots.family[CM_ADDLINFO_CREDIT_SUPPORT] = cm_addlinfo_credit_support;
  slots.family[CM_ADDLINFO_GROUP_SETTINGS] = cm_addlinfo_entity_settings;
  slots.family[CM_ADDLINFO_CREDITS_CLASSES] = cm_addlinfo_credits_classes;
  slots.family[CM_ADDLINFO_INDEXES] = cm_addlinfo_indexes;
  return slots;
}

const cm_addlinfo_slots kBuiltinSlots = build_builtin_slots();

} // namespace

// The reference stays valid until the program ends, but a static initialiser in another file may
// run before the table is filled.
const cm_addlinfo_slots &cm_addlinfo_builtin_slots() { return kBuiltinSlots; }

int32_t cm_addlinfo_family_of(int32_t type) {
  // These codes lie above the table, so they must be matched before the bounds test, which would
  // answer -1 for them.
  switch (type) {
  case 990:
  case 10000:
    return CM_ADDLINFO_DEAL_INFO;
  case 10001:
    return CM_ADDLINFO_DEAL_SETTINGS;
  default:
    break;
  }
  // Keeps the index inside the array: 240 is the last code looked up, 241 and 989 give -1, and a
  // negative code would become a huge index in the cast.
  if (type < 0 || type >= kTableCodes) return -1;
  // Can still be -1, for a code inside the table that no family lists.
  return kCodeFamily[static_cast<size_t>(type)];
}
