// The script lister.
#include "symbols/scripts/script_lister.h"

#include <cstring>
#include <string>

#include "deal/items/symvar_table.h"
#include "deal/items/lookups.h"
#include "payment/rules/debugger_seams.h"
#include "symbols/scripts/payrule_script.h"
#include "symbols/scripts/script_prepay.h"
#include "symbols/scripts/script_values.h"

namespace {

// Rebuilds script text from the node tree by recursion: a list walker hands each node to a
// per-kind printer, which prints the node's line and calls the walker again for its bodies. The
// handle's dbg_mode decides the shape of the walk: when it is set, one node is printed without its
// body or its successors. Declarations are not nodes, so they are taken from the handle when its
// top block is reached, and nested functions recurse from there with their own handle. Lines end
// in one print routine, which picks the file or the debugger.
constexpr int kStep = 4;

bool one_statement_mode(const scrhdl *h) { return h->dbg_mode != 0; }

std::string text_of(exprp e) { return e ? std::string(e) : std::string(); }

// "word %s" when the text starts with "(", else "word ( %s )".
std::string parenthesised(const char *word, exprp e) {
  const std::string text = text_of(e);
  if (!text.empty() && text[0] == '(') return std::string(word) + " " + text;
  return std::string(word) + " ( " + text + " )";
}

// Twelve significant digits without trailing zeros: 0.5 gives "0.5" and 1e15 gives "1e+15".
std::string number_text(double x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.12g", x);
  return buf;
}

// The name an assignment node stores into: a deal symbol or a script variable.
std::string assigned_name(cmop deal, const scrhdl *h, const scriptnode *node) {
  if (node->kind == CM_SNODE_SYMVAR_ASSIGN) {
    const char *name = cm_show_varname(deal, node->number);
    return name ? name : "";
  }
  // A script variable's number counts from the end of two earlier groups in symnames. With 100
  // deal symbols, a script_nsymlist of 5 and number 2, the name is entry 107. An index past the
  // table gives an empty name.
  const size_t at = static_cast<size_t>(h->deal_nsyms + h->script_nsymlist + node->number);
  return at < h->symnames.size() ? h->symnames[at] : "";
}

// " name = value" of a FOR's initial or step assignment, or nothing.
std::string for_part(cmop deal, const scrhdl *h, const scriptnode *node) {
  if (!node) return "";
  return " " + assigned_name(deal, h, node) + " = " + text_of(node->expr);
}

// Both semicolons are printed even when parts are absent, so an empty header reads "for ( ; ; )"
// and a full one "for ( i = 1 ; i < 10 ; i = i + 1 )".
void list_for(cmop deal, scrhdlp h, FILE *file, scriptnodep node, int indent) {
  std::string text = "for (" + for_part(deal, h, node->for_init) + " ;";
  if (node->expr) text += " " + text_of(node->expr);
  text += " ;" + for_part(deal, h, node->for_step) + " )";
  cm_script_list_print(deal, h, file, node, text.c_str(), indent);
}

// CASE labels without statements merge into the next CASE's line; returns the last CASE listed.
scriptnodep list_case(cmop deal, scrhdlp h, FILE *file, scriptnodep node, int indent) {
  std::string text = node->expr ? "case " + text_of(node->expr) + " :" : "else";
  scriptnodep current = node;
  // With labels 1 and 2 empty and 3 holding statements, the line becomes "case 1 : 2 : 3 :". The
  // walk stops at the first CASE with a child, or at the last one of the run.
  while (!current->child && current->next && current->next->kind == CM_SNODE_CASE) {
    current = current->next;
    text += current->expr ? " " + text_of(current->expr) + " :" : " else";
  }
  cm_script_list_print(deal, h, file, node, text.c_str(), indent);
  if (!one_statement_mode(h)) cm_script_list_node(deal, h, file, current->child, indent + kStep);
  // The walker goes on from this node's next, so returning the last merged CASE keeps the merged
  // labels from being listed a second time.
  return current;
}

// One statement; its body in list mode. Returns the node listing goes on after.
scriptnodep list_one(cmop deal, scrhdlp h, FILE *file, scriptnodep node, int indent) {
  const bool body = !one_statement_mode(h);
  auto print = [&](const std::string &text, int at) {
    cm_script_list_print(deal, h, file, node, text.c_str(), at);
  };
  switch (node->kind) {
  case CM_SNODE_EMPTY: print(";", indent); break;
  case CM_SNODE_BLOCK:
    print("{", indent);
    if (!body) break;
    // Only the handle's top block prints declarations; without this test each nested block would
    // repeat them.
    if (node == h->top_node) cm_script_list_varfcn(deal, h, file, indent);
    // No closing brace is printed here: it comes from the BLOCK_END node, when the walk meets one.
    cm_script_list_node(deal, h, file, node->child, indent);
    break;
  case CM_SNODE_BLOCK_END: print("}", indent); break;
  case CM_SNODE_IF:
    print(parenthesised("if", node->expr), indent);
    if (!body) break;
    cm_script_list_node(deal, h, file, node->child, indent + kStep);
    if (node->child2) {
      print("else", indent);
      cm_script_list_node(deal, h, file, node->child2, indent + kStep);
    }
    break;
  case CM_SNODE_SWITCH:
    print(parenthesised("switch", node->expr), indent);
    if (!body) break;
    print("{", indent + kStep);
    // The CASE list's last statements end with the switch's closing brace.
    cm_script_list_node(deal, h, file, node->child, indent);
    break;
  case CM_SNODE_CASE: return list_case(deal, h, file, node, indent);
  case CM_SNODE_RETURN:
    // A RETURN without an expression is written out as "return NULL ;".
    print("return " + (node->expr ? text_of(node->expr) : std::string("NULL")) + " ;", indent);
    break;
  case CM_SNODE_FOR:
    list_for(deal, h, file, node, indent);
    if (body) cm_script_list_node(deal, h, file, node->child, indent + kStep);
    break;
  case CM_SNODE_WHILE:
    print(parenthesised("while", node->expr), indent);
    if (body) cm_script_list_node(deal, h, file, node->child, indent + kStep);
    break;
  case CM_SNODE_SYMVAR_ASSIGN:
  case CM_SNODE_VAR_ASSIGN: {
    const std::string name = assigned_name(deal, h, node);
    cm_script_list_assignment_statement(deal, h, file, node, indent, name.c_str());
    break;
  }
  case CM_SNODE_CALL: print(text_of(node->expr) + " ;", indent); break;
  case CM_SNODE_PRINT: print("print " + text_of(node->expr) + " ;", indent); break;
  case CM_SNODE_KIND:
    // Kind statements are known only to the script's kind, so without a hook they print nothing.
    if (h->list_hook) h->list_hook(deal, h, node, file, indent);
    break;
  case CM_SNODE_BREAK: print("break ;", indent); break;
  default: break;
  }
  return node;
}

} // namespace

