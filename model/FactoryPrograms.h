// The sixteen factory programs: eleven presets and five copies of "Default".
#pragma once

#include "ProgramRecord.h"

extern const char* const FactoryProgramNames[kNumPrograms];
extern const float FactoryPrograms[kNumPrograms][kNumParams];

// Fills a record with factory program i: values, name (cut to 24 characters), version 1.02 and
// zeroed reserved bytes. The padding bytes are left as they are.
void FillFactoryProgram(TProgramRecord& record, int i);

// The value parameter Index has in a new instance: the first factory program's. A knob's reset
// goes here, as an LV2 port's default does. (The parameter table's own defaults stay what damaged
// stored values fall back to.)
float StartingValue(int Index);
