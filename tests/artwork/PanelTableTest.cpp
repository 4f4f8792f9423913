// The panel table against the artwork generated from it: every row's picture has the size and
// frame count the control expects, every control and value field lies inside its container,
// and the table binds each of the 17 shown parameters exactly once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "editor/PanelTable.h"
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
    case TKind::Meter: return 1;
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

TEST_F(PanelTableTest, EveryPictureFitsItsControlFrameByFrame) {
  ASSERT_EQ(Pictures->size(), static_cast<std::size_t>(panel::kPictureCount));
  for (const TControlRow& row : panel::kRows) {
    SCOPED_TRACE(row.Name);
    ASSERT_GE(row.Picture, 0);
    ASSERT_LT(row.Picture, panel::kPictureCount);
    const TPicture& picture = Picture(row.Picture);
    const int frames = FramesOf(row);
    EXPECT_EQ(picture.Width % frames, 0) << picture.Name;
    EXPECT_EQ(picture.Width / frames, row.Bounds.Width) << picture.Name;
    EXPECT_EQ(picture.Height, row.Bounds.Height) << picture.Name;
    if (row.Arrows >= 0) {
      const TPicture& arrows = Picture(row.Arrows);
      EXPECT_EQ(arrows.Width % 3, 0) << "three arrow states";
      EXPECT_EQ(arrows.Height, row.Bounds.Height);
      EXPECT_LT(arrows.Width / 3, row.Bounds.Width);
    }
  }
}

TEST_F(PanelTableTest, ControlsValueFieldsAndPressAreasLieInsideTheirContainers) {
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

}  // namespace
