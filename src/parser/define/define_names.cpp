// The readers the DEFINE kinds share (see parser/define/define_names.h).
#include "parser/define/define_names.h"

#include "deal/items/lookups.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "deal/record/deal_alloc.h"

std::string cm_pars_define_item_name(cmop deal) {
  cmo_itemname field;
  pars_skip_blanks(deal);
  cm_pars_Xtrname(deal, &field);
  // The field shares the long copy of the deal's scratch name, which the deal releases.
  return cm_longname(&field);
}

classp cm_pars_define_class(cmop deal, std::string &name) {
  name = cm_pars_define_item_name(deal);
  return get_class_classp_choice(deal, name.c_str());
}

exprp cm_pars_define_formula(cmop deal) {
  pars_skip_blanks(deal);
  return cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
}

std::string cm_pars_define_quoted(cmop deal) {
  pars_skip_blanks(deal);
  char *text = pars_string2(deal, '"');
  std::string out = text ? text : "";
  cmo_release(deal, text);
  return out;
}
