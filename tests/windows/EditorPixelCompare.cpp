// zul5-editor-compare: the Linux half of the editor window comparison.
//
//   zul5-editor-compare STATE WINDOWS.png LINUX.png
//
// Composes the panel of the Stereo build in the state a Windows test host left it in (STATE,
// written by zul5-editor-check): the same program, the A/B button clicked as often, then every
// parameter set to the value the host read back. It writes that panel to LINUX.png and
// compares it pixel for pixel with the screenshot WINDOWS.png (read with cairo). Differences
// are reported with their count, bounding box and a few examples; any difference fails.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "editor/PluginGUI.h"
#include "editor/PanelEditor.h"
#include "tools/panel-preview/PanelPoints.h"
#include "tools/panel-preview/PngWriter.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "windows/PanelState.h"

namespace {

constexpr int kExamples = 5;

vst::IntPtr QuietHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// The panel after the same session: its canvas is composed afresh, every control painted.
void Compose(TCustomVSTMidiPlugin& Plugin, const TPanelState& State) {
  Plugin.dispatcher(vst::effSetProgram, 0, State.Program, nullptr, 0.0f);
  Plugin.dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
  Plugin.dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
  TPluginGUI& panel = *static_cast<PanelEditor*>(Plugin.Editor())->Panel();
  for (int click = 0; click < State.ABClicks; ++click) ClickOnForm(panel, *panel.ABButton);
  for (int i = 0; i < kNumParams; ++i) Plugin.setParameter(i, State.Values[i]);
  Plugin.dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
  panel.FormPaint();
  panel.Form().Repaint();
}

struct TDifference {
  long Count = 0;
  TRect Box{PanelEditor::kWidth, PanelEditor::kHeight, 0, 0};
};

TDifference Compare(const TDIBSurface& Linux, cairo_surface_t* Windows) {
  TDifference difference;
  cairo_surface_flush(Windows);
  const unsigned char* data = cairo_image_surface_get_data(Windows);
  const int stride = cairo_image_surface_get_stride(Windows);
  for (int y = 0; y < Linux.Height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < Linux.Width(); ++x) {
      const std::uint32_t expected = Linux.Pixel(x, y) & 0xFFFFFFu;
      const std::uint32_t shown = row[x] & 0xFFFFFFu;
      if (expected == shown) continue;
      if (difference.Count < kExamples)
        std::fprintf(stderr, "  (%d, %d): Linux %06X, Windows %06X\n", x, y, static_cast<unsigned>(expected),
                     static_cast<unsigned>(shown));
      ++difference.Count;
      difference.Box = {std::min(difference.Box.Left, x), std::min(difference.Box.Top, y),
                        std::max(difference.Box.Right, x + 1), std::max(difference.Box.Bottom, y + 1)};
    }
  }
  return difference;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: zul5-editor-compare STATE WINDOWS.png LINUX.png\n", stderr);
    return 2;
  }
  TPanelState state;
  if (!ReadPanelState(argv[1], state)) {
    std::fprintf(stderr, "zul5-editor-compare: cannot read the state in %s\n", argv[1]);
    return 2;
  }
  auto plugin = std::make_unique<TCustomVSTMidiPlugin>(&QuietHost);
  Compose(*plugin, state);
  const TDIBSurface& linux = static_cast<PanelEditor*>(plugin->Editor())->Panel()->Form().Canvas();
  if (!WritePng(argv[3], linux)) {
    std::fprintf(stderr, "zul5-editor-compare: cannot write %s\n", argv[3]);
    return 2;
  }
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> windows(
      cairo_image_surface_create_from_png(argv[2]), &cairo_surface_destroy);
  if (cairo_surface_status(windows.get()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "zul5-editor-compare: cannot read %s\n", argv[2]);
    return 1;
  }
  const int width = cairo_image_surface_get_width(windows.get());
  const int height = cairo_image_surface_get_height(windows.get());
  if (width != linux.Width() || height != linux.Height()) {
    std::fprintf(stderr, "zul5-editor-compare: the screenshot is %d x %d, the panel %d x %d\n", width, height,
                 linux.Width(), linux.Height());
    return 1;
  }
  const TDifference difference = Compare(linux, windows.get());
  plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
  if (difference.Count != 0) {
    std::fprintf(stderr, "zul5-editor-compare: %ld of %d pixels differ, within (%d, %d)-(%d, %d)\n", difference.Count,
                 width * height, difference.Box.Left, difference.Box.Top, difference.Box.Right,
                 difference.Box.Bottom);
    return 1;
  }
  std::printf("zul5-editor-compare: the Windows panel equals the Linux panel (%d x %d pixels)\n", width, height);
  return 0;
}
