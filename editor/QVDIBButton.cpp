/*
 * A four-frame picture button whose state 0 to 3 picks the frame: even states rest and odd states
 * are a press whose release is still due. A left press inside the active rectangle advances the
 * state, and its release advances it again; action buttons report OnChange on the release, hold
 * and radio buttons on the press. Radio buttons clear the rest of their group across the form, and
 * a blink timer flips the phase that ShownFrame reads.
 */
#include "editor/QVDIBButton.h"

#include "editor/dib/DIBContainer.h"

TQVDIBButton::TQVDIBButton() {
  IndexMain.OnChange = [this] { ImageChanged(); };
  EffectLayer.OnChange = [this] { Invalidate(); };
  FBlinkTimer.SetInterval(kBlinkInterval);
  FBlinkTimer.OnTimer = [this] {
    FBlinkPhase = !FBlinkPhase;
    Invalidate();
  };
}

void TQVDIBButton::SetGroup(int Value) {
  if (Value < 0) throw EDIBButtonError("Invalid group.");
  FGroup = Value;
  if (FState != 0) ClearGroup();
}

void TQVDIBButton::SetActive(bool Value) {
  FState = Value ? 2 : 0;
  if (Value && ButtonBehavior == TButtonBehavior::bbRadio) ClearGroup();
  Invalidate();
}

// X is clamped to 0..1, and NaN counts as 0. Action buttons round X to state 0 or 1. Hold buttons
// round 2X to 0, 1 or 2, halves to even, so 0.25 gives 0 and 0.75 gives 2. Radio buttons keep
// their state.
void TQVDIBButton::SetValue(float X) {
  if (X > 1.0f) {
    X = 1.0f;
  } else if (!(X >= 0.0f)) {
    X = 0.0f;  // also NaN
  }
  switch (ButtonBehavior) {
    case TButtonBehavior::bbAction: FState = static_cast<std::uint8_t>(RoundEven(X)); break;
    case TButtonBehavior::bbHold: FState = static_cast<std::uint8_t>(RoundEven(2.0f * X)); break;
    case TButtonBehavior::bbRadio: break;
  }
  Invalidate();
}

void TQVDIBButton::SetEffectOpacity(std::uint8_t Value) {
  FEffectOpacity = Value;
  Invalidate();
}

void TQVDIBButton::SetFrameStack(TFrameStack Value) {
  FFrameStack = Value;
  Invalidate();
}

void TQVDIBButton::ImageChanged() {
  const TDIBImage* image = IndexMain.Image();
  if (image != nullptr && Autosize) {
    if (FFrameStack == TFrameStack::fsHorizontal) {
      SetSize(image->Width / 4, image->Height);
    } else {
      SetSize(image->Width, image->Height / 4);
    }
  }
  Invalidate();
}

// Action cycles 0, 1, 0; hold cycles 0, 1, 2, 3, 0; radio goes from 0 or 2 to 1 and from 1 to 2,
// clearing its group at each step.
void TQVDIBButton::Advance() {
  switch (ButtonBehavior) {
    case TButtonBehavior::bbAction: FState = (FState + 1) & 1; break;
    case TButtonBehavior::bbHold: FState = (FState + 1) & 3; break;
    case TButtonBehavior::bbRadio:
      FState = FState + 1 > 2 ? 1 : FState + 1;
      ClearGroup();
      break;
  }
  // A button turned on starts or stops its blink; one turned off leaves the timer as it was.
  if (GetActive()) FBlinkTimer.SetEnabled(Blink);
  Invalidate();
}

// Sets the other members of the group, anywhere on the form, to 0 directly, without firing their
// OnChange.
void TQVDIBButton::ClearGroup() {
  if (Parent() == nullptr || FGroup == 0) return;
  Parent()->Form().ForEachControl([&](TCustomDIBControl& control) {
    auto* other = dynamic_cast<TQVDIBButton*>(&control);
    if (other == nullptr || other == this || other->FGroup != FGroup) return;
    other->FState = 0;
    other->Invalidate();
  });
}

void TQVDIBButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  if (X < ActiveLeft || X > ActiveRight || Y < ActiveTop || Y > ActiveBottom) return;
  if (FState == 1 || FState == 3) return;  // the release of the last press is still due
  Advance();
  if (ButtonBehavior != TButtonBehavior::bbAction && !Loading() && OnChange) OnChange(*this);
}

void TQVDIBButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseUp(Button, Shift, X, Y);
  if (FState != 1 && FState != 3) return;
  Advance();
  if (ButtonBehavior == TButtonBehavior::bbAction && !Loading() && OnChange) OnChange(*this);
}

// With blink on, the off phase shows state 1 as frame 3 and state 2 as frame 0, so a button that
// is on flashes between its on and off frames.
int TQVDIBButton::ShownFrame() const {
  if (!Blink || FBlinkPhase) return FState;
  switch (FState) {
    case 1: return 3;
    case 2: return 0;
    default: return FState;
  }
}

void TQVDIBButton::DrawFrame(TDIBSurface& Surface, const TDIBImage& Image, int Frame, std::uint8_t Opacity) const {
  const bool horizontal = FFrameStack == TFrameStack::fsHorizontal;
  const int sourceX = horizontal ? Frame * (Image.Width / 4) : 0;
  const int sourceY = horizontal ? 0 : Frame * (Image.Height / 4);
  Surface.Blend(Image, sourceX, sourceY, Width(), Height(), 0, 0, Opacity);
}

void TQVDIBButton::Paint(TDIBSurface& Surface) {
  if (const TDIBImage* effect = EffectLayer.Image()) DrawFrame(Surface, *effect, FState, FEffectOpacity);
  if (const TDIBImage* main = IndexMain.Image()) DrawFrame(Surface, *main, ShownFrame(), Opacity());
}
