// The panel table against the artwork generated from it: every row's picture has the size and
// frame count the control expects, every control and value field lies inside its container,
// and the table binds each of the 17 shown parameters exactly once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "editor/PanelTable.h"
#include "model/Parameters.h"
#include "editor/artwork/ArtworkInflater.h"

namespace {

using panel::TBox;
using panel::TControlRow;
using panel::TKind;

// How many frames lie side by side in a row's main picture.
int FramesOf(const TControlRow& Row) {
  switch (Row.Kind) {
    case TKind::Knob: return Row.Knob.Frames;
    case TKind::Switch:
    case TKind::Command: return 4;
    case TKind::NoteSpin:
    case TKind::ChannelSpin:
    case TKind::Meter:
    case TKind::Curve: return 1;
  }
  return 1;
}

bool Inside(const TBox& Inner, int Width, int Height) {
  return !Inner.Empty() && Inner.Left >= 0 && Inner.Top >= 0 && Inner.Right() <= Width && Inner.Bottom() <= Height;
}

class PanelTableTest : public ::testing::Test {
 protected:
  const TPicture& Picture(int Index) const { return Pictures->at(static_cast<std::size_t>(Index)); }
  std::shared_ptr<const std::vector<TPicture>> Pictures = AcquirePanelPictures();
};

// At every zoom step each picture is its control's size at that step, frame by frame, so that
// the control placed at its scaled corner shows exactly its picture. Rows without a picture
// (the logo's zoom button, the curve drawn at run time) show the background.
TEST(PanelTableZoomTest, EveryPictureFitsItsControlFrameByFrameAtEveryStep) {
  EXPECT_EQ(EmbeddedZoomSteps(), std::vector<int>(panel::kZoomSteps.begin(), panel::kZoomSteps.end()));
  for (const int step : panel::kZoomSteps) {
    SCOPED_TRACE(step);
    const auto pictures = AcquirePanelPictures(step);
    ASSERT_EQ(pictures->size(), static_cast<std::size_t>(panel::kPictureCount));
    const TPicture& background = pictures->at(panel::kPictureBackground);
    EXPECT_EQ(background.Width, panel::Scaled(panel::kWidth, step));
    EXPECT_EQ(background.Height, panel::Scaled(panel::kHeight, step));
    for (const TControlRow& row : panel::kRows) {
      SCOPED_TRACE(row.Name);
      if (row.Picture < 0) {
        EXPECT_TRUE(row.Command == panel::TCommand::Zoom || row.Kind == TKind::Curve);
        continue;
      }
      ASSERT_LT(row.Picture, panel::kPictureCount);
      const TPicture& picture = pictures->at(static_cast<std::size_t>(row.Picture));
      const TBox at = row.Bounds.At(step);
      const int frames = FramesOf(row);
      const bool column = row.Kind == TKind::Knob && row.Knob.Column;
      EXPECT_EQ((column ? picture.Height : picture.Width) % frames, 0) << picture.Name;
      EXPECT_EQ(column ? picture.Width : picture.Width / frames, at.Width) << picture.Name;
      EXPECT_EQ(column ? picture.Height / frames : picture.Height, at.Height) << picture.Name;
      if (row.Arrows >= 0) {
        const TPicture& arrows = pictures->at(static_cast<std::size_t>(row.Arrows));
        EXPECT_EQ(arrows.Width % 3, 0) << "three arrow states";
        EXPECT_EQ(arrows.Height, at.Height);
        EXPECT_LT(arrows.Width / 3, at.Width);
      }
    }
  }
}

// Every row, value field and press area lies inside the panel at every step, as scaled.
TEST(PanelTableZoomTest, EveryRowLiesInsideThePanelAtEveryStep) {
  for (const int step : panel::kZoomSteps) {
    SCOPED_TRACE(step);
    const int width = panel::Scaled(panel::kWidth, step), height = panel::Scaled(panel::kHeight, step);
    for (const TControlRow& row : panel::kRows) {
      SCOPED_TRACE(row.Name);
      EXPECT_TRUE(Inside(panel::PanelBounds(row).At(step), width, height));
      if (!row.ValueField.Empty()) {
        EXPECT_TRUE(Inside(row.ValueField.At(step), width, height));
      }
    }
  }
}

// The rounding of a place to a step: to the nearest pixel, halves away from zero, and exact at
// 100 % and 200 %.
TEST(PanelTableZoomTest, PlacesScaleToTheNearestPixel) {
  const struct {
    int Value, Step, Expected;
  } cases[] = {{514, 100, 514}, {514, 125, 643}, {514, 150, 771}, {514, 175, 900}, {514, 200, 1028},
               {58, 125, 73},   {1, 150, 2},     {-3, 150, -5},   {0, 175, 0}};
  for (const auto& c : cases) EXPECT_EQ(panel::Scaled(c.Value, c.Step), c.Expected) << c.Value << " at " << c.Step;
  const struct {
    double Percent;
    int Step;
  } nearest[] = {{96, 100}, {100, 100}, {112, 100}, {113, 125}, {150, 150}, {162, 150}, {190, 200}, {300, 200}, {0, 100}};
  for (const auto& c : nearest) EXPECT_EQ(panel::NearestZoomStep(c.Percent), c.Step) << c.Percent;
}

TEST_F(PanelTableTest, ControlsValueFieldsAndPressAreasLieInsideTheirContainersAt100) {
  const TPicture& background = Picture(panel::kPictureBackground);
  const TPicture& strip = Picture(panel::kPictureMidiStrip);
  EXPECT_EQ(background.Width, panel::kWidth);
  EXPECT_EQ(background.Height, panel::kHeight);
  EXPECT_EQ(strip.Width, panel::kStripWidth);
  EXPECT_EQ(strip.Height, panel::kStripHeight);
  for (const TControlRow& row : panel::kRows) {
    SCOPED_TRACE(row.Name);
    const bool onStrip = row.Place == panel::TPlace::MidiStrip;
    EXPECT_TRUE(Inside(row.Bounds, onStrip ? strip.Width : background.Width,
                       onStrip ? strip.Height : background.Height));
    EXPECT_TRUE(Inside(panel::PanelBounds(row), panel::kWidth, panel::kHeight));
    if (!row.ValueField.Empty()) {
      EXPECT_TRUE(Inside(row.ValueField, panel::kWidth, panel::kHeight));
      EXPECT_NE(*row.ValueName, '\0');
    }
    if (row.Kind == TKind::Switch || row.Kind == TKind::Command) {
      // The press area may reach past the picture (only the control's own pixels take presses),
      // but it must start inside it.
      const TBox& active = row.Button.Active;
      EXPECT_TRUE(Inside({active.Left, active.Top, 1, 1}, row.Bounds.Width, row.Bounds.Height));
    }
    if (row.Kind == TKind::Switch) {
      // The switch pictures draw their cap where presses are taken: the cap lies inside.
      EXPECT_TRUE(Inside(row.Button.Active, row.Bounds.Width, row.Bounds.Height));
    }
  }
}

TEST(PanelTableRows, NamesAreUniqueAndEachShownParameterHasOneControl) {
  std::set<std::string> names;
  std::set<int> parameters;
  int bound = 0;
  for (const TControlRow& row : panel::kRows) {
    EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
    if (*row.ValueName != '\0') {
      EXPECT_TRUE(names.insert(row.ValueName).second) << row.ValueName;
    }
    if (row.Parameter < 0) continue;
    ++bound;
    parameters.insert(row.Parameter);
    EXPECT_EQ(panel::RowOfParameter(row.Parameter), &row);
    EXPECT_TRUE(row.Kind != TKind::Command && row.Kind != TKind::Meter) << row.Name;
  }
  EXPECT_EQ(bound, 17);
  EXPECT_EQ(parameters.size(), 17u);
  EXPECT_EQ(*parameters.begin(), 0);
  EXPECT_EQ(*parameters.rbegin(), 16);  // 17 and 18 are reserved
}

TEST(PanelTableRows, EveryShownParameterHasAControlThatSuitsItsKind) {
  for (int index = 0; index < kNumParams; ++index) {
    const ParameterDescription& parameter = DescriptionOf(index);
    SCOPED_TRACE(parameter.Name);
    const TControlRow* row = panel::RowOfParameter(index);
    if (parameter.Reserved) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    switch (row->Kind) {
      case TKind::Switch: EXPECT_EQ(parameter.Kind, ParameterKind::Switch); break;
      case TKind::NoteSpin: EXPECT_EQ(parameter.Kind, ParameterKind::Integer); break;
      case TKind::ChannelSpin: EXPECT_EQ(parameter.Kind, ParameterKind::List); break;
      // A knob turns through a range, or steps through a list's items with a frame each.
      case TKind::Knob:
        if (parameter.Kind == ParameterKind::List) {
          EXPECT_EQ(static_cast<std::size_t>(row->Knob.Frames), parameter.Items.size());
        } else {
          EXPECT_EQ(parameter.Kind, ParameterKind::Continuous);
        }
        break;
      default: ADD_FAILURE() << row->Name << " shows no parameter's value";
    }
  }
}

}  // namespace
