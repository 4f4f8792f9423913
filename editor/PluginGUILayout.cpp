// The panel's components with their positions, pictures and design settings.
#include "editor/PluginGUI.h"

namespace {

// Picture-list indices.
enum TPicture : int {
  kBackground = 0,
  kBigKnob = 1,
  kSmallKnob = 2,
  kBigButton = 3,
  kSmallButton = 4,
  kMidiStrip = 5,
  kABButtonPicture = 6,  // 6..12: A/B, Copy, Reset, Load, Save, Manual, About
  kMidiLearnPicture = 13,
  kMidiUnlearnPicture = 14,
  kMidiResetPicture = 15,
  kGainMeter = 16,
  kSideChainSelector = 17,
  kMidiSetupPicture = 18,
  kSpinBack = 19,
  kSpinArrows = 20,
  kMenuSpinBack = 21,
  kMenuSpinArrows = 22,
};

constexpr std::uint32_t kFormColour = 0xC0C0C0;   // silver
constexpr std::uint32_t kValueColour = 0xFFFFE1;  // red 255, green 255, blue 225

struct TKnobDesign {
  const char* Name;
  TQVDIBKnob* TPluginGUI::*Field;
  int Left, Top, Size, Picture, Position, Max, Coarse, CoarseQuant, Fine, Frames, Cut;
};

// clang-format off
constexpr TKnobDesign kKnobs[] = {
    // name, field, left, top, size, picture, position, max, coarse, quant, fine, frames, cut
    {"ThresholdKnob",       &TPluginGUI::ThresholdKnob,        29, 136, 84, kBigKnob,           100,  800, 200, 160, 2000, 101, 18},
    {"AttackKnob",          &TPluginGUI::AttackKnob,          190, 136, 84, kBigKnob,           100, 1000, 200, 200, 2000, 101, 18},
    {"HoldKnob",            &TPluginGUI::HoldKnob,            297, 136, 84, kBigKnob,           100, 1000, 200, 200, 2000, 101, 18},
    {"DecayKnob",           &TPluginGUI::DecayKnob,           401, 136, 84, kBigKnob,           100, 1000, 200, 200, 2000, 101, 18},
    {"SideChainSourceKnob", &TPluginGUI::SideChainSourceKnob,  25, 298, 68, kSideChainSelector,   1,    2, 100,   2,  100,   3, 14},
    {"LoCutKnob",           &TPluginGUI::LoCutKnob,           152, 298, 68, kSmallKnob,         100, 1000, 200, 200, 2000, 101, 14},
    {"HiCutKnob",           &TPluginGUI::HiCutKnob,           216, 298, 68, kSmallKnob,         100, 1000, 200, 200, 2000, 101, 14},
    {"RatioKnob",           &TPluginGUI::RatioKnob,           297, 298, 68, kSmallKnob,          90,  900, 200,  90, 2000, 101, 14},
    {"KneeKnob",            &TPluginGUI::KneeKnob,            363, 298, 68, kSmallKnob,         100,  500, 200,  50, 2000, 101, 14},
    {"RangeKnob",           &TPluginGUI::RangeKnob,           429, 298, 68, kSmallKnob,         100,  800, 200, 160, 2000, 101, 14},
};
// clang-format on

enum class THandler { Button, AB, Copy, Reset, Load, Save, Manual, About, MidiSetup };

struct TButtonDesign {
  const char* Name;
  TQVDIBButton* TPluginGUI::*Field;
  int Left, Top, Width, Height, Picture;
  TButtonBehavior Behavior;
  std::uint8_t EffectOpacity;
  int ActiveLeft, ActiveTop, ActiveRight, ActiveBottom;
  THandler Handler;
};

constexpr TButtonBehavior kHold = TButtonBehavior::bbHold;
constexpr TButtonBehavior kAction = TButtonBehavior::bbAction;

// clang-format off
constexpr TButtonDesign kButtons[] = {
    // name, field, left, top, width, height, picture, behaviour, effect opacity, active rectangle, handler
    {"MainOnButton",     &TPluginGUI::MainOnButton,     186,  97, 58, 40, kBigButton,           kHold,   166, 9, 12, 48, 27, THandler::Button},
    {"DuckButton",       &TPluginGUI::DuckButton,       275,  97, 58, 40, kBigButton,           kHold,   166, 9, 12, 48, 27, THandler::Button},
    {"StereoLinkButton", &TPluginGUI::StereoLinkButton, 373,  97, 58, 40, kBigButton,           kHold,   166, 9, 12, 48, 27, THandler::Button},
    {"ListenButton",     &TPluginGUI::ListenButton,     185, 259, 39, 39, kSmallButton,         kHold,   166, 9, 12, 28, 26, THandler::Button},
    {"ABButton",         &TPluginGUI::ABButton,           3,  65, 52, 18, kABButtonPicture,     kHold,   160, 0,  0, 52, 18, THandler::AB},
    {"CopyButton",       &TPluginGUI::CopyButton,        59,  65, 52, 18, kABButtonPicture + 1, kAction, 160, 0,  0, 52, 18, THandler::Copy},
    {"ResetButton",      &TPluginGUI::ResetButton,      115,  65, 52, 18, kABButtonPicture + 2, kAction, 160, 0,  0, 52, 18, THandler::Reset},
    {"LoadButton",       &TPluginGUI::LoadButton,       203,  65, 52, 18, kABButtonPicture + 3, kAction, 160, 0,  0, 52, 18, THandler::Load},
    {"SaveButton",       &TPluginGUI::SaveButton,       259,  65, 52, 18, kABButtonPicture + 4, kAction, 160, 0,  0, 52, 18, THandler::Save},
    {"ManualButton",     &TPluginGUI::ManualButton,     347,  65, 52, 18, kABButtonPicture + 5, kAction, 160, 0,  0, 52, 18, THandler::Manual},
    {"AboutButton",      &TPluginGUI::AboutButton,      403,  65, 52, 18, kABButtonPicture + 6, kAction, 160, 0,  0, 52, 18, THandler::About},
    {"MidiSetupButton",  &TPluginGUI::MidiSetupButton,  491,  65, 19, 18, kMidiSetupPicture,    kHold,   160, 4,  4, 54, 20, THandler::MidiSetup},
};
// clang-format on

struct TLabelDesign {
  const char* Name;
  TLabel* TPluginGUI::*Field;
  int Left, Top;
};

constexpr TLabelDesign kLabels[] = {
    {"ThresholdLabel", &TPluginGUI::ThresholdLabel, 53, 229}, {"AttackLabel", &TPluginGUI::AttackLabel, 214, 229},
    {"HoldLabel", &TPluginGUI::HoldLabel, 321, 229},          {"DecayLabel", &TPluginGUI::DecayLabel, 425, 229},
    {"LoCutLabel", &TPluginGUI::LoCutLabel, 167, 377},        {"HiCutLabel", &TPluginGUI::HiCutLabel, 231, 377},
    {"RatioLabel", &TPluginGUI::RatioLabel, 312, 377},        {"KneeLabel", &TPluginGUI::KneeLabel, 378, 377},
    {"RangeLabel", &TPluginGUI::RangeLabel, 444, 377},
};

struct TLearnButtonDesign {
  const char* Name;
  TQVDIBButton* TPluginGUI::*Field;
  int Left, Picture;
  TButtonBehavior Behavior;
  bool Blink;
  int Tag;
};

constexpr TLearnButtonDesign kLearnButtons[] = {
    {"MidiLearnButton", &TPluginGUI::MidiLearnButton, 240, kMidiLearnPicture, kHold, true, 0},
    {"MidiUnLearnButton", &TPluginGUI::MidiUnLearnButton, 296, kMidiUnlearnPicture, kHold, true, 1},
    {"MidiLearnResetButton", &TPluginGUI::MidiLearnResetButton, 352, kMidiResetPicture, kAction, false, 2},
};

}  // namespace

