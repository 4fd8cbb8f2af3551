// The CDO collateral plug levels of a deal tree: deal-language variables choose at which level of
// the tree CDO collateral is plugged, relative to the deal that sets them (itself, its children,
// its grandchildren). The level moves one generation down when a child is parsed and is written
// into the child's merge text; a child parsed at the level "plug me" cannot serve a deal that
// does not plug its children.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deal/record/deal.h"

// Plug levels.
constexpr int32_t CMO_CDOCOLLAT_PLUG_UNSET = 0;       // none of the variables is defined
constexpr int32_t CMO_CDOCOLLAT_PLUG_NONE = 1;        // #CDOCOLLAT_PLUG_NONE
constexpr int32_t CMO_CDOCOLLAT_PLUG_GRAND_CHILD = 2; // #CDOCOLLAT_PLUG_GRAND_CHILD
constexpr int32_t CMO_CDOCOLLAT_PLUG_CHILD = 3;       // #CDOCOLLAT_PLUG_CHILD
constexpr int32_t CMO_CDOCOLLAT_PLUG_ME = 4;          // #CDOCOLLAT_BULLET_REREMIC, #CDOCOLLAT_PLUG_ME

// 1 when the deal's variable table holds the name and it is not withdrawn by
// "define SYMVAR UNDEF", or when the deal has a macro of the name (a predefined variable), else 0.
int32_t cm_has_definedvar(cmop deal, const char *name);

// The deal's own level: the first of #CDOCOLLAT_BULLET_REREMIC and #CDOCOLLAT_PLUG_ME (4),
// #CDOCOLLAT_PLUG_CHILD (3), #CDOCOLLAT_PLUG_GRAND_CHILD (2), #CDOCOLLAT_PLUG_NONE (1) that is
// defined; 0 when none is.
int32_t cm_deal_cdocollat_plug_value(cmop deal);

// The level the child `child_name` is parsed with: the parent's level one generation down
// (grandchild becomes child, child becomes me), raised by the plug variables named in the texts
// the parent merges into this child.
int32_t cm_p2c_cdocollat_plug_value(const std::vector<cmo_child_merge_text> &merge_texts,
                                    int32_t parent_level, const std::string &child_name);

// Writes the level into the child's merge text: the three plug variables withdrawn, then the one
// of the level defined (levels 2 to 4).
void cm_setup_parse_child_cdocollat_plug_value(cmop child, int32_t level);

// 1 when the parsed child cannot serve the deal because of its level: the child plugs its own
// collateral and the deal does not plug its children's; else 0.
int32_t cm_check_cdocollat_plug_badmatch(cmop deal, cmop child);