void cm_script_list(cmop deal, scrhdlp h, const char *filename) {
  FILE *file = orvexsys_chkfopen(filename, "wb", "output", &deal->ctx, nullptr);
  // The destructor closes the file on every way out of the function, including an exception thrown
  // while listing.
  struct closer {
    FILE *f;
    ~closer() { chkfclose(&f); }
  } close{file};
  cm_script_list_function(deal, h, file, 0);
}

void cm_script_list_function(cmop deal, scrhdlp h, FILE *file, int indent) {
  // A handle without an outer one is the script itself, which has no header line to print.
  if (!h->outer) {
    cm_script_list_node(deal, h, file, h->top_node, indent);
    return;
  }
  std::string text =
      std::string("function ") + cm_dataval_type_name(h->ret_type) + " " + h->name + " (";
  // Argument names follow the inherited ones in symnames: with 40 inherited names, the second
  // argument's name is entry 41.
  const size_t first = static_cast<size_t>(h->n_inherited_syms);
  for (size_t i = 0; i < h->args.size(); ++i) {
    const std::string name = first + i < h->symnames.size() ? h->symnames[first + i] : "";
    text += std::string(i == 0 ? "" : ",") + " " + cm_dataval_type_name(h->args[i].type) + " " +
            name;
  }
  text += " )";
  cm_script_list_print(deal, h, file, h->top_node, text.c_str(), indent);
  cm_script_list_node(deal, h, file, h->top_node, indent + kStep);
}

int cm_script_list_node(cmop deal, scrhdlp h, FILE *file, scriptnodep node, int indent) {
  if (one_statement_mode(h)) {
    if (!node) return 0;
    list_one(deal, h, file, node, indent);
    // This range test relies on the numeric order of the node kinds, so a kind added between IF
    // and BREAK would also return 1.
    return node->kind >= CM_SNODE_IF && node->kind <= CM_SNODE_BREAK ? 1 : 0;
  }
  // The node comes back from list_one because a CASE may have used up several; stepping from the
  // old node would repeat them.
  for (scriptnodep n = node; n; n = n->next) n = list_one(deal, h, file, n, indent);
  return 0;
}

