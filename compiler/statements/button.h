#pragma once
// BUTTON pin, down, delay, rate, workspace, action, label: the debounced
// push-button test through the library routine but@n. The generators
// (CompileButton for the 14- and 16-bit cores, CompileButton12) are declared
// in compiler/core/statement_handlers.h.
