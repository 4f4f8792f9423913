// The CLAP plug-ins' editor in a real X server, as a CLAP host embeds it: the GUI extension's
// calls, the host's timer idling the window (no thread of ours), and a drag on the Threshold
// knob that reaches the host as a gesture begin, values and a gesture end, in that order, all on
// the host's main thread, taken out with a flush the plug-in asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "editor/PanelTable.h"
#include "support/ClapTestHost.h"
#include "window/X11TestHost.h"

namespace {

using namespace std::chrono_literals;

// The host's side: timers, flush requests, resize requests; what it was told, with the thread.
struct TGuiHost {
  // The thread that builds the host counts as the main thread; every callback is compared against
  // it.
  std::thread::id Main = std::this_thread::get_id();
  std::vector<std::uint32_t> Timers;  // registered periods
  // Timer unregistrations; the test expects exactly one after the GUI is destroyed.
  int Unregistered = 0;
  // Requests for a flush, counted by the third params callback.
  int FlushRequests = 0;
  // Callbacks made on any thread but Main; must stay zero.
  int OffThreadCalls = 0;
  // Registration records the period and hands out id 7, the id the test later passes to OnTimer;
  // unregistration only counts.
  clap::HostTimerSupport TimerSupport{
      [](const clap::Host* H, std::uint32_t Period, clap::Id* Id) {
        auto& self = Self(H);
        self.Check();
        self.Timers.push_back(Period);
        *Id = 7;
        return true;
      },
      [](const clap::Host* H, clap::Id) {
        Self(H).Check();
        ++Self(H).Unregistered;
        return true;
      }};
  // The first two params callbacks only check the thread; the third counts flush requests.
  clap::HostParams Params{[](const clap::Host* H, std::uint32_t) { Self(H).Check(); },
                          [](const clap::Host* H, clap::Id, std::uint32_t) { Self(H).Check(); },
                          [](const clap::Host* H) {
                            Self(H).Check();
                            ++Self(H).FlushRequests;
                          }};
  // HostData is this object, which every static callback recovers through Self, so the struct must
  // stay where it was built. GetExtension answers only timer support and host params and returns
  // null for anything else.
  clap::Host Host{clap::kVersion, this, "ZUL-5 tests", "Quelvorn Audio", "", "1",
                  [](const clap::Host* H, const char* Id) -> const void* {
                    if (std::strcmp(Id, clap::kExtTimerSupport) == 0) return &Self(H).TimerSupport;
                    if (std::strcmp(Id, clap::kExtHostParams) == 0) return &Self(H).Params;
                    return nullptr;
                  },
                  [](const clap::Host*) {}, [](const clap::Host*) {}, [](const clap::Host*) {}};

  static TGuiHost& Self(const clap::Host* H) { return *static_cast<TGuiHost*>(H->HostData); }
  // Adds one for each call made off the main thread.
  void Check() { OffThreadCalls += std::this_thread::get_id() != Main; }
};

// The events a flush hands out.
struct TCollected {
  // Type and parameter id of each event, in the order received.
  std::vector<std::pair<std::uint16_t, clap::Id>> Events;
  std::vector<double> Values;
  // Gesture and value events both carry a parameter id, read through the struct matching the type;
  // only value events add to Values. Returning true accepts the event.
  clap::OutputEvents List{this, [](const clap::OutputEvents* L, const clap::EventHeader* E) {
                            auto& self = *static_cast<TCollected*>(L->Context);
                            const auto id = E->Type == clap::kEventParamValue
                                                ? reinterpret_cast<const clap::EventParamValue*>(E)->ParamId
                                                : reinterpret_cast<const clap::EventParamGesture*>(E)->ParamId;
                            self.Events.emplace_back(E->Type, id);
                            if (E->Type == clap::kEventParamValue)
                              self.Values.push_back(reinterpret_cast<const clap::EventParamValue*>(E)->Value);
                            return true;
                          }};
};

TEST(ClapGui, TheHostsTimerServesTheWindowAndADragReachesTheHostAsAGesture) {
  testsupport::TX11TestHost x11;
  // Ready is false without a working X server.
  ASSERT_TRUE(x11.Ready());
  TGuiHost host;
  testsupport::TClapFile file(ZUL5_CLAP_FILE);
  ASSERT_NE(file.Factory, nullptr);
  // Created with the TGuiHost's clap::Host, so every callback the plug-in makes lands in host.
  const clap::Plugin* plugin = file.Factory->CreatePlugin(file.Factory, &host.Host, "audio.quelvorn.zul-5.stereo");
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->Init(plugin));
  const auto* gui = static_cast<const clap::PluginGui*>(plugin->GetExtension(plugin, clap::kExtGui));
  const auto* timer = static_cast<const clap::PluginTimerSupport*>(plugin->GetExtension(plugin, clap::kExtTimerSupport));
  const auto* params = static_cast<const clap::PluginParams*>(plugin->GetExtension(plugin, clap::kExtParams));
  ASSERT_NE(gui, nullptr);
  ASSERT_NE(timer, nullptr);
  // Only an embedded X11 window is offered; floating X11 and Win32 are refused.
  EXPECT_TRUE(gui->IsApiSupported(plugin, clap::kWindowApiX11, false));
  EXPECT_FALSE(gui->IsApiSupported(plugin, clap::kWindowApiX11, true));
  EXPECT_FALSE(gui->IsApiSupported(plugin, clap::kWindowApiWin32, false));
  ASSERT_TRUE(gui->Create(plugin, clap::kWindowApiX11, false));
  // Creating the GUI registers exactly one timer; that timer is what drives the editor here.
  ASSERT_EQ(host.Timers.size(), 1u);
  EXPECT_TRUE(gui->SetScale(plugin, 1.0));
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(gui->GetSize(plugin, &width, &height));
  EXPECT_EQ(width, static_cast<std::uint32_t>(panel::kWidth));
  EXPECT_EQ(height, static_cast<std::uint32_t>(panel::kHeight));
  EXPECT_FALSE(gui->CanResize(plugin));
  // The hints start out as resizable, so the check below shows that the plug-in overwrote them.
  clap::GuiResizeHints hints{true, true, true, 1, 1};
  ASSERT_TRUE(gui->GetResizeHints(plugin, &hints));
  EXPECT_FALSE(hints.CanResizeHorizontally || hints.CanResizeVertically);
  // The panel has a fixed size, so any other size is refused.
  EXPECT_FALSE(gui->SetSize(plugin, width + 10, height));
  clap::HostWindowRef parent{};
  parent.Api = clap::kWindowApiX11;
  parent.X11 = x11.HostWindow();
  ASSERT_TRUE(gui->SetParent(plugin, &parent));
  ASSERT_TRUE(gui->Show(plugin));
  // One host timer tick with id 7, then a pause so the X server can deliver events.
  const auto tick = [&] {
    timer->OnTimer(plugin, 7);
    std::this_thread::sleep_for(5ms);
  };
  // Twenty ticks let the editor map its window inside the host's window before it is inspected.
  for (int i = 0; i < 20; ++i) tick();
  const std::vector<Window> children = x11.Children(x11.HostWindow());
  // Exactly one child window appears, sized like the panel.
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(x11.SizeOf(children[0]), std::make_pair(static_cast<int>(width), static_cast<int>(height)));

