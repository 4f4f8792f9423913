// The editor at its zoom steps, on a real plug-in object with the real artwork: the size the host
// is told before and after open, the step chosen from the logo's menu (stored for the user, the
// host asked, the panel built anew with its A/B slots), a host that refuses the new size, the
// desktop's default, and the same gestures reaching the same controls at every step.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/PanelMouse.h"
#include "editor/PluginGUI.h"
#include "editor/PanelEditor.h"
#include "model/ParameterTable.h"
#include "presets/PresetTestSupport.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"

namespace {

// What the host answers to a new editor size, and what it saw.
struct THostState {
  bool AcceptResize = true;
  std::vector<std::pair<int, int>> SizeRequests;
  std::vector<std::pair<int, int>> RectsDuringResize;  // effEditGetRect asked from inside the request
  std::vector<std::string> Edits;                      // begin and end edit as "B1", "E1"
  TCustomVSTMidiPlugin* Plugin = nullptr;
};
THostState gHost;

std::pair<int, int> RectOf(TCustomVSTMidiPlugin& Plugin) {
  vst::ERect* rect = nullptr;
  Plugin.dispatcher(vst::effEditGetRect, 0, 0, &rect, 0.0f);
  return rect != nullptr ? std::pair{rect->right - rect->left, rect->bottom - rect->top} : std::pair{0, 0};
}

vst::IntPtr ResizingHost(vst::AEffect*, vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void*, float) {
  switch (opcode) {
    case vst::audioMasterVersion: return 2400;
    case vst::audioMasterSizeWindow:
      gHost.SizeRequests.emplace_back(index, static_cast<int>(value));
      if (gHost.Plugin != nullptr) gHost.RectsDuringResize.push_back(RectOf(*gHost.Plugin));
      return gHost.AcceptResize ? 1 : 0;
    case vst::audioMasterBeginEdit: gHost.Edits.push_back("B" + std::to_string(index)); return 0;
    case vst::audioMasterEndEdit: gHost.Edits.push_back("E" + std::to_string(index)); return 0;
    default: return 0;
  }
}

class EditorZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gHost = {};
    Plugin = std::make_unique<TCustomVSTMidiPlugin>(&ResizingHost);
    gHost.Plugin = Plugin.get();
  }
  void TearDown() override {
    Plugin.reset();
    gHost = {};
  }

  PanelEditor& Editor() { return *static_cast<PanelEditor*>(Plugin->Editor()); }
  void Open() {
    Plugin->dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
    Panel = Editor().Panel();
    Idle();
  }
  void Close() {
    Plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
    Panel = nullptr;
  }
  void Idle() {
    Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    Panel = Editor().Panel();
  }
  // Opens the zoom menu from the logo and chooses Step, as the user does.
  void ChooseZoom(int Step) {
    Mouse.Click(Panel->RowControl(panel::TRow::ZoomButton), 20, 10);
    TZoomMenu& menu = *Panel->ZoomMenu();
    ASSERT_TRUE(menu.Visible());
    const TRect item = menu.ItemRect(panel::ZoomStepIndex(Step));
    const int x = (item.Left + item.Right) / 2 - menu.Left(), y = (item.Top + item.Bottom) / 2 - menu.Top();
    Mouse.Click(menu, x, y);
    EXPECT_FALSE(menu.Visible());
    Idle();
  }
  std::string StoredZoom() {
    std::ifstream file(UserFile);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  testsupport::TTempFolder Folder;
  testsupport::TIsolatedSettings Settings{Folder.Path()};
  std::string UserFile = (Folder.Path() / "user.conf").string();
  testsupport::TScopedEnvironment UserSettings{"ZUL5_USER_SETTINGS_FILE", UserFile};
  testsupport::TScopedEnvironment DesktopScale{"GDK_SCALE", ""};
  testsupport::TScriptedDialogs Dialogs;
  std::unique_ptr<TCustomVSTMidiPlugin> Plugin;
  TPluginGUI* Panel = nullptr;
  testsupport::TPanelMouse Mouse{Panel};
};

