#pragma once
// The condition compiler of IF, WHILE and UNTIL: OR, XOR and NOR bind
// loosest, then AND and NAND, then an optional NOT, then one relation. A
// lone relation becomes one compare-and-branch; a chain (or NOT) computes
// each relation's value in W, keeps partial results in SPP9/SPP10 and ends
// with one jump on the zero flag.
#include <array>
#include <cstdint>
#include <string>

#include "compiler/core/constants.h"

struct ConditionStateRecord {
  std::array<std::string, 4> Operand;  // slots 1 and 2 (0 and 3 unused)
  std::array<std::string, 4> Kind;     // "BT", "WD", "BI", "NM"
  // The width a negative constant beside the operand takes: its kind, or
  // "BT" for a function that gives a byte compared from a word temporary.
  std::array<std::string, 4> Width;
  std::array<ConstantValues, 4> Constant;  // the value of an "NM" slot under both rules
  int OperandIndex = 1;
  std::string RelationLetters;
  std::string Selector;
  int OperandCount = 0;
  int RelationCount = 0;
  uint8_t NotFlag = 0;
  uint8_t BranchWhenTrue = 0;
  int SavedTempCounter = 0;
  int SavedScanPosition = 0;
  bool BareOperand = false;
  // An AND, NAND, OR, XOR or NOR has joined two factors: a NOT then applies
  // to its own factor, and the final test is not inverted.
  bool Chained = false;
};
extern ConditionStateRecord ConditionState;

// Operand index back to 1 and both slots to " ".
void ResetConditionOperands();

// Calling protocol: PrepareCondition (step 1, `until` for UNTIL), then
// StartConditionScan (step 2) just after the statement's keyword; the
// statement makes its labels, reads the first token with ConditionNext and
// calls CompileConditionTo (steps 5 to 8).
void PrepareCondition(bool until);
void StartConditionScan();
void CompileConditionTo(const std::string& label);

// The relation selector: calls the generator named by the selector text
// ("CP" + relation letters + two kind codes) in the mode (1 value in W,
// 2 branch when false, 3 branch when true).
void SelectRelationGenerator(int mode, const std::string& selector, const std::string& operand1, int bit1,
                             const std::string& operand2, int bit2, const std::string& label);

// The unconditional jump and the zero-flag jumps of conditions.
void EmitConditionGoto(const std::string& label);
void JumpIfZeroFlag(const std::string& label);
void JumpIfNotZeroFlag(const std::string& label);
