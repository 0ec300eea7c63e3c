#pragma once
// Laying the program's variables out in RAM in another order than they were
// declared in: for a program whose variables fit the RAM, but not in the
// order of their declarations (single bytes declared before the arrays
// leave the arrays no room in one piece).
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// One variable to place.
struct PackedVariable {
  enum class Kind {
    Array,  // its elements one after the other, going on over a gap between
            // banks where the array routines count them (past the
            // interrupt's W byte)
    Bytes,  // a WORD's or LONG's bytes, side by side
    Byte,   // a single byte
  };
  Kind kind = Kind::Byte;
  int size = 1;  // bytes
};

// Each variable's byte addresses, in the order of its bytes, in the RAM
// bytes `taken` leaves; nullopt where no such layout is found. The arrays go
// where they fit, the largest first (each inside one bank, where the banks
// hold them so), the WORDs and LONGs into what the arrays leave (parted by
// a gap between banks only where nothing else holds them), and the single
// bytes into the rest, the lowest first.
std::optional<std::vector<std::vector<uint32_t>>> PackVariables(const std::vector<PackedVariable>& variables,
                                                                const std::set<uint32_t>& taken);
