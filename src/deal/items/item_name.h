// The item-name field of tranches, classes, credit enhancements, groups, schedules and payment-rule
// arguments: 20 characters and a terminator, holding either the name itself or, for a longer
// name, the long form "@", a seven-digit CRC text, NUL and a second "@".
//
// The full name behind a long-form field is kept in the field's own pointer member rather than in
// the bytes after the second "@": a native pointer does not fit the layout's unaligned slot on
// every platform, and a real member keeps it visible to the tools. The observable rules stay as
// they are: a long-form field compares as "@" and its CRC text, the long form must fit the field
// with room for a pointer, and `cm_longname` answers the full name only when the second "@" is
// there and the pointer is set.
#pragma once

#include <cstdint>

// Characters of a name field, its terminator included.
constexpr int32_t CMO_ITEMNAME_SIZE = 21;

// A name field. `longname` is the full name of a long-form field, or NULL (a plain field, or the
// CRC-only long form). Whether the field owns the copy is decided by the copy routines that
// filled it (deal/item_names.h): a field filled by embedding with a kept copy owns it.
struct cmo_itemname {
  char text[CMO_ITEMNAME_SIZE] = {};
  char *longname = nullptr;
};

struct cmo;

// Frees the long copy a field holds (through the deal's allocation context) and clears the
// pointer; the field text stays.
void cmo_free_embed_longname(cmo *deal, cmo_itemname *field);
