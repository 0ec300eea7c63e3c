#pragma once
// RAM allocation, the symbol equates of the assembler source, and the
// compiler's bytes at fixed places (save bytes, work registers, the 12-bit
// TRIS and OPTION shadows).
void AllocateVariables();
void WriteVariableDefinitions();
void ReserveWorkRegisters();  // pass 2
void ReserveSaveVariables();  // pass 3
