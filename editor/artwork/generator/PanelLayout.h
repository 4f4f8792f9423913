// Where the panel's controls sit, in pixels of the 514 x 414 panel (the MIDI strip's controls in
// pixels of the 484 x 25 strip). The background's labels, windows and wells are placed from
// these, and the debug mock puts the control pictures here.
#pragma once

#include <array>

struct TBox {
  int Left, Top, Width, Height;
  double CenterX() const { return Left + Width / 2.0; }
  double CenterY() const { return Top + Height / 2.0; }
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
};

namespace layout {

constexpr int kPanelWidth = 514;
constexpr int kPanelHeight = 414;
constexpr int kStripWidth = 484;
constexpr int kStripHeight = 25;
constexpr int kStripTop = 62;

struct TKnobPlace {
  const char* Label;
  TBox Box;
  bool Big;
  TBox ValueField;
};

constexpr std::array<TKnobPlace, 9> kKnobs = {{
    {"Threshold", {29, 136, 84, 84}, true, {53, 229, 39, 12}},
    {"Attack", {190, 136, 84, 84}, true, {214, 229, 39, 12}},
    {"Hold", {297, 136, 84, 84}, true, {321, 229, 39, 12}},
    {"Decay", {401, 136, 84, 84}, true, {425, 229, 39, 12}},
    {"Lo Cut", {152, 298, 68, 68}, false, {167, 377, 39, 12}},
    {"Hi Cut", {216, 298, 68, 68}, false, {231, 377, 39, 12}},
    {"Ratio", {297, 298, 68, 68}, false, {312, 377, 39, 12}},
    {"Knee", {363, 298, 68, 68}, false, {378, 377, 39, 12}},
    {"Range", {429, 298, 68, 68}, false, {444, 377, 39, 12}},
}};
constexpr TBox kSideChainSelector = {25, 298, 68, 68};

struct TSwitchPlace {
  const char* Label;
  TBox Box;
  bool Big;
};
constexpr std::array<TSwitchPlace, 4> kSwitches = {{
    {"Effect", {186, 97, 58, 40}, true},
    {"Ducking", {275, 97, 58, 40}, true},
    {"Stereo Link", {373, 97, 58, 40}, true},
    {"Listen", {185, 259, 39, 39}, false},
}};
// The part of a switch picture that shows the cap (the rectangle that takes presses).
constexpr TBox kBigSwitchCap = {9, 12, 40, 16};
constexpr TBox kSmallSwitchCap = {9, 12, 20, 15};

struct TCommandPlace {
  int Picture;
  const char* Caption;
  TBox Box;
};
constexpr std::array<TCommandPlace, 7> kCommandButtons = {{
    {6, "A / B", {3, 65, 52, 18}},
    {7, "Copy", {59, 65, 52, 18}},
    {8, "Reset", {115, 65, 52, 18}},
    {9, "Load", {203, 65, 52, 18}},
    {10, "Save", {259, 65, 52, 18}},
    {11, "Manual", {347, 65, 52, 18}},
    {12, "About", {403, 65, 52, 18}},
}};
constexpr TBox kMidiSetupButton = {491, 65, 19, 18};
// On the MIDI strip.
constexpr std::array<TCommandPlace, 3> kStripButtons = {{
    {13, "Learn", {240, 3, 52, 18}},
    {14, "Unlearn", {296, 3, 52, 18}},
    {15, "Reset", {352, 3, 52, 18}},
}};
constexpr TBox kMidiChannelSelector = {64, 4, 52, 18};

constexpr TBox kKeyLeftSelector = {104, 314, 45, 19};
constexpr TBox kKeyRightSelector = {104, 339, 45, 19};
constexpr TBox kGainMeterLeft = {139, 153, 10, 70};
constexpr TBox kGainMeterRight = {151, 153, 10, 70};

// Sections of the background.
constexpr TBox kHeader = {0, 0, kPanelWidth, kStripTop};
constexpr TBox kCommandRow = {0, kStripTop, kPanelWidth, kStripHeight};
constexpr TBox kGateSection = {6, 91, 502, 158};
constexpr TBox kSideChainSection = {6, 253, 284, 147};
constexpr TBox kCurveSection = {293, 253, 215, 147};

}  // namespace layout