TPluginGUI::TPluginGUI(TPanelArt Art) : FArt(std::move(Art)), FForm(kWidth, kHeight, kFormColour) {
  FForm.BeginLoad();
  CreateComponents();
  FForm.EndLoad();
  FormCreate();
}

void TPluginGUI::CreateComponents() {
  // The MIDI strip is created first, so it starts behind the primary container.
  MidiSetupContainer = &FForm.AddContainer();
  MidiSetupContainer->SetBounds(0, 0, 484, 25);
  MidiSetupContainer->IndexMain.Assign(&FArt.Images, kMidiStrip);
  PrimaryContainer = &FForm.AddContainer();
  PrimaryContainer->SetBounds(0, 0, kWidth, kHeight);
  PrimaryContainer->IndexMain.Assign(&FArt.Images, kBackground);
  CreateKnobs();
  CreateButtons();
  CreateLabels();
  CreateSelectorsAndMeters();
  CreateMidiStrip();
}

void TPluginGUI::CreateKnobs() {
  for (const TKnobDesign& design : kKnobs) {
    auto& knob = PrimaryContainer->Add<TQVDIBKnob>();
    this->*design.Field = &knob;
    knob.Name = design.Name;
    knob.SetBounds(design.Left, design.Top, design.Size, design.Size);
    knob.SetMin(0);
    knob.SetMax(design.Max);
    knob.SetPosition(design.Position);
    knob.SetCoarse(design.Coarse);
    knob.CoarseQuant = design.CoarseQuant;
    knob.SetFine(design.Fine);
    knob.SetFrames(design.Frames);
    knob.CutLeft = knob.CutTop = knob.CutRight = knob.CutBottom = design.Cut;
    knob.SetFrameStack(TFrameStack::fsHorizontal);
    knob.SetEffectOpacity(127);
    knob.SetOpacity(255);
    knob.IndexMain.Assign(&FArt.Images, design.Picture);
    knob.OnChange = [this](TCustomDIBControl& sender) { KnobControlChange(sender); };
    knob.OnMouseUp = [this](TCustomDIBControl& sender, TMouseButton button, TShiftState shift, int x, int y) {
      KnobMouseUp(sender, button, shift, x, y);
    };
  }
}

