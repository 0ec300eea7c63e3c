#pragma once
// The element loops of the STR item: a whole byte array received or sent one
// byte at a time through a run-time routine. The callers read and check the
// item and request the routine; these write the loop.
#include <string>

// Receives `count` bytes into the array: per element the routine is called
// (with the carry set), followed by the optional jumps to the time-out label
// (carry clear) and to the parity label (PP4 bit 0 set), and the byte in
// `source` is stored. The selectors "Businl" and "HBusinl" read the last
// element through "Busin2" / "HBusin2" and the others through "Busin" /
// "HBusin"; "Businb" and "HBusinb" acknowledge every element.
void EmitStrInputLoop(const std::string& array, const std::string& routine, const std::string& source,
                      int has_timeout, const std::string& timeout_label, int has_parity,
                      const std::string& parity_label, int count);

// Sends `count` bytes of the array: per element the element is put into the
// destination (kind 0 a byte register, 1 a word, 12 W itself) and the
// routine called.
void EmitStrOutputLoop(const std::string& array, const std::string& routine, const std::string& destination,
                       int destination_kind, int count);

// The end of an element loop: the index + 1, and back to the loop's head
// until it equals the count.
void CloseElementLoop(const std::string& index, int count, const std::string& head);
