#include "assembler/processor_table.h"

#include <iterator>
#include <optional>
#include <string_view>

#include "assembler/encoders.h"
#include "assembler/messages.h"
#include "assembler/object_file.h"
#include "assembler/run_state.h"
#include "assembler/symbol_table.h"
#include "assembler/toolbox.h"
#include "devices/device_models.h"

namespace assembler {

namespace {

ProcessorRow RowOf(const devices::DeviceModel& m) {
  ProcessorRow r;
  r.Name = UpperCase(m.name);
  r.CodeWord = static_cast<uint16_t>(m.asm_code_word);
  r.CoreKind = m.asm_core_kind;
  r.MaxRom = m.asm_max_rom;
  r.RegisterLimit = m.asm_register_limit;
  r.BankCount = m.asm_bank_count;
  r.EepromLastOffset = m.asm_eeprom_last_offset;
  r.AccessBoundary = m.asm_access_boundary;
  return r;
}

// Members of the family outside the kit's device models: the two older
// 16-bit instruction sets and the serial EEPROM parts. They are never
// targets of the compiler and are not offered in the processor box.
const ProcessorRow kOtherRows[] = {
    {"1QT17", false, 0x7170, 3, 0x1FFF, 0xFF, 4, 0, 0},
    {"1QT18", false, 0x7180, 4, 0x3FFF, 0xFF, 8, 0, 0},
    {"1QS24", false, 0x6024, 5, 0x7FF, 0, 1, 0, 0},
    {"1QS26", false, 0x6026, 6, 0x7FF, 0, 1, 0, 0},
};

std::vector<ProcessorRow> BuildRows() {
  std::vector<ProcessorRow> rows;
  for (const devices::DeviceModel& m : devices::AllDeviceModels()) rows.push_back(RowOf(m));
  rows.insert(rows.end(), std::begin(kOtherRows), std::end(kOtherRows));
  return rows;
}

// The row of the upper-case name; a run builds the model it selects and no
// other.
std::optional<ProcessorRow> FindProcessorRow(const std::string& name) {
  for (std::string_view model : devices::DeviceModelNames())
    if (model == name) return RowOf(*devices::FindDeviceModel(model));
  for (const ProcessorRow& r : kOtherRows)
    if (r.Name == name) return r;
  return std::nullopt;
}

}  // namespace

const std::vector<ProcessorRow>& ProcessorTable() {
  static const std::vector<ProcessorRow> rows = BuildRows();
  return rows;
}

int SelectProcessor(const std::string& given) {
  if (CoreKind != 0) ReportAsmWarning(23);
  std::string name = UpperCase(Trim(given));
  if (name.size() > 3 && name.compare(0, 3, "JEX") == 0) name = name.substr(3);
  ProcessorModelName = Cut(name, 8);
  const std::optional<ProcessorRow> row = FindProcessorRow(name);
  if (!row) return 0;
  if (CoreKind != 0 && CoreKind != row->CoreKind) return -1;
  DefineSymbol("__" + name, kVariable, 1);
  CoreKind = row->CoreKind;
  MaxRom = ModelMaxRom = row->MaxRom;
  RegisterLimit = row->RegisterLimit;
  BankCount = row->BankCount;
  EepromLastOffset = row->EepromLastOffset;
  AccessBoundary = row->AccessBoundary;
  EepromBase = CoreKind == 7 ? 0xF00000 : 0x2100;
  AddressUnit = AddressUnitFor(CoreKind);
  if (CoreKind == 7) AccessSfrStart = AccessSfrStartFor(AccessBoundary);
  TheObjectFile().SetProcessor(row->CodeWord, CoreKind, name.back() == 'X');
  return 1;
}

}  // namespace assembler
