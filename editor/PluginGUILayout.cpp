// The panel's components, made from the rows of the panel table.
#include "editor/PluginGUI.h"

namespace {

using panel::TCommand;
using panel::TControlRow;
using panel::TKind;
using panel::TRow;

// Handed to the form's constructor together with its size in pixels.
constexpr std::uint32_t kFormColour = 0xC0C0C0;   // silver

// A Hold press becomes bbHold, which turns on at one press and off at the next; every other press
// kind becomes bbAction, so no button made from the table is a radio button.
TButtonBehavior Behaviour(panel::TPress Press) {
  return Press == panel::TPress::Hold ? TButtonBehavior::bbHold : TButtonBehavior::bbAction;
}

// The learn buttons' handler tells them apart by Tag.
int LearnTag(TCommand Command) {
  // Tags 0, 1 and 2 tell Learn, Unlearn and LearnReset apart in MidiLearnButtonChange;
  // ConnectCommand calls this only for those three commands, so it never takes the default from
  // there.
  switch (Command) {
    case TCommand::Learn: return 0;
    case TCommand::Unlearn: return 1;
    case TCommand::LearnReset: return 2;
    default: return 0;
  }
}

}  // namespace

// The form is sized in pixels at the art's zoom step. Creation runs between BeginLoad and EndLoad,
// and FormCreate runs only after EndLoad, once every component and named handle exists.
TPluginGUI::TPluginGUI(TPanelArt Art)
    : FArt(std::move(Art)),
      FForm(panel::Scaled(kWidth, FArt.Step), panel::Scaled(kHeight, FArt.Step), kFormColour) {
  FForm.BeginLoad();
  CreateComponents();
  FForm.EndLoad();
  FormCreate();
}

// Stacking follows creation order: the strip, then the primary container over the whole panel,
// then the controls row by row, the value fields and the value entry, and on the form's overlay
// the activity view, message box, zoom menu and tool tip, each above the ones before it.
void TPluginGUI::CreateComponents() {
  // The MIDI strip is created first, so it starts behind the primary container.
  MidiSetupContainer = &FForm.AddContainer();
  MidiSetupContainer->SetBounds(0, 0, Px(panel::kStripWidth), Px(panel::kStripHeight));
  MidiSetupContainer->IndexMain.Assign(&FArt.Images, panel::kPictureMidiStrip);
  PrimaryContainer = &FForm.AddContainer();
  PrimaryContainer->SetBounds(0, 0, Width(), Height());
  PrimaryContainer->IndexMain.Assign(&FArt.Images, panel::kPictureBackground);
  for (const TControlRow& row : panel::kRows) {
    // Rows marked for the MIDI strip go into the strip's container, all other rows into the
    // primary one.
    TDIBImageContainer& container = row.Place == panel::TPlace::MidiStrip ? *MidiSetupContainer : *PrimaryContainer;
    TCustomDIBControl& control = CreateControl(row, container);
    control.Name = row.Name;
    // An empty hint leaves the control's hint settings as they are.
    if (*row.Hint != '\0') {
      control.Hint = row.Hint;
      control.ShowHint = true;
    }
    // Every control is reachable by its row; only rows with a parameter (Parameter >= 0) are bound
    // in FControls, which the handlers index by parameter. If two rows named one parameter, the
    // later row would stay bound.
    FRowControls[static_cast<std::size_t>(row.Row)] = &control;
    if (row.Parameter >= 0) FControls[static_cast<std::size_t>(row.Parameter)] = &control;
  }
  // The value fields lie over the panel's pictures, after every control, and the entry that
  // opens over a field above them all.
  for (const TControlRow& row : panel::kRows) {
    if (!row.ValueField.Empty()) CreateValueField(row);
  }
  // Hidden until a double-click on a value field opens it; it takes the fields' value font and the
  // zoom step.
  FValueEntry = &PrimaryContainer->Add<TValueEntry>();
  FValueEntry->Name = "ValueEntry";
  FValueEntry->Font = &FArt.ValueFont;
  FValueEntry->Step = Step();
  FValueEntry->SetVisible(false);
  CreateActivityView();
  // Each overlay component starts hidden and takes the spin font and the zoom step.
  FMessageBox = &FForm.Overlay().Add<TPanelMessageBox>();
  FMessageBox->Name = "MessageBox";
  FMessageBox->Font = &FArt.SpinFont;
  FMessageBox->TitleFont = &FArt.SpinFont;
  FMessageBox->Step = Step();
  FMessageBox->SetVisible(false);
  FZoomMenu = &FForm.Overlay().Add<TZoomMenu>();
  FZoomMenu->Name = "ZoomMenu";
  FZoomMenu->Font = &FArt.SpinFont;
  FZoomMenu->Step = Step();
  // The menu's choice goes through ZoomChosen, on to the panel's host.
  FZoomMenu->OnChoose = [this](int Chosen) { ZoomChosen(Chosen); };
  FZoomMenu->SetVisible(false);
  FToolTip = &FForm.Overlay().Add<TPanelToolTip>();
  FToolTip->Name = "ToolTip";
  FToolTip->Font = &FArt.SpinFont;
  FToolTip->Step = Step();
  FToolTip->SetVisible(false);
  // Every press on the form hides the tool tip. A press anywhere but the open entry applies the
  // typed text rather than dropping it, and a press anywhere but the open zoom menu closes it.
  FForm.OnPress = [this](TCustomDIBControl* target) {
    HideHint();
    if (Typing() && target != FValueEntry) ApplyValueEntry();
    if (FZoomMenu->Visible() && target != FZoomMenu) FZoomMenu->Close();
  };
  // Runs last, because it casts the controls of rows that must all exist by now.
  BindNamedControls();
}