TEST_F(EditorZoomTest, TheRectIsTheZoomedSizeBeforeAndAfterOpen) {
  std::ofstream(UserFile) << "Zoom=150\n";
  EXPECT_EQ(RectOf(*Plugin), (std::pair{771, 621}));
  Open();
  EXPECT_EQ(RectOf(*Plugin), (std::pair{771, 621}));
  EXPECT_EQ(Panel->Step(), 150);
  EXPECT_EQ(Panel->Form().Width(), 771);
  EXPECT_EQ(Panel->Form().Height(), 621);
  Close();
  EXPECT_EQ(RectOf(*Plugin), (std::pair{771, 621}));
}

// A step the user chose: stored at once, the host asked for the new size (and answered the new
// rect when it asked from inside that request), the panel built anew at the step with its A/B
// slots; the next editor opens at it.
TEST_F(EditorZoomTest, AChosenStepResizesThePanelAndIsRemembered) {
  Open();
  Plugin->setParameter(2, 0.3f);
  Idle();
  Mouse.Click(*Panel->ABButton, 10, 10);  // slot B
  Idle();
  const TPluginGUI::TSlots slots = Panel->Slots();
  ChooseZoom(175);
  EXPECT_EQ(gHost.SizeRequests, (std::vector<std::pair<int, int>>{{900, 725}}));
  EXPECT_EQ(gHost.RectsDuringResize, (std::vector<std::pair<int, int>>{{900, 725}}));
  ASSERT_NE(Panel, nullptr);
  EXPECT_EQ(Panel->Step(), 175);
  EXPECT_EQ(RectOf(*Plugin), (std::pair{900, 725}));
  EXPECT_EQ(Panel->ABIndex(), 1);
  EXPECT_TRUE(Panel->ABButton->GetActive());
  for (int slot = 0; slot < 2; ++slot)
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(Panel->SlotValue(slot, i), slots.Values[slot][i]) << i;
  Idle();  // the new panel's first serve shows the program
  EXPECT_EQ(Panel->AttackKnob->Position(), static_cast<int>(std::lround(1000.0 * double{Plugin->getParameter(2)})));
  EXPECT_NE(StoredZoom().find("Zoom=175"), std::string::npos);
  Close();
  auto again = std::make_unique<TCustomVSTMidiPlugin>(&ResizingHost);
  EXPECT_EQ(RectOf(*again), (std::pair{900, 725}));
}

// A gesture open on the old panel (a wheel burst) gets its end when the panel is rebuilt.
TEST_F(EditorZoomTest, AGestureOpenDuringAZoomChangeIsEnded) {
  Open();
  Mouse.Wheel(*Panel->ThresholdKnob, 1);
  Idle();
  EXPECT_EQ(gHost.Edits, (std::vector<std::string>{"B1"}));
  ChooseZoom(125);
  EXPECT_EQ(Panel->Step(), 125);
  EXPECT_EQ(gHost.Edits, (std::vector<std::string>{"B1", "E1"}));
}

// A host that keeps the window's size: the panel stays as it is and says to reopen the editor,
// which then opens at the new step.
TEST_F(EditorZoomTest, AHostThatRefusesTheSizeKeepsThePanelAndAsksForAReopen) {
  gHost.AcceptResize = false;
  Open();
  TPluginGUI* before = Panel;
  ChooseZoom(200);
  EXPECT_EQ(gHost.SizeRequests.size(), 1u);
  EXPECT_EQ(Panel, before);
  EXPECT_EQ(Panel->Step(), 100);
  EXPECT_EQ(RectOf(*Plugin), (std::pair{514, 414}));
  Idle();
  EXPECT_EQ(Dialogs.Messages, (std::vector<std::string>{PanelEditor::kReopenText}));
  Close();
  Open();
  EXPECT_EQ(Panel->Step(), 200);
  EXPECT_EQ(RectOf(*Plugin), (std::pair{1028, 828}));
}

