// The type by which the datapipe holds a parsed format expression: the expression language's
// handle, a pointer to the expression's kept text.
#pragma once

using dp_expr_t = char *;