// Switches and command buttons share one button class, and note and channel spins share one spin
// base. A Meter row, and any kind the switch does not list, falls through to CreateMeter.
TCustomDIBControl& TPluginGUI::CreateControl(const TControlRow& Row, TDIBImageContainer& Container) {
  switch (Row.Kind) {
    case TKind::Knob: return CreateKnob(Row, Container);
    case TKind::Switch:
    case TKind::Command: return CreateButton(Row, Container);
    case TKind::NoteSpin:
    case TKind::ChannelSpin: return CreateSpin(Row, Container);
    case TKind::Curve: return CreateCurve(Row, Container);
    case TKind::Meter: break;
  }
  return CreateMeter(Row, Container);
}

TCurveDisplay& TPluginGUI::CreateCurve(const TControlRow& Row, TDIBImageContainer& Container) {
  auto& curve = Container.Add<TCurveDisplay>();
  SetBoundsAt(curve, Row.Bounds);
  // Opens the activity view only for a left-button release inside the curve's bounds, so a press
  // dragged off the curve and released outside it does nothing.
  curve.OnMouseUp = [this](TCustomDIBControl& Sender, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button == TMouseButton::mbLeft && X >= 0 && Y >= 0 && X < Sender.Width() && Y < Sender.Height())
      OpenActivityView();
  };
  return curve;
}

// Above the panel's controls, below its boxes, menu and tool tip.
void TPluginGUI::CreateActivityView() {
  FActivityView = &FForm.Overlay().Add<TActivityView>();
  FActivityView->Name = "ActivityView";
  FActivityView->Font = &FArt.SpinFont;
  FActivityView->ValueFont = &FArt.ValueFont;
  FActivityView->Step = Step();
  // The view's bounds come from its own logical constants and are scaled like the table's boxes.
  FActivityView->SetBounds(Px(TActivityView::kLeft), Px(TActivityView::kTop), Px(TActivityView::kWidth),
                           Px(TActivityView::kHeight));
  FActivityView->OnClose = [this] { CloseActivityView(); };
  FActivityView->SetVisible(false);
}

