#pragma once
// DEVICE, CONFIG, SET_OSCCAL, ORG, CONTEXT, INCLUDE and the interrupt heads
// (ON_INTERRUPT, ON_LOW_INTERRUPT, ON INTERRUPT / ON_SOFT_INTERRUPT). The
// handlers are declared in statement_handlers.h; this header names the
// labels of the software-interrupt poll routine they write.
inline constexpr const char* kPollRoutineLabel = "INT@LBL1";
inline constexpr const char* kPollSkipLabel = "INT@LBL2";
