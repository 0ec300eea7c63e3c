#pragma once
// Transfers in which one side is a single bit. A bit is copied by
// test-and-skip sequences; when source and destination lie in different RAM
// banks the bit crosses the bank change in a STATUS flag (DC or C).
#include <string>

void StoreWToBit(const std::string& dest, int bit);
void StoreConstToBit(const std::string& constant, const std::string& dest, int bit);
void LoadBitToW(const std::string& source, int bit);
void MoveBitToByte(const std::string& source, int bit, const std::string& dest);
void MoveBitToWord(const std::string& source, int bit, const std::string& dest);
void MoveBitToLong(const std::string& source, int bit, const std::string& dest);
void MoveBitToBit(const std::string& source, int source_bit, const std::string& dest, int dest_bit);
void MoveByteToBit(const std::string& source, const std::string& dest, int bit);
void MoveWordToBit(const std::string& source, const std::string& dest, int bit);
void MoveLongToBit(const std::string& source, const std::string& dest, int bit);
// One pin's direction on the 12-bit core: the TRIS shadow bit, then the register.
void SetTrisBit(const std::string& constant, const std::string& port, int bit);
// 12-bit core: after a bit of a TRIS or OPTION shadow changed, load the register.
void ReloadShadow(const std::string& dest);