TQVDIBKnob& TPluginGUI::CreateKnob(const TControlRow& Row, TDIBImageContainer& Container) {
  const panel::TKnobSettings& design = Row.Knob;
  auto& knob = Container.Add<TQVDIBKnob>();
  SetBoundsAt(knob, Row.Bounds);
  // The range runs from 0 to the row's Max, starting at the row's Position.
  knob.SetMin(0);
  knob.SetMax(design.Max);
  knob.SetPosition(design.Position);
  // Drags travel the same logical distance at every step.
  knob.SetCoarse(Px(design.Coarse));
  // CoarseQuant is taken as it stands, unscaled, unlike the two drag distances.
  knob.CoarseQuant = design.CoarseQuant;
  knob.SetFine(Px(design.Fine));
  knob.SetFrames(design.Frames);
  // One scaled cut width trims all four edges.
  knob.CutLeft = knob.CutTop = knob.CutRight = knob.CutBottom = Px(design.Cut);
  // Column artwork stacks its frames vertically, all other artwork horizontally.
  knob.SetFrameStack(design.Column ? TFrameStack::fsVertical : TFrameStack::fsHorizontal);
  // The effect layer is drawn at about half opacity (127 of 255), the main picture fully opaque.
  knob.SetEffectOpacity(127);
  knob.SetOpacity(255);
  knob.IndexMain.Assign(&FArt.Images, Row.Picture);
  knob.OnChange = [this](TCustomDIBControl& sender) { KnobControlChange(sender); };
  ConnectGesture(knob, &TPluginGUI::KnobMouseDown, &TPluginGUI::KnobMouseUp);
  return knob;
}

TQVDIBButton& TPluginGUI::CreateButton(const TControlRow& Row, TDIBImageContainer& Container) {
  const panel::TButtonSettings& design = Row.Button;
  auto& button = Container.Add<TQVDIBButton>();
  SetBoundsAt(button, Row.Bounds);
  button.Autosize = design.Autosize;
  // A negative opacity in the table keeps the button's own default.
  if (design.Opacity >= 0) button.SetOpacity(static_cast<std::uint8_t>(design.Opacity));
  button.SetFrameStack(TFrameStack::fsHorizontal);
  button.ButtonBehavior = Behaviour(design.Press);
  button.Blink = design.Blink;
  button.SetEffectOpacity(static_cast<std::uint8_t>(design.EffectOpacity));
  // The active rectangle is inclusive on every side, since MouseDown rejects only X > ActiveRight
  // or Y > ActiveBottom, so the scaled right and bottom edges move in by one: a right edge that
  // scales to 60 pixels gives ActiveRight 59.
  button.ActiveLeft = Px(design.Active.Left);
  button.ActiveTop = Px(design.Active.Top);
  button.ActiveRight = Px(design.Active.Right()) - 1;
  button.ActiveBottom = Px(design.Active.Bottom()) - 1;
  button.IndexMain.Assign(&FArt.Images, Row.Picture);
  // Switches report through ButtonClick and get no press, release or wheel handlers; command
  // buttons get the handler of their command.
  if (Row.Kind == TKind::Switch)
    button.OnChange = [this](TCustomDIBControl& s) { ButtonClick(s); };
  else
    ConnectCommand(button, Row.Command);
  return button;
}

// The press and release that hold a control (a gesture for the host), and its wheel.
void TPluginGUI::ConnectGesture(TCustomDIBControl& Control, TMouseHandler Down, TMouseHandler Up) {
  // Each handler is called through its member pointer, so knobs and spins share this wiring while
  // keeping their own press and release handlers; the wheel always goes to ControlMouseWheel.
  Control.OnMouseDown = [this, Down](TCustomDIBControl& sender, TMouseButton button, TShiftState shift, int x, int y) {
    (this->*Down)(sender, button, shift, x, y);
  };
  Control.OnMouseUp = [this, Up](TCustomDIBControl& sender, TMouseButton button, TShiftState shift, int x, int y) {
    (this->*Up)(sender, button, shift, x, y);
  };
  Control.OnMouseWheel = [this](TCustomDIBControl& sender, int notches, TShiftState shift) {
    ControlMouseWheel(sender, notches, shift);
  };
}

