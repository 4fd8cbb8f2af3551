// The keyword lists of the collateral items that rules and functions name: the principal items
// (`coll_p_list`) and the interest items (`coll_i_list`), each index being the item's code.
// The parser matches the words against them and the collateral queries answer by the code.
#pragma once

extern const char *const coll_p_list[];
extern const char *const coll_i_list[];
