// Where the generator draws: the panel table's rows seen as the knobs, switches, command
// buttons, selectors and meters the background places its prints, windows and wells for (the
// MIDI strip's in strip pixels), and the background's own sections.
#pragma once

#include <array>
#include <cstddef>

#include "editor/PanelTable.h"

using TBox = panel::TBox;

namespace layout {

constexpr int kPanelWidth = panel::kWidth;
constexpr int kPanelHeight = panel::kHeight;
constexpr int kStripWidth = panel::kStripWidth;
constexpr int kStripHeight = panel::kStripHeight;
constexpr int kStripTop = panel::kStripTop;

// The panel table's rows as the generator draws them.
struct TKnobPlace {
  const char* Label;
  TBox Box;
  bool Big;
  TBox ValueField;
};

struct TSwitchPlace {
  const char* Label;
  TBox Box;
  bool Big;
};

struct TCommandPlace {
  int Picture;
  const char* Caption;
  TBox Box;
};

template <typename TKeep>
constexpr std::size_t CountRows(TKeep Keep) {
  std::size_t count = 0;
  for (const panel::TControlRow& row : panel::kRows)
    if (Keep(row)) ++count;
  return count;
}

template <typename TPlaceOf, std::size_t N, typename TKeep, typename TMake>
constexpr std::array<TPlaceOf, N> Places(TKeep Keep, TMake Make) {
  std::array<TPlaceOf, N> places{};
  std::size_t i = 0;
  for (const panel::TControlRow& row : panel::kRows)
    if (Keep(row)) places[i++] = Make(row);
  return places;
}

// Knobs with a printed label and a value window.
constexpr auto kIsLabelledKnob = [](const panel::TControlRow& r) {
  return r.Kind == panel::TKind::Knob && !r.ValueField.Empty();
};
constexpr auto kIsSwitch = [](const panel::TControlRow& r) { return r.Kind == panel::TKind::Switch; };
constexpr auto kIsCaptionedCommand = [](panel::TPlace Place) {
  return [Place](const panel::TControlRow& r) { return r.Kind == panel::TKind::Command && r.Place == Place && *r.Caption; };
};

constexpr auto kKnobs = Places<TKnobPlace, CountRows(kIsLabelledKnob)>(kIsLabelledKnob, [](const panel::TControlRow& r) {
  return TKnobPlace{r.Caption, r.Bounds, r.Picture == panel::kPictureBigKnob, r.ValueField};
});
constexpr auto kSwitches = Places<TSwitchPlace, CountRows(kIsSwitch)>(kIsSwitch, [](const panel::TControlRow& r) {
  return TSwitchPlace{r.Caption, r.Bounds, r.Picture == panel::kPictureBigButton};
});
constexpr auto kCommandButtons =
    Places<TCommandPlace, CountRows(kIsCaptionedCommand(panel::TPlace::Panel))>(
        kIsCaptionedCommand(panel::TPlace::Panel),
        [](const panel::TControlRow& r) { return TCommandPlace{r.Picture, r.Caption, r.Bounds}; });
// On the MIDI strip, in strip pixels.
constexpr auto kStripButtons =
    Places<TCommandPlace, CountRows(kIsCaptionedCommand(panel::TPlace::MidiStrip))>(
        kIsCaptionedCommand(panel::TPlace::MidiStrip),
        [](const panel::TControlRow& r) { return TCommandPlace{r.Picture, r.Caption, r.Bounds}; });

constexpr TBox kSideChainSelector = panel::Row(panel::TRow::SideChainSourceKnob).Bounds;
// The part of a switch picture that shows the cap (the rectangle that takes presses).
constexpr TBox kBigSwitchCap = panel::Row(panel::TRow::MainOnButton).Button.Active;
constexpr TBox kSmallSwitchCap = panel::Row(panel::TRow::ListenButton).Button.Active;
constexpr TBox kMidiSetupButton = panel::Row(panel::TRow::MidiSetupButton).Bounds;
constexpr TBox kMidiChannelSelector = panel::Row(panel::TRow::MidiChSelector).Bounds;
constexpr TBox kKeyLeftSelector = panel::Row(panel::TRow::KeyLeftSelector).Bounds;
constexpr TBox kKeyRightSelector = panel::Row(panel::TRow::KeyRightSelector).Bounds;
constexpr TBox kGainMeterLeft = panel::Row(panel::TRow::GainMeterLeft).Bounds;
constexpr TBox kGainMeterRight = panel::Row(panel::TRow::GainMeterRight).Bounds;
constexpr TBox kCurveDisplay = panel::Row(panel::TRow::CurveDisplay).Bounds;

// Sections of the background.
constexpr TBox kHeader = {0, 0, kPanelWidth, kStripTop};
constexpr TBox kCommandRow = {0, kStripTop, kPanelWidth, kStripHeight};
constexpr TBox kGateSection = {6, 91, 502, 158};
constexpr TBox kSideChainSection = {6, 253, 284, 147};
constexpr TBox kCurveSection = {293, 253, 215, 147};

}  // namespace layout
