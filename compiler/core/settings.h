#pragma once
// The per-pass reset of settings, request flags, counters and marks.
void ResetPassState();