void TPluginGUI::CreateButtons() {
  for (const TButtonDesign& design : kButtons) {
    auto& button = PrimaryContainer->Add<TQVDIBButton>();
    this->*design.Field = &button;
    button.Name = design.Name;
    button.SetBounds(design.Left, design.Top, design.Width, design.Height);
    button.Autosize = true;
    button.SetOpacity(255);
    button.SetFrameStack(TFrameStack::fsHorizontal);
    button.ButtonBehavior = design.Behavior;
    button.SetEffectOpacity(design.EffectOpacity);
    button.ActiveLeft = design.ActiveLeft;
    button.ActiveTop = design.ActiveTop;
    button.ActiveRight = design.ActiveRight;
    button.ActiveBottom = design.ActiveBottom;
    button.IndexMain.Assign(&FArt.Images, design.Picture);
    switch (design.Handler) {
      case THandler::Button: button.OnChange = [this](TCustomDIBControl& s) { ButtonClick(s); }; break;
      case THandler::AB: button.OnChange = [this](TCustomDIBControl& s) { ABButtonClick(s); }; break;
      case THandler::Copy: button.OnChange = [this](TCustomDIBControl& s) { CopyButtonClick(s); }; break;
      case THandler::Reset: button.OnChange = [this](TCustomDIBControl& s) { ResetButtonClick(s); }; break;
      case THandler::Load: button.OnChange = [this](TCustomDIBControl& s) { LoadButtonChange(s); }; break;
      case THandler::Save: button.OnChange = [this](TCustomDIBControl& s) { SaveButtonChange(s); }; break;
      case THandler::Manual: button.OnChange = [this](TCustomDIBControl& s) { ManualButtonChange(s); }; break;
      case THandler::About: button.OnChange = [this](TCustomDIBControl& s) { AboutButtonChange(s); }; break;
      case THandler::MidiSetup: button.OnChange = [this](TCustomDIBControl& s) { MidiSetupButtonChange(s); }; break;
    }
  }
  MidiSetupButton->Hint = "MIDI Setup";
  MidiSetupButton->ShowHint = true;
}

