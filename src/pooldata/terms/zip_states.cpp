// The state of a ZIP code: the first three digits fall into one of the consecutive ranges of
// the table below; "XX" marks ranges of no state and "YY" the military post ranges.
#include "pooldata/terms/pool_terms.h"

#include <cctype>

namespace {

// A row stores only its upper end; its lower end is one past the row before it. With {201, "XX"}
// ahead of {205, "DC"}, the DC row covers 202 to 205.
struct zip_range {
  int upper; // last three-digit prefix of the range, inclusive
  const char *code;
};

// Rows must stay in ascending order of `upper`, because the lookup takes the first row that
// reaches the prefix and a misplaced row would hide or swallow its neighbours. The closing 999 row
// catches whatever the earlier ones leave.
const zip_range zip_ranges[] = {
    {3, "XX"}, {5, "NY"}, {9, "PR"}, {27, "MA"}, {29, "RI"}, {39, "NH"}, {49, "ME"}, {54, "VT"},
    {55, "MA"}, {59, "VT"}, {69, "CT"}, {89, "NJ"}, {98, "YY"}, {99, "XX"}, {149, "NY"},
    {196, "PA"}, {199, "DE"}, {200, "DC"}, {201, "XX"}, {205, "DC"}, {212, "MD"}, {213, "XX"},
    {219, "MD"}, {246, "VA"}, {268, "WV"}, {269, "XX"}, {289, "NC"}, {299, "SC"}, {319, "GA"},
    {340, "FL"}, {341, "XX"}, {342, "FL"}, {345, "XX"}, {347, "FL"}, {348, "XX"}, {349, "FL"},
    {352, "AL"}, {353, "XX"}, {369, "AL"}, {385, "TN"}, {397, "MS"}, {398, "XX"}, {399, "GA"},
    {418, "KY"}, {419, "XX"}, {427, "KY"}, {429, "XX"}, {459, "OH"}, {479, "IN"}, {499, "MI"},
    {528, "IA"}, {529, "XX"}, {532, "WI"}, {533, "XX"}, {535, "WI"}, {536, "XX"}, {549, "WI"},
    {551, "MN"}, {552, "XX"}, {554, "MN"}, {555, "XX"}, {567, "MN"}, {569, "XX"}, {577, "SD"},
    {588, "ND"}, {589, "XX"}, {599, "MT"}, {606, "IL"}, {608, "XX"}, {620, "IL"}, {621, "XX"},
    {629, "IL"}, {631, "MO"}, {632, "XX"}, {641, "MO"}, {643, "XX"}, {658, "MO"}, {659, "XX"},
    {662, "KS"}, {663, "XX"}, {679, "KS"}, {681, "NE"}, {682, "XX"}, {693, "NE"}, {699, "XX"},
    {701, "LA"}, {702, "XX"}, {708, "LA"}, {709, "XX"}, {714, "LA"}, {715, "XX"}, {729, "AR"},
    {731, "OK"}, {733, "TX"}, {741, "OK"}, {742, "XX"}, {749, "OK"}, {799, "TX"}, {816, "CO"},
    {819, "XX"}, {831, "WY"}, {838, "ID"}, {839, "XX"}, {847, "UT"}, {849, "XX"}, {850, "AZ"},
    {851, "XX"}, {853, "AZ"}, {854, "XX"}, {857, "AZ"}, {858, "XX"}, {860, "AZ"}, {862, "XX"},
    {865, "AZ"}, {869, "XX"}, {875, "NM"}, {876, "XX"}, {884, "NM"}, {885, "TX"}, {888, "XX"},
    {891, "NV"}, {892, "XX"}, {895, "NV"}, {896, "XX"}, {898, "NV"}, {899, "XX"}, {900, "CA"},
    {901, "XX"}, {908, "CA"}, {909, "XX"}, {928, "CA"}, {929, "XX"}, {961, "CA"}, {965, "YY"},
    {966, "YY"}, {968, "HI"}, {969, "GU"}, {979, "OR"}, {994, "WA"}, {999, "AK"},
};

} // namespace

// Only the first three characters are read, so a ZIP+4 text works too: "10118" gives 101, which is
// past 99 and within 149, hence "NY".
const char *zipcode_to_state(const char *zip) {
  if (!zip) return nullptr;
  int prefix = 0;
  for (int i = 0; i < 3; ++i) {
    // The terminator is no digit, so a text shorter than three characters ends here before
    // anything beyond it is read. The cast keeps negative char values out of isdigit, where they
    // are undefined.
    if (!std::isdigit(static_cast<unsigned char>(zip[i]))) return nullptr;
    prefix = prefix * 10 + (zip[i] - '0');
  }
  for (const zip_range &r : zip_ranges)
    if (prefix <= r.upper) return r.code;
  // Three digits make at most 999, the last row's bound, so the loop has already returned for
  // every parsed prefix.
  return nullptr;
}
