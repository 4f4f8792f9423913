// The activity view on a real plug-in object: a click on the curve window opens it, the close
// mark, a click on its curve or Escape closes it; the plug-in traces only while it is open; what
// the audio did shows up at the next idle call, and the pause freezes the picture while the
// audio runs on. And the history's columns: gaps where entries are missing, never invented.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor/ActivityHistory.h"
#include "editor/PanelEditor.h"
#include "editor/PanelMouse.h"
#include "editor/PluginGUI.h"
#include "editor/SyntheticPanelArt.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"

namespace {

vst::IntPtr Host(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

class ActivityViewTest : public ::testing::Test {
 public:
  void SetUp() override {
    Plugin = std::make_unique<TCustomVSTMidiPlugin>(&Host);
    Plugin->dispatcher(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Plugin->dispatcher(vst::effSetBlockSize, 0, 512, nullptr, 0.0f);
    Plugin->dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    Editor().ArtSource = [](int) { return synthetic::MakePanelArt(); };
    Plugin->dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
    Panel = Editor().Panel();
    Idle();
  }
  PanelEditor& Editor() { return *static_cast<PanelEditor*>(Plugin->Editor()); }
  void Idle() { Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f); }
  // Blocks of 512 frames of a noise (peaks about Level).
  void Play(int Blocks, float Level = 1.0f) {
    std::vector<float> in(512), out(512);
    std::uint32_t state = 1;
    for (float& v : in) {
      state = state * 1664525u + 1013904223u;
      v = Level * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
    }
    std::vector<float*> inputs(static_cast<std::size_t>(variant::kNumInputs), in.data());
    float* outputs[2] = {out.data(), out.data()};
    for (int b = 0; b < Blocks; ++b) Plugin->processReplacing(inputs.data(), outputs, 512);
  }
  void ClickIn(const TCustomDIBControl& Control, const TRect& Part) {
    Mouse.Click(Control, (Part.Left + Part.Right) / 2, (Part.Top + Part.Bottom) / 2);
  }
  void OpenView() {
    Mouse.Click(*Panel->CurveDisplay, 10, 10);
    ASSERT_TRUE(Panel->ActivityViewOpen());
  }
  ActivityRing& Ring() { return Plugin->Core().Activity(); }

  std::unique_ptr<TCustomVSTMidiPlugin> Plugin;
  TPluginGUI* Panel = nullptr;
  testsupport::TPanelMouse Mouse{Panel};
};

TEST_F(ActivityViewTest, EachWayOfClosingClosesAndThePluginTracesOnlyWhileOpen) {
  enum class TWay { CloseMark, ItsCurve, Escape };
  for (const TWay way : {TWay::CloseMark, TWay::ItsCurve, TWay::Escape}) {
    SCOPED_TRACE(static_cast<int>(way));
    EXPECT_FALSE(Ring().Wanted());
    OpenView();
    EXPECT_TRUE(Ring().Wanted());
    TActivityView& view = *Panel->ActivityView();
    switch (way) {
      case TWay::CloseMark: ClickIn(view, view.CloseRect()); break;
      case TWay::ItsCurve: ClickIn(view, view.CurveRect()); break;
      case TWay::Escape: EXPECT_TRUE(Editor().KeyDown(TEntryKey::Escape, 0)); break;
    }
    EXPECT_FALSE(Panel->ActivityViewOpen());
    EXPECT_FALSE(Ring().Wanted());
  }
  // With the view closed, Escape stays the host's.
  EXPECT_FALSE(Editor().KeyDown(TEntryKey::Escape, 0));
  // A press elsewhere on the view does nothing, and is not passed to the knobs beneath it.
  OpenView();
  const float before = Plugin->getParameter(kParamLowCut);
  ClickIn(*Panel->ActivityView(), Panel->ActivityView()->HistoryRect());
  EXPECT_TRUE(Panel->ActivityViewOpen());
  EXPECT_EQ(Plugin->getParameter(kParamLowCut), before);
}

TEST_F(ActivityViewTest, TheAudioShowsAtTheNextIdleAndThePauseFreezesThePicture) {
  OpenView();
  TActivityFeed& feed = *Panel->ActivityView()->Feed();
  Play(10);
  EXPECT_EQ(feed.History().Count(), 0);  // not before the idle call
  Idle();
  EXPECT_EQ(feed.History().Count(), 10);
  EXPECT_EQ(feed.History().NewestFrame(), 5120u);
  EXPECT_NE(Panel->ActivityView()->NumberText(0), "");
  Panel->Form().Repaint();
  EXPECT_FALSE(Panel->ActivityView()->NeedsPaint());
  ClickIn(*Panel->ActivityView(), Panel->ActivityView()->PauseRect());
  ASSERT_TRUE(Panel->ActivityView()->Paused());
  Panel->Form().Repaint();
  Play(10);
  Idle();
  EXPECT_EQ(feed.History().NewestFrame(), 5120u);
  EXPECT_FALSE(Panel->ActivityView()->NeedsPaint());
  // Running on: what came during the pause is a gap; the picture moves again.
  ClickIn(*Panel->ActivityView(), Panel->ActivityView()->PauseRect());
  Panel->Form().Repaint();
  Play(2);
  Idle();
  EXPECT_EQ(feed.History().NewestFrame(), 22u * 512u);
  EXPECT_TRUE(Panel->ActivityView()->NeedsPaint());
  std::vector<GateActivity> columns(22);
  feed.History().Columns(22 * 512, 512, 22, columns.data());
  for (int c = 10; c < 20; ++c) EXPECT_EQ(columns[static_cast<std::size_t>(c)].Frames, 0) << c;
  EXPECT_GT(columns[20].Frames, 0);
}

// The numbers show one moment (the key, output and gain of one entry) and hold it for 125 ms of
// audio, so that they can be read.
TEST_F(ActivityViewTest, TheNumbersHoldAReadingForAnEighthOfASecond) {
  OpenView();
  TActivityView& view = *Panel->ActivityView();
  EXPECT_EQ(view.NumberText(0), "");
  Play(1);
  Idle();
  const std::string loud = view.NumberText(0);
  ASSERT_NE(loud, "");
  Play(5, 0.1f);  // 53 ms
  Idle();
  EXPECT_EQ(view.NumberText(0), loud);
  Play(12, 0.1f);
  Idle();
  // The same noise 20 dB down, through the same (linear) key filters.
  EXPECT_NEAR(std::stod(view.NumberText(0)), std::stod(loud) - 20.0, 0.11);
}

// The caption says which key the gate uses; this build has no side-chain inputs, so Ext keys
// from the input.
TEST_F(ActivityViewTest, TheCaptionNamesTheKeyTheGateUses) {
  OpenView();
  const struct {
    float Value;
    const char* Caption;
  } cases[] = {{0.0f, "key: input, filtered"}, {0.5f, "key: input, filtered"}, {1.0f, "key: MIDI notes"}};
  for (const auto& c : cases) {
    Plugin->setParameter(kParamSideChain, c.Value);
    Idle();
    EXPECT_EQ(Panel->ActivityView()->KeySource(), c.Caption) << c.Value;
  }
}

GateActivity Entry(std::uint64_t Start, int Frames, float Key, float Gain) {
  GateActivity entry;
  entry.StartFrame = Start;
  entry.Frames = Frames;
  entry.KeyPeak = Key;
  entry.OutputPeak = Key * Gain;
  entry.DeepestGain = Gain;
  return entry;
}

// Columns of 256 frames over [0, 2048): entries at 512..1024 and 1536..2048, a hole between.
TEST(ActivityHistory, ColumnsMergeWhatOverlapsAndMarkGapsAndTheTimeBeforeTheRecord) {
  TActivityHistory history;
  history.Add(Entry(512, 300, 0.5f, 1.0f));
  history.Add(Entry(812, 212, 0.25f, 0.1f));
  history.Add(Entry(1536, 512, 0.125f, 0.5f));
  std::vector<GateActivity> columns(8);
  history.Columns(2048, 256, 8, columns.data());
  struct TExpect {
    int Frames;  // -1 before the record, 0 a gap, else the frames of the entries that overlap
    float Key, Gain;
  };
  const TExpect expected[8] = {{-1, 0, 1}, {-1, 0, 1}, {300, 0.5f, 1.0f}, {512, 0.5f, 0.1f},
                               {0, 0, 1},  {0, 0, 1},  {512, 0.125f, 0.5f}, {512, 0.125f, 0.5f}};
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(columns[static_cast<std::size_t>(c)].Frames, expected[c].Frames);
    if (expected[c].Frames <= 0) continue;
    EXPECT_EQ(columns[static_cast<std::size_t>(c)].KeyPeak, expected[c].Key);
    EXPECT_EQ(columns[static_cast<std::size_t>(c)].DeepestGain, expected[c].Gain);
  }
  // An entry that goes back in time (the plug-in was set up anew) starts the record again.
  history.Add(Entry(0, 256, 0.5f, 1.0f));
  EXPECT_EQ(history.Count(), 1);
  // The oldest go once the array is full.
  for (int i = 1; i <= TActivityHistory::kCapacity; ++i) history.Add(Entry(256u * static_cast<unsigned>(i), 256, 0.1f, 1.0f));
  EXPECT_EQ(history.Count(), TActivityHistory::kCapacity);
  EXPECT_EQ(history.At(0).StartFrame, 256u);
}

}  // namespace