void TPluginGUI::CreateLabels() {
  for (const TLabelDesign& design : kLabels) {
    auto& label = PrimaryContainer->Add<TLabel>();
    this->*design.Field = &label;
    label.Name = design.Name;
    label.SetBounds(design.Left, design.Top, 39, 12);
    label.Font = &FArt.ValueFont;
    label.FontColor = kValueColour;
    label.SetCaption(kDesignValueText);
  }
}

void TPluginGUI::CreateSelectorsAndMeters() {
  struct TSpinPlace {
    const char* Name;
    TQVDIBSpinNote* TPluginGUI::*Field;
    int Top;
  };
  for (const TSpinPlace place : {TSpinPlace{"KeyLeftSelector", &TPluginGUI::KeyLeftSelector, 314},
                                 TSpinPlace{"KeyRightSelector", &TPluginGUI::KeyRightSelector, 339}}) {
    auto& spin = PrimaryContainer->Add<TQVDIBSpinNote>();
    this->*place.Field = &spin;
    spin.Name = place.Name;
    spin.SetBounds(104, place.Top, 45, 19);
    spin.IndexMain.Assign(&FArt.Images, kSpinBack);
    spin.Arrows.Assign(&FArt.Images, kSpinArrows);
    spin.SetAlignment(TAlignment::taCenter);
    spin.SetVerticalPixelsPerPosition(2);
    spin.TextOffsetX = 3;
    spin.TextOffsetY = -1;
    spin.SetOpacity(255);
    spin.Font = &FArt.SpinFont;
    spin.FontColor = kValueColour;
    spin.OnChange = [this](TCustomDIBControl& sender) { SpinControlChange(sender); };
  }
  struct TMeterPlace {
    const char* Name;
    TImageLEDMeter* TPluginGUI::*Field;
    int Left;
  };
  for (const TMeterPlace place : {TMeterPlace{"GainMeterLeft", &TPluginGUI::GainMeterLeft, 139},
                                  TMeterPlace{"GainMeterRight", &TPluginGUI::GainMeterRight, 151}}) {
    auto& meter = PrimaryContainer->Add<TImageLEDMeter>();
    this->*place.Field = &meter;
    meter.Name = place.Name;
    meter.SetBounds(place.Left, 153, 10, 70);
    meter.IndexMain.Assign(&FArt.Images, kGainMeter);
    meter.SetDirection(TMeterDirection::mdUp);
    meter.SetOpacity(255);
    meter.SetPosition(1.0f);
  }
}

void TPluginGUI::CreateMidiStrip() {
  MidiChSelector = &MidiSetupContainer->Add<TQVMidiChSelector>();
  MidiChSelector->Name = "MidiChSelector";
  MidiChSelector->SetBounds(64, 4, 52, 18);
  MidiChSelector->IndexMain.Assign(&FArt.Images, kMenuSpinBack);
  MidiChSelector->Arrows.Assign(&FArt.Images, kMenuSpinArrows);
  MidiChSelector->SetAlignment(TAlignment::taCenter);
  MidiChSelector->SetVerticalPixelsPerPosition(4);
  MidiChSelector->Font = &FArt.SpinFont;
  MidiChSelector->FontColor = kValueColour;
  MidiChSelector->OnChange = [this](TCustomDIBControl& sender) { SpinControlChange(sender); };
  for (const TLearnButtonDesign& design : kLearnButtons) {
    auto& button = MidiSetupContainer->Add<TQVDIBButton>();
    this->*design.Field = &button;
    button.Name = design.Name;
    button.SetBounds(design.Left, 3, 52, 18);
    button.ButtonBehavior = design.Behavior;
    button.Blink = design.Blink;
    button.SetEffectOpacity(127);
    button.ActiveLeft = 0;
    button.ActiveTop = 0;
    button.ActiveRight = 52;
    button.ActiveBottom = 18;
    button.Tag = design.Tag;
    button.IndexMain.Assign(&FArt.Images, design.Picture);
    button.OnChange = [this](TCustomDIBControl& sender) { MidiLearnButtonChange(sender); };
  }
}