  // A drag upwards on the Threshold knob, the host's timer running all along.
  const panel::TBox knob = {29, 136, 84, 84};
  const int x = static_cast<int>(knob.CenterX()), y = static_cast<int>(knob.CenterY());
  double before = 0;
  // Threshold before the drag, to compare with the value afterwards.
  params->GetValue(plugin, kParamThreshold, &before);
  x11.MoveTo(children[0], x, y);
  x11.Flush();
  // A tick between X events lets the editor handle the press and each move separately.
  tick();
  x11.Button(true);
  x11.Flush();
  // Eight moves of 5 pixels upward, 40 in all; the check below expects the value to rise.
  for (int step = 1; step <= 8; ++step) {
    tick();
    x11.MoveTo(children[0], x, y - 5 * step);
    x11.Flush();
  }
  tick();
  x11.Button(false);
  x11.Flush();
  // Ticks after the release let the editor end the gesture and ask the host for a flush.
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_GE(host.FlushRequests, 1) << "the plug-in asks for a flush while the host processes nothing";
  TCollected out;
  // No input events; the plug-in writes its queued gesture and values into out.
  params->Flush(plugin, nullptr, &out.List);
  // At least a begin, one value and an end.
  ASSERT_GE(out.Events.size(), 3u);
  EXPECT_EQ(out.Events.front(), std::make_pair(static_cast<std::uint16_t>(clap::kEventParamGestureBegin), clap::Id{kParamThreshold}));
  EXPECT_EQ(out.Events.back(), std::make_pair(static_cast<std::uint16_t>(clap::kEventParamGestureEnd), clap::Id{kParamThreshold}));
  // Every event between begin and end must be a Threshold value.
  for (std::size_t i = 1; i + 1 < out.Events.size(); ++i)
    EXPECT_EQ(out.Events[i], std::make_pair(static_cast<std::uint16_t>(clap::kEventParamValue), clap::Id{kParamThreshold}));
  ASSERT_FALSE(out.Values.empty());
  double after = 0;
  params->GetValue(plugin, kParamThreshold, &after);
  EXPECT_GT(after, before);
  // Exact comparison: the last value sent matches the held value bit for bit.
  EXPECT_EQ(out.Values.back(), after) << "the last value sent is the value the plug-in holds";
  EXPECT_EQ(host.OffThreadCalls, 0);

  EXPECT_TRUE(gui->Hide(plugin));
  gui->Destroy(plugin);
  // Destroy releases the one timer and removes the child window.
  EXPECT_EQ(host.Unregistered, 1);
  x11.Flush();
  EXPECT_TRUE(x11.Children(x11.HostWindow()).empty());
  plugin->Destroy(plugin);
}

}  // namespace