// Without a stored step (or with one that is no step) the desktop's scale decides, rounded to
// the nearest step.
TEST_F(EditorZoomTest, TheFirstDefaultComesFromTheDesktop) {
  const struct {
    const char* Stored;
    const char* GdkScale;
    int Expected;
  } cases[] = {{"", "", 100}, {"", "2", 200}, {"Zoom=133\n", "2", 200}, {"Zoom=125\n", "2", 125}, {"Zoom=x\n", "", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Stored) + " / GDK_SCALE=" + c.GdkScale);
    std::ofstream(UserFile, std::ios::trunc) << c.Stored;
    testsupport::TScopedEnvironment scale("GDK_SCALE", c.GdkScale);
    TCustomVSTMidiPlugin plugin(&ResizingHost);
    EXPECT_EQ(static_cast<PanelEditor*>(plugin.Editor())->Zoom(), c.Expected);
  }
}

// The gestures of the editor tests, at 100 % and 150 %: a press at the same logical point reaches
// the same control, and the same logical drag sets the same value.
TEST_F(EditorZoomTest, TheSameGesturesReachTheSameControlsAtEveryStep) {
  struct TDrag {
    panel::TRow Row;
    int X, Y, Travel;  // logical pixels from the control's corner; Travel upwards, even (whole pixels at 150 %)
    int Parameter;
  };
  const TDrag drags[] = {{panel::TRow::ThresholdKnob, 42, 42, 36, 1}, {panel::TRow::AttackKnob, 30, 50, 12, 2},
                         {panel::TRow::RatioKnob, 34, 34, 22, 8},     {panel::TRow::RangeKnob, 20, 40, -16, 6},
                         {panel::TRow::KeyLeftSelector, 10, 10, 8, 15}};
  std::vector<float> results[2];
  for (const int step : {100, 150}) {
    SCOPED_TRACE(step);
    Plugin = std::make_unique<TCustomVSTMidiPlugin>(&ResizingHost);  // the same program at each step
    gHost.Plugin = Plugin.get();
    Editor().SetZoom(step);
    Open();
    ASSERT_EQ(Panel->Step(), step);
    // Every control is found at its own logical centre.
    for (const panel::TControlRow& row : panel::kRows) {
      if (row.Place == panel::TPlace::MidiStrip) continue;  // hidden until the strip is shown
      if (row.Kind == panel::TKind::Curve) continue;        // takes no presses
      const panel::TBox box = panel::PanelBounds(row);
      const int x = panel::Scaled(box.Left + box.Width / 2, step), y = panel::Scaled(box.Top + box.Height / 2, step);
      EXPECT_EQ(Panel->Form().ControlAt(x, y), &Panel->RowControl(row.Row)) << row.Name;
    }
    for (const TDrag& drag : drags) {
      TCustomDIBControl& control = Panel->RowControl(drag.Row);
      const int x = panel::Scaled(drag.X, step), y = panel::Scaled(drag.Y, step);
      Mouse.Press(control, x, y);
      Mouse.Move(control, x, y - panel::Scaled(drag.Travel, step));
      Mouse.Release(control, x, y - panel::Scaled(drag.Travel, step));
      Idle();
      results[step == 150].push_back(Plugin->getParameter(drag.Parameter));
    }
    Close();
  }
  EXPECT_EQ(results[0], results[1]);
}

// The tool tip and the zoom menu lie wholly inside the panel at every step, wherever the pointer
// rests.
TEST_F(EditorZoomTest, ToolTipAndMenuStayInsideThePanelAtEveryStep) {
  for (const int step : panel::kZoomSteps) {
    SCOPED_TRACE(step);
    Editor().SetZoom(step);
    Open();
    const TRect panelRect{0, 0, Panel->Width(), Panel->Height()};
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{Panel->Width() - 1, Panel->Height() - 1},
                               std::pair{Panel->Width() - 1, 0}, std::pair{0, Panel->Height() - 1},
                               std::pair{Panel->Width() / 2, Panel->Height() / 2}}) {
      Panel->ShowHint(x, y, "Stereo Link follows both channels");
      const TRect tip = Panel->ToolTip()->BoundsRect();
      EXPECT_EQ(Intersection(tip, panelRect), tip) << x << "," << y;
      EXPECT_FALSE(tip.Contains(x, y)) << "the pointer's own point stays free";
    }
    Panel->HideHint();
    Panel->OpenZoomMenu();
    const TRect menu = Panel->ZoomMenu()->BoundsRect();
    EXPECT_EQ(Intersection(menu, panelRect), menu);
    Close();
  }
}

}  // namespace