void TPluginGUI::ConnectCommand(TQVDIBButton& Button, TCommand Command) {
  // A None command leaves the handler empty, and a button whose OnChange is empty reports nothing.
  TNotifyEvent handler;
  switch (Command) {
    case TCommand::AB: handler = [this](TCustomDIBControl& s) { ABButtonClick(s); }; break;
    case TCommand::Copy: handler = [this](TCustomDIBControl& s) { CopyButtonClick(s); }; break;
    case TCommand::Reset: handler = [this](TCustomDIBControl& s) { ResetButtonClick(s); }; break;
    case TCommand::Load: handler = [this](TCustomDIBControl& s) { LoadButtonChange(s); }; break;
    case TCommand::Save: handler = [this](TCustomDIBControl& s) { SaveButtonChange(s); }; break;
    case TCommand::Manual: handler = [this](TCustomDIBControl& s) { ManualButtonChange(s); }; break;
    case TCommand::About: handler = [this](TCustomDIBControl& s) { AboutButtonChange(s); }; break;
    case TCommand::MidiSetup: handler = [this](TCustomDIBControl& s) { MidiSetupButtonChange(s); }; break;
    case TCommand::Zoom: handler = [this](TCustomDIBControl&) { OpenZoomMenu(); }; break;
    // The three learn buttons share one handler, which reads the Tag set here to tell them apart.
    case TCommand::Learn:
    case TCommand::Unlearn:
    case TCommand::LearnReset:
      Button.Tag = LearnTag(Command);
      handler = [this](TCustomDIBControl& s) { MidiLearnButtonChange(s); };
      break;
    case TCommand::None: break;
  }
  Button.OnChange = std::move(handler);
}

TQVCustomDIBSpin& TPluginGUI::CreateSpin(const TControlRow& Row, TDIBImageContainer& Container) {
  // The cast to the shared base gives both branches one type; channel rows get the MIDI channel
  // selector, and every other spin row gets the note spinner.
  TQVCustomDIBSpin& spin = Row.Kind == TKind::ChannelSpin ? static_cast<TQVCustomDIBSpin&>(Container.Add<TQVMidiChSelector>())
                                                          : Container.Add<TQVDIBSpinNote>();
  SetBoundsAt(spin, Row.Bounds);
  spin.IndexMain.Assign(&FArt.Images, Row.Picture);
  spin.Arrows.Assign(&FArt.Images, Row.Arrows);
  spin.SetAlignment(TAlignment::taCenter);
  // The vertical pixels per position and the text offsets are logical lengths, so they are scaled
  // like the bounds.
  spin.SetVerticalPixelsPerPosition(Px(Row.Spin.PixelsPerPosition));
  spin.TextOffsetX = Px(Row.Spin.TextOffsetX);
  spin.TextOffsetY = Px(Row.Spin.TextOffsetY);
  // As with buttons, a negative opacity keeps the default.
  if (Row.Spin.Opacity >= 0) spin.SetOpacity(static_cast<std::uint8_t>(Row.Spin.Opacity));
  spin.Font = &FArt.SpinFont;
  spin.FontColor = kValueFieldColour;
  spin.OnChange = [this](TCustomDIBControl& sender) { SpinControlChange(sender); };
  ConnectGesture(spin, &TPluginGUI::SpinMouseDown, &TPluginGUI::SpinMouseUp);
  return spin;
}

TImageLEDMeter& TPluginGUI::CreateMeter(const TControlRow& Row, TDIBImageContainer& Container) {
  auto& meter = Container.Add<TImageLEDMeter>();
  SetBoundsAt(meter, Row.Bounds);
  meter.IndexMain.Assign(&FArt.Images, Row.Picture);
  meter.SetDirection(TMeterDirection::mdUp);
  meter.SetOpacity(255);
  // The meter starts full, at position 1.0, fills upward and is drawn fully opaque.
  meter.SetPosition(1.0f);
  return meter;
}

void TPluginGUI::CreateValueField(const TControlRow& Row) {
  auto& label = PrimaryContainer->Add<TLabel>();
  label.Name = Row.ValueName;
  SetBoundsAt(label, Row.ValueField);
  label.Font = &FArt.ValueFont;
  label.FontColor = kValueFieldColour;
  // The design text shows until UpdateValueField writes the value.
  label.SetCaption(kDesignValueText);
  // Tag carries the parameter, so the handler opens the entry for this field without a lookup;
  // only a left double-click opens it.
  label.Tag = Row.Parameter;
  label.OnMouseDown = [this](TCustomDIBControl& sender, TMouseButton button, TShiftState shift, int, int) {
    if (button == TMouseButton::mbLeft && (shift & ssDouble) != 0) OpenValueEntry(sender.Tag);
  };
  // Only rows with a value field reach this point, and their Parameter must be a valid index,
  // because it picks the label's slot.
  FValueLabels[static_cast<std::size_t>(Row.Parameter)] = &label;
}