void cm_script_list_varfcn(cmop deal, scrhdlp h, FILE *file, int indent) {
  if (one_statement_mode(h)) return;
  // A handle's own variables are the last of its names, in declaration order.
  const size_t first = h->symnames.size() - h->varrecs.size();
  for (size_t i = 0; i < h->varrecs.size(); ++i) {
    const scrvar *v = h->varrecs[i];
    std::string text = std::string("var ") + (v->is_static ? "static " : "") +
                       cm_dataval_type_name(v->value.type) + " " + h->symnames[first + i];
    text += v->init_expr ? " = " + text_of(v->init_expr) + " ;" : std::string(" ;");
    cm_script_list_print(deal, h, file, nullptr, text.c_str(), indent);
  }
  for (scrhdlp f = h->first_fcn; f; f = f->next_fcn) cm_script_list_function(deal, f, file, indent);
}

void cm_script_list_assignment_statement(cmop deal, scrhdlp h, FILE *file, scriptnodep node,
                                         int indent, const char *name) {
  if (!node->series) {
    std::string text = name;
    if (node->index_expr) text += "[" + text_of(node->index_expr) + "]";
    text += " = " + text_of(node->expr) + " ;";
    cm_script_list_print(deal, h, file, node, text.c_str(), indent);
    return;
  }
  std::string head = std::string(name) + " = SERIES";
  if (node->series_start >= 1) head += " START " + std::to_string(node->series_start);
  if (node->series_start == CM_SERIES_AGE) head += " AGE";
  cm_script_list_print(deal, h, file, node, head.c_str(), indent);
  // Series values are 1-based: nseries of 3 prints entries 1, 2 and 3, each on its own line,
  // before the closing XEND.
  for (int32_t i = 1; i <= node->nseries; ++i)
    cm_script_list_print(deal, h, file, node, number_text(node->series[i]).c_str(),
                         indent + kStep);
  cm_script_list_print(deal, h, file, node, "XEND ;", indent + kStep);
}

void cm_script_list_print(cmop deal, scrhdlp h, FILE *file, scriptnodep node, const char *text,
                          int indent) {
  // A file takes precedence over the debugger, whatever dbg_mode says.
  if (file) {
    // The empty string padded to a width of indent supplies the leading spaces.
    std::fprintf(file, "%*s%s\n", indent, "", text);
    return;
  }
  if (!one_statement_mode(h)) return;
  char mark[32];
  std::snprintf(mark, sizeof mark, "\n(Line %4.4d)    ", node ? node->line : 0);
  std::string line = std::string(mark) + text;
  cmo_dbg_io(deal, 0, line.data());
}

int cm_list_script_PREPAY(cmop deal, scrhdlp h, scriptnodep node, FILE *file, int indent) {
  // Works on a copy so that index_expr can be cleared, which stops the assignment printer from
  // adding a "[...]" subscript, while the tree stays unchanged.
  scriptnode plain = *node;
  plain.index_expr = nullptr;
  const char *name = node->number >= 0 && node->number < CM_PREPAY_KEYWORDS
                         ? script_PREPAY_keyword_list[node->number]
                         : "";
  cm_script_list_assignment_statement(deal, h, file, &plain, indent, name);
  return 0;
}

namespace {

// "accrete KIND (target) into ... amount ... ;"
std::string accrete_text(const payrule_script_info *info) {
  // Only the first target group is named; with no groups the parentheses stay empty.
  const payrule_target *first = info->target_groups.empty() ? nullptr : info->target_groups[0];
  std::string text = std::string("accrete ") + payrule_target_type_list[info->target_kind] + " (" +
                     (first ? first->name : std::string()) + ")";
  if (info->source_kind == CM_PAYRULE_SOURCE_COLLECTION)
    text += std::string(" into ") + payrule_cash_source_list[CM_PAYRULE_SOURCE_COLLECTION];
  if (info->source_kind == CM_PAYRULE_SOURCE_CLASS && info->source_class)
    text += std::string(" into ") + payrule_cash_source_list[CM_PAYRULE_SOURCE_CLASS] + " " +
            cm_longname(&info->source_class->class_name);
  if (info->amount) text += " amount " + text_of(info->amount);
  return text + " ;";
}

} // namespace

int cm_list_script_PAYRULE(cmop deal, scrhdlp h, scriptnodep node, FILE *file, int indent) {
  // The keyword is looked up ahead of the switch, so number must already be a valid PAYRULE code,
  // even for statements that print nothing.
  const char *keyword = script_PAYRULE_keyword_list[node->number];
  std::string text;
  switch (node->number) {
  case CM_PAYRULE_CLASSIC: text = std::string(keyword) + " {....}"; break;
  case CM_PAYRULE_ACCRETE: text = accrete_text(node->payload); break;
  case CM_PAYRULE_DISTRIB:
  case CM_PAYRULE_REFRESH: text = std::string(keyword) + " ;"; break;
  default: return 0; // how an xxPAY statement is listed is not settled: it prints nothing
  }
  cm_script_list_print(deal, h, file, node, text.c_str(), indent);
  return 0;
}
