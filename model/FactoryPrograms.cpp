/*
 * Holds the sixteen factory programs as a name table and a table of normalised values, one row per
 * program in parameter-index order, and turns a row into a program record. FillFactoryProgram
 * writes every value through StoreValue, cuts the name and stamps the version and reserved fields;
 * StartingValue reads only the first row.
 */
#include "FactoryPrograms.h"

#include <cstring>

#include "model/CutText.h"

// Names longer than kProgramNameLength lose their tail when copied into a record.
const char* const FactoryProgramNames[kNumPrograms] = {
    "Noise Gate",         "De-breather",     "Gated Reverb", "Voice-over",   "Trance Gate", "MIDI Gate I",
    "MIDI Gate II",       "Downward Expansion", "Tight Drum Gate", "Eccentric", "Amplifier Breakdown",
    "Default",            "Default",         "Default",      "Default",      "Default",
};

// Parameter order: Effect, Thrshold, Attack, Hold, Decay, Ducking, Range, Knee, Ratio, StLink,
// SideChn, Listen, LoCut, HiCut, MIDI Ch, Low Key, High Key, Res 1, Res 2.
#define ZUL5_DEFAULT_PROGRAM {1, 1, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1, 0, 0, 0, 1, 0, 0.47f, 0.49f, 0, 0}
// Each row holds kNumParams values in the order listed above; the last five rows are identical
// copies of the macro.
const float FactoryPrograms[kNumPrograms][kNumParams] = {
    {1, 0.38f, 0.46f, 0.42f, 0.3f, 0, 0.5f, 0.4f, 0.33f, 1, 0, 0, 0.44f, 1, 0, 0.47f, 0.49f, 0, 0},
    {1, 0.51f, 0.46f, 0.42f, 0.3f, 0, 0.85f, 0.4f, 0.56f, 1, 0, 0, 0.44f, 1, 0, 0.47f, 0.49f, 0, 0},
    {1, 0.75f, 0, 0.49f, 0, 0, 0, 0, 1, 1, 0.5f, 0, 0.26f, 1, 0, 0.47f, 0.49f, 0, 0},
    {1, 0.69f, 0.46f, 0.79f, 0.67f, 1, 0.75f, 0, 1, 1, 0.5f, 0, 0.38f, 0.7f, 0, 0.47f, 0.49f, 0, 0},
    {1, 0.54f, 0, 0.28f, 0.43f, 0, 0, 0, 1, 1, 0.5f, 0, 0.74f, 0.59f, 0, 0.47f, 0.49f, 0, 0},
    {1, 1, 0.46f, 0, 0.1f, 0, 0, 0, 0.11f, 0, 1, 0, 0, 1, 0, 0.47f, 0.49f, 0, 0},
    {1, 0, 0.46f, 0, 0.1f, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0.47f, 0.49f, 0, 0},
    {1, 1, 0, 0.42f, 0.26f, 0, 0, 1, 0.06f, 1, 0, 0, 0.17f, 1, 0, 0.47f, 0.49f, 0, 0},
    {1, 0.33f, 0, 0.22f, 0.34f, 0, 0, 0.4f, 1, 1, 0, 0, 0.74f, 0.59f, 0, 0.47f, 0.49f, 0, 0},
    {1, 0.89f, 0.6f, 0, 0, 1, 0.85f, 0.41f, 0.34f, 0, 0, 0, 0.51f, 1, 0, 0.47f, 0.49f, 0, 0},
    {1, 0.96f, 0.74f, 0, 0.77f, 1, 0.25f, 0, 0.34f, 0, 0, 0, 0, 1, 0, 0.47f, 0.49f, 0, 0},
    ZUL5_DEFAULT_PROGRAM,
    ZUL5_DEFAULT_PROGRAM,
    ZUL5_DEFAULT_PROGRAM,
    ZUL5_DEFAULT_PROGRAM,
    ZUL5_DEFAULT_PROGRAM,
};
#undef ZUL5_DEFAULT_PROGRAM

void FillFactoryProgram(TProgramRecord& record, int i) {
  // Index i must lie in 0..kNumPrograms-1; nothing here checks it.
  for (int p = 0; p < kNumParams; ++p) StoreValue(record, p, FactoryPrograms[i][p]);
  CopyCutText(record.Name, FactoryProgramNames[i], kProgramNameLength);
  record.Version = kProgramVersion;
  record.Reserved108 = 0;
  // Reserved fields are zeroed so a filled record carries no leftover bytes in them.
  std::memset(record.Reserved109, 0, sizeof record.Reserved109);
  std::memset(record.Reserved160, 0, sizeof record.Reserved160);
}

// Example: StartingValue(kParamThreshold) is 0.38 from the "Noise Gate" row, not the 1.0 default
// that Parameters.h gives Threshold.
float StartingValue(int Index) { return FactoryPrograms[0][Index]; }
