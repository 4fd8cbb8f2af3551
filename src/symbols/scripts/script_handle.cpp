// The release of parsed scripts: a handle owns its function handles, its statement list, its
// variable records and values; expressions are shared and each owner drops its own reference.
#include "symbols/scripts/script_handle.h"

#include <cstdlib>

#include "symbols/scripts/payrule_script.h"
#include "symbols/scripts/prepay_tables.h"
#include "symbols/scripts/script_values.h"

void cm_set_script_var(cmop deal, scrhdlp h, int32_t v, exprp expr, double x) {
  cm_set_dataval(deal, h->vars[static_cast<size_t>(v)], expr, x);
}

double cm_get_script_var(cmop deal, scrhdlp h, int32_t v, exprp expr) {
  return cm_get_dataval(deal, h->vars[static_cast<size_t>(v)], expr);
}

scrhdlp cm_outermost_script(scrhdlp h) {
  while (h->outer) h = h->outer;
  return h;
}

void cm_free_script_nodes(cmop deal, scrhdlp h, scriptnodep *list) {
  scriptnodep node = *list;
  while (node) {
    scriptnodep next = node->next;
    cm_free_script_nodes(deal, h, &node->child);
    cm_free_script_nodes(deal, h, &node->child2);
    free_expr_slot(node->index_expr);
    free_expr_slot(node->expr);
    cm_free_script_nodes(deal, h, &node->for_init);
    cm_free_script_nodes(deal, h, &node->for_step);
    delete[] node->series;
    cm_free_script_tbls(node);
    // Only PAYRULE statements carry a payload; one inside a function is released as well, though
    // a function handle has no script type of its own.
    if (node->payload) {
      cm_free_script_payrulenode(deal, h, node);
      delete node->payload;
    }
    delete node;
    node = next;
  }
  *list = nullptr;
}

scrhdl::~scrhdl() {
  while (first_fcn) {
    scrhdlp next = first_fcn->next_fcn;
    delete first_fcn;
    first_fcn = next;
  }
  cm_free_script_nodes(deal, this, &top_node);
  cm_clean_dataval(deal, &retval);
  delete[] indexdeps;
  for (scrvar *v : varrecs) {
    cm_clean_dataval(deal, &v->value);
    free_expr_unlink(v->init_expr);
    delete v;
  }
  for (cm_dataval &a : args) cm_clean_dataval(deal, &a);
  std::free(full_name);
}

void cm_free_script_handle(cmop, scrhdlp *h) {
  delete *h;
  *h = nullptr;
}