void TPluginGUI::SetBoundsAt(TCustomDIBControl& Control, const panel::TBox& Logical) const {
  // At converts the logical box to pixels at the zoom step, so every control placed through here
  // scales the same way.
  const panel::TBox box = Logical.At(Step());
  Control.SetBounds(box.Left, box.Top, box.Width, box.Height);
}

// Named handles for the handlers and for code that speaks of one control; the table alone
// creates, binds and refreshes the controls.
void TPluginGUI::BindNamedControls() {
  // Each cast relies on the table giving that row the kind the handle names, and nothing checks
  // it. A value field is found through its row's parameter; the side-chain source knob gets none.
  auto knob = [this](TRow row) { return &static_cast<TQVDIBKnob&>(RowControl(row)); };
  auto button = [this](TRow row) { return &static_cast<TQVDIBButton&>(RowControl(row)); };
  auto field = [this](TRow row) { return FValueLabels[static_cast<std::size_t>(panel::Row(row).Parameter)]; };
  ThresholdKnob = knob(TRow::ThresholdKnob);
  AttackKnob = knob(TRow::AttackKnob);
  HoldKnob = knob(TRow::HoldKnob);
  DecayKnob = knob(TRow::DecayKnob);
  SideChainSourceKnob = knob(TRow::SideChainSourceKnob);
  LoCutKnob = knob(TRow::LoCutKnob);
  HiCutKnob = knob(TRow::HiCutKnob);
  RatioKnob = knob(TRow::RatioKnob);
  KneeKnob = knob(TRow::KneeKnob);
  RangeKnob = knob(TRow::RangeKnob);
  MainOnButton = button(TRow::MainOnButton);
  DuckButton = button(TRow::DuckButton);
  StereoLinkButton = button(TRow::StereoLinkButton);
  ListenButton = button(TRow::ListenButton);
  ABButton = button(TRow::ABButton);
  CopyButton = button(TRow::CopyButton);
  ResetButton = button(TRow::ResetButton);
  LoadButton = button(TRow::LoadButton);
  SaveButton = button(TRow::SaveButton);
  ManualButton = button(TRow::ManualButton);
  AboutButton = button(TRow::AboutButton);
  MidiSetupButton = button(TRow::MidiSetupButton);
  MidiLearnButton = button(TRow::MidiLearnButton);
  MidiUnLearnButton = button(TRow::MidiUnLearnButton);
  MidiLearnResetButton = button(TRow::MidiLearnResetButton);
  ThresholdLabel = field(TRow::ThresholdKnob);
  AttackLabel = field(TRow::AttackKnob);
  HoldLabel = field(TRow::HoldKnob);
  DecayLabel = field(TRow::DecayKnob);
  LoCutLabel = field(TRow::LoCutKnob);
  HiCutLabel = field(TRow::HiCutKnob);
  RatioLabel = field(TRow::RatioKnob);
  KneeLabel = field(TRow::KneeKnob);
  RangeLabel = field(TRow::RangeKnob);
  KeyLeftSelector = &static_cast<TQVDIBSpinNote&>(RowControl(TRow::KeyLeftSelector));
  KeyRightSelector = &static_cast<TQVDIBSpinNote&>(RowControl(TRow::KeyRightSelector));
  MidiChSelector = &static_cast<TQVMidiChSelector&>(RowControl(TRow::MidiChSelector));
  GainMeterLeft = &static_cast<TImageLEDMeter&>(RowControl(TRow::GainMeterLeft));
  GainMeterRight = &static_cast<TImageLEDMeter&>(RowControl(TRow::GainMeterRight));
  CurveDisplay = &static_cast<TCurveDisplay&>(RowControl(TRow::CurveDisplay));
}
