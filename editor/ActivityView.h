// The activity view: drawn in the panel's style over its lower half (the SIDE-CHAIN and CURVE
// sections), it shows the transfer curve large with a dot at the present key level and gain,
// the last five seconds of key level, output level and gain reduction, and those three as
// numbers. A pause freezes the picture while the audio runs on; the close mark, a click on the
// large curve or Escape closes it. Every zoom step draws it from the same logical layout.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/ActivityDrawing.h"
#include "editor/ActivityFeed.h"
#include "editor/dib/DIBControl.h"
#include "editor/dib/DIBFont.h"

class TActivityView : public TCustomDIBControl {
 public:
  // Where it lies on the panel, in logical pixels.
  static constexpr int kLeft = 6, kTop = 253, kWidth = 502, kHeight = 147;
  // How long the numbers hold a reading, in seconds of audio: eight readings a second can be
  // read, and each is one moment (key, output and gain of the same stretch).
  static constexpr double kNumberSeconds = 0.125;

  const TDIBFont* Font = nullptr;       // captions and buttons
  const TDIBFont* ValueFont = nullptr;  // the numbers
  int Step = 100;
  // The view asks to be closed (close mark or a click on the curve).
  std::function<void()> OnClose;

  // The history it draws; null when the plug-in's levels cannot be reached from the editor.
  void SetFeed(std::shared_ptr<TActivityFeed> Feed);
  TActivityFeed* Feed() const { return FFeed.get(); }
  std::shared_ptr<TActivityFeed> SharedFeed() const { return FFeed; }
  void SetSettings(const TCurveSettings& Settings);
  // Where the key comes from, said in the caption.
  void SetKeySource(const std::string& Text);
  const std::string& KeySource() const { return FKeySource; }
  // New entries from the feed; repaints unless paused.
  void Refresh();
  void SetPaused(bool Paused);
  bool Paused() const { return FFeed != nullptr && FFeed->Paused(); }

  // The parts, in the view's own coordinates.
  TRect CloseRect() const;
  TRect PauseRect() const;
  TRect CurveRect() const;
  TRect HistoryRect() const;
  TRect NumberRect(int Row) const;  // 0 key, 1 output, 2 gain reduction
  // The numbers as shown ("-12.3 dB"), for the rows above.
  std::string NumberText(int Row) const;

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void Paint(TDIBSurface& Surface) override;

 private:
  int S(int Logical) const;
  TRect Box(int Left, int Top, int Width, int Height) const;
  // The newest entry; false without any.
  bool Newest(GateActivity& Out) const;
  // What changes only with the settings, the caption, the pause and the size: the box, the
  // header, the curve plot, the labels, the wells and the dB scale, drawn over what lies beneath.
  void PaintStill(TDIBSurface& Surface);
  void PaintHeader(TDIBSurface& Surface);
  void PaintNumbers(TDIBSurface& Surface, bool Have);
  void PaintButton(TDIBSurface& Surface, const TRect& Area, bool Lit);

  std::shared_ptr<TActivityFeed> FFeed;
  TCurveSettings FSettings;
  std::string FKeySource;
  int FPressed = -1;  // 0 close, 1 pause, 2 curve
  GateActivity FReading;  // what the numbers show (Frames 0: nothing yet)
  TDIBSurface FStill;
  std::vector<GateActivity> FColumns;  // the history's columns, kept between paints
  bool FStillValid = false;
};
