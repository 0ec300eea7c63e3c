#pragma once
// The statement dispatcher: one statement word to its generator.
void DispatchStatement();
// Writes the software-interrupt poll call while the poll is on.
void EmitPollIfOn();
