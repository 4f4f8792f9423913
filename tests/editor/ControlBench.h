// A form with one container whose background is a coded picture, for driving one control with
// synthetic mouse events and reading what it painted.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "editor/SyntheticArt.h"
#include "editor/dib/DIBContainer.h"

// Background of every bench: picture tag 0.
constexpr int kBackgroundTag = 0;

class TControlBench {
 public:
  // Pictures are added after the background, so picture i of Recipes has index i + 1.
  TControlBench(int Width, int Height, std::vector<synthetic::TPictureRecipe> Recipes)
      : Images(MakeList(Width, Height, std::move(Recipes))),
        Form(Width, Height, 0x000000),
        Container(Form.AddContainer()) {
    Container.IndexMain.Assign(&Images, 0);
  }

  // Events in control coordinates of Control.
  void Press(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0,
             TMouseButton Button = TMouseButton::mbLeft) {
    Form.MouseDown(Button, Shift, Control.Left() + X, Control.Top() + Y);
  }
  void Move(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) {
    Form.MouseMove(Shift, Control.Left() + X, Control.Top() + Y);
  }
  void Release(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0,
               TMouseButton Button = TMouseButton::mbLeft) {
    Form.MouseUp(Button, Shift, Control.Left() + X, Control.Top() + Y);
  }
  // The composed pixel at (X, Y) of Control.
  std::uint32_t Painted(const TCustomDIBControl& Control, int X, int Y) {
    Form.Repaint();
    return Form.Canvas().Pixel(Control.Left() + X, Control.Top() + Y);
  }
  std::uint32_t Background(const TCustomDIBControl& Control, int X, int Y) const {
    return synthetic::Coded(kBackgroundTag, Control.Left() + X, Control.Top() + Y);
  }

  TDIBImageList Images;
  TDIBForm Form;
  TDIBImageContainer& Container;

 private:
  static TDIBImageList MakeList(int Width, int Height, std::vector<synthetic::TPictureRecipe> Recipes) {
    Recipes.insert(Recipes.begin(), {Width, Height, [](int x, int y) { return synthetic::Coded(kBackgroundTag, x, y); }});
    return synthetic::MakeImageList(Recipes);
  }
};
