#pragma once
// CERASE, CWRITE and EWRITE: run-time writes of program memory and of the
// data EEPROM through the library routines C@erase, C@erase2, c@write,
// EE_WR and EE_WR@w. The generators are declared in
// compiler/core/statement_handlers.h.
