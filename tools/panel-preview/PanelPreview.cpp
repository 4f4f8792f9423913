// zul5-panel-preview-<build>: creates a plug-in object of this build, opens its editor without a
// window, runs the first refresh as the editor's idle call does and writes the composed panel
// as a PNG file. zul5-panel-preview picks the build and starts this program.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/PluginGUI.h"
#include "editor/PanelEditor.h"
#include "tools/panel-preview/PanelPoints.h"
#include "tools/panel-preview/PngWriter.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "model/ParameterTable.h"

namespace {

// Printed on standard error, with status 2, whenever ParseArguments rejects the command line.
constexpr const char* kUsage =
    "usage: zul5-panel-preview [--build Stereo|Stereo_SC|Mono_SC] [--program N] [--set NAME=VALUE]...\n"
    "                          [--meters L,R] [--midi-strip] [--press CONTROL] [--edit NAME]\n"
    "                          [--message TEXT | --question TEXT] [--zoom PERCENT] [--zoom-menu]\n"
    "                          [--hint CONTROL] [--view [--pause]] [--crop LEFT,TOP,WIDTH,HEIGHT] OUT.png\n"
    "  NAME is a parameter name as the host shows it (for example Thrshold or \"MIDI Ch\"), VALUE 0..1;\n"
    "  CONTROL a component of the panel (for example LoadButton); --edit opens the typed-value\n"
    "  entry over the value field of parameter NAME; --message and --question put up the panel's\n"
    "  box with TEXT (\\n for a line break); --zoom draws the panel at 100, 125, 150, 175 or 200 %;\n"
    "  --zoom-menu opens the logo's zoom menu; --hint shows the tool tip of CONTROL; --view opens the\n"
    "  activity view and plays six seconds of drum-like bursts through the plug-in, --pause pauses\n"
    "  it half a second before the end; --crop writes only that part of the panel, given in pixels\n"
    "  at 100 %.\n";

// Program and Edit stay -1 when not given. Values keeps every --set in command-line order. Crop is
// in pixels at 100 % and is scaled to the zoom only when the picture is cut.
struct TOptions {
  int Program = -1;
  std::vector<std::pair<int, float>> Values;
  std::optional<std::pair<float, float>> Meters;
  bool MidiStrip = false;
  std::string Press;
  int Edit = -1;
  std::optional<TDialogRequest> Box;
  int Zoom = 100;
  std::optional<panel::TBox> Crop;
  bool ZoomMenu = false;
  std::string Hint;
  bool View = false;
  bool Pause = false;
  std::string Output;
};

// "\n" typed on a command line as the two characters becomes a line break.
std::string WithTypedLineBreaks(const std::string& Text) {
  std::string result;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    // A backslash at the end, or one followed by anything but n, is copied unchanged.
    if (Text[i] == '\\' && i + 1 < Text.size() && Text[i + 1] == 'n') {
      result += '\n';
      ++i;
    } else {
      result += Text[i];
    }
  }
  return result;
}

// The host callback answers the version query with 2400 and every other request with 0.
vst::IntPtr Host(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

bool SameName(const std::string& A, const char* B) {
  const std::string b(B);
  // Names must have the same length and match letter by letter, ignoring case. "thrshold" matches
  // Thrshold, but the prefix "Thr" does not.
  return A.size() == b.size() && std::equal(A.begin(), A.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool ParseFloat(const std::string& Text, float& Value) {
  char* end = nullptr;
  Value = std::strtof(Text.c_str(), &end);
  // The whole text must be a number. "0.5" passes; "0.5x" fails because strtof stops at x; an
  // empty text fails.
  return !Text.empty() && end != nullptr && *end == '\0';
}

bool ParseSetting(const std::string& Text, TOptions& Options) {
  // The text is split at the first '=', so a name may contain spaces, as in "MIDI Ch=0.5", but not
  // '='. The first parameter whose name matches takes the value.
  const auto equals = Text.find('=');
  if (equals == std::string::npos) return false;
  const std::string name = Text.substr(0, equals);
  float value = 0.0f;
  if (!ParseFloat(Text.substr(equals + 1), value)) return false;
  for (int i = 0; i < kNumParams; ++i) {
    if (SameName(name, ParameterNames[i])) {
      Options.Values.emplace_back(i, value);
      return true;
    }
  }
  return false;
}

bool ParseMeters(const std::string& Text, TOptions& Options) {
  const auto comma = Text.find(',');
  float left = 0.0f, right = 0.0f;
  if (comma == std::string::npos || !ParseFloat(Text.substr(0, comma), left) ||
      !ParseFloat(Text.substr(comma + 1), right))
    return false;
  // For example, "0.8,0.6" sets the left meter to 0.8 and the right one to 0.6.
  Options.Meters = {left, right};
  return true;
}

// Six seconds of drum-like bursts over a quiet floor, in blocks of 256 frames at 44.1 kHz, with
// the editor's idle call every four blocks, as a host would run them. With Pause the view's
// pause is pressed half a second before the end.
void PlayBursts(TCustomVSTMidiPlugin& Plugin, TPluginGUI& Panel, bool Pause) {
  constexpr float kRate = 44100.0f;
  constexpr int kBlock = 256;
  // 6 × 44100 + 4410 = 269010 frames. In blocks of 256 that is 1051 blocks, and the last one runs
  // 46 frames past the end.
  constexpr int kFrames = 6 * 44100 + 4410;  // ends 0.1 s into a burst
  constexpr double kLevels[] = {0.7, 0.35, 0.55, 0.2};  // each burst's peak, in turn
  Plugin.dispatcher(vst::effSetSampleRate, 0, 0, nullptr, kRate);
  Plugin.dispatcher(vst::effSetBlockSize, 0, kBlock, nullptr, 0.0f);
  Plugin.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0.0f);
  std::vector<float> input(kBlock), outputs[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
  std::vector<float*> inputPointers(variant::kNumInputs, input.data());
  float* outputPointers[2] = {outputs[0].data(), outputs[1].data()};
  std::uint32_t noise = 0x2545F491u;
  for (int start = 0, block = 0; start < kFrames; start += kBlock, ++block) {
    for (int i = 0; i < kBlock; ++i) {
      const int frame = start + i;
      // t is the time since the latest half-second mark, so a burst starts every 22050 frames. Its
      // peak takes kLevels in turn, it decays with a 30 ms time constant, and 0.0004 is the floor.
      // At frame 22050 the second burst starts at 0.35.
      const double t = std::fmod(frame / static_cast<double>(kRate), 0.5);
      const double level = kLevels[(frame / 22050) % 4] * std::exp(-t / 0.03) + 0.0004;
      // A 32-bit xorshift generator with a fixed seed, so every run feeds the same input. Dividing
      // by 2^32 and rescaling gives noise from -1 up to just below 1.
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const double white = static_cast<double>(noise) / 4294967296.0 * 2.0 - 1.0;
      input[static_cast<std::size_t>(i)] = static_cast<float>(level * white);
    }
    // The one mono buffer is handed to every input, side-chains included.
    Plugin.processReplacing(inputPointers.data(), outputPointers, kBlock);
    // Idle runs after blocks 3, 7, 11 and so on: once per 1024 frames, about 43 times a second.
    if (block % 4 == 3) Plugin.dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    // The click happens in one block only, the one crossing frame 269010 − 22050 = 246960, which
    // starts at 246784.
    if (Pause && start < kFrames - 22050 && start + kBlock >= kFrames - 22050) ClickOnForm(Panel, *Panel.ActivityView(), Panel.ActivityView()->PauseRect());
  }
  // One last idle lets the editor take in what the final blocks produced.
  Plugin.dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
}

bool ParseArguments(int argc, char** argv, TOptions& Options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // hasValue only says that another argument follows. An option given last without its value
    // falls to the final branch and fails, since it starts with '-'.
    const bool hasValue = i + 1 < argc;
    if (arg == "--build" && hasValue) {
      ++i;  // the launcher chose this program by it
    } else if (arg == "--program" && hasValue) {
      Options.Program = std::atoi(argv[++i]);
      if (Options.Program < 0 || Options.Program >= kNumPrograms) return false;
    } else if (arg == "--set" && hasValue) {
      if (!ParseSetting(argv[++i], Options)) return false;
    } else if (arg == "--meters" && hasValue) {
      if (!ParseMeters(argv[++i], Options)) return false;
    } else if (arg == "--midi-strip") {
      Options.MidiStrip = true;
    } else if (arg == "--zoom" && hasValue) {
      Options.Zoom = std::atoi(argv[++i]);
      // Only zoom levels that panel::ZoomStepIndex knows are accepted.
      if (panel::ZoomStepIndex(Options.Zoom) < 0) return false;
    } else if (arg == "--crop" && hasValue) {
      panel::TBox box;
      // The crop must be non-empty and lie wholly inside the panel at 100 %, checked against
      // kWidth and kHeight.
      if (std::sscanf(argv[++i], "%d,%d,%d,%d", &box.Left, &box.Top, &box.Width, &box.Height) != 4 || box.Empty() ||
          box.Left < 0 || box.Top < 0 || box.Right() > panel::kWidth || box.Bottom() > panel::kHeight)
        return false;
      Options.Crop = box;
    } else if (arg == "--view") {
      Options.View = true;
    } else if (arg == "--pause") {
      Options.Pause = true;
    } else if (arg == "--zoom-menu") {
      Options.ZoomMenu = true;
    } else if (arg == "--hint" && hasValue) {
      Options.Hint = argv[++i];
    } else if (arg == "--press" && hasValue) {
      Options.Press = argv[++i];
    } else if (arg == "--edit" && hasValue) {
      const std::string name = argv[++i];
      // The loop does not stop at a match; a name that matches nothing leaves Edit at -1 and
      // fails.
      for (int index = 0; index < kNumParams; ++index)
        if (SameName(name, ParameterNames[index])) Options.Edit = index;
      if (Options.Edit < 0) return false;
    } else if ((arg == "--message" || arg == "--question") && hasValue) {
      Options.Box = TDialogRequest{arg == "--message" ? TDialogKind::Message : TDialogKind::Question,
                                   WithTypedLineBreaks(argv[++i]), {}};
    } else if (!arg.empty() && arg[0] != '-' && Options.Output.empty()) {
      Options.Output = arg;
    } else {
      return false;
    }
  }
  return !Options.Output.empty();
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (!ParseArguments(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  auto plugin = std::make_unique<TCustomVSTMidiPlugin>(&Host);
  // The program is applied before the --set values, so those override its values.
  if (options.Program >= 0) plugin->dispatcher(vst::effSetProgram, 0, options.Program, nullptr, 0.0f);
  for (const auto& [index, value] : options.Values) plugin->setParameter(index, value);

  // The zoom is set before the editor opens. The idle call right after the open runs the first
  // refresh.
  static_cast<PanelEditor*>(plugin->Editor())->SetZoom(options.Zoom);
  plugin->dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
  plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
  TPluginGUI& panel = *static_cast<PanelEditor*>(plugin->Editor())->Panel();
  if (options.Meters) {
    panel.GainMeterLeft->SetPosition(options.Meters->first);
    panel.GainMeterRight->SetPosition(options.Meters->second);
  }
  // Later steps act on the open panel in a fixed order: MIDI strip, press, value entry, zoom menu,
  // activity view, tool tip, box.
  if (options.MidiStrip) ClickOnForm(panel, *panel.MidiSetupButton);
  if (!options.Press.empty()) {
    const TCustomDIBControl* control = panel.FindComponent(options.Press);
    if (control == nullptr) {
      std::fprintf(stderr, "zul5-panel-preview: the panel has no control %s\n", options.Press.c_str());
      return 2;
    }
    // No release follows, so the panel is captured with the control held down.
    PressOnForm(panel, *control);
  }
  if (options.Edit >= 0) {
    if (panel.ValueLabel(options.Edit) == nullptr) {
      std::fprintf(stderr, "zul5-panel-preview: %s has no value field\n", ParameterNames[options.Edit]);
      return 2;
    }
    panel.OpenValueEntry(options.Edit);
  }
  if (options.ZoomMenu) panel.OpenZoomMenu();
  if (options.View) {
    ClickOnForm(panel, *panel.CurveDisplay);
    PlayBursts(*plugin, panel, options.Pause);
  }
  if (!options.Hint.empty()) {
    const TCustomDIBControl* control = panel.FindComponent(options.Hint);
    // Only a control with ShowHint set is accepted; its tool tip appears at the control's press
    // point.
    if (control == nullptr || !control->ShowHint) {
      std::fprintf(stderr, "zul5-panel-preview: the panel has no control %s with a tool tip\n", options.Hint.c_str());
      return 2;
    }
    const TPanelPoint point = PressPoint(*control);
    panel.ShowHint(point.X, point.Y, control->Hint);
  }
  std::unique_ptr<TRunningDialog> box;
  if (options.Box) box = panel.StartBox(*options.Box);
  panel.FormPaint();
  panel.Form().Repaint();
  TDIBSurface picture;
  if (options.Crop) {
    // The crop is given at 100 %; At(panel.Step()) scales it to the zoomed canvas before the
    // pixels are copied.
    const panel::TBox crop = options.Crop->At(panel.Step());
    picture.Resize(crop.Width, crop.Height);
    picture.Copy(panel.Form().Canvas().Image(), crop.Left, crop.Top, crop.Width, crop.Height, 0, 0);
  }
  // Without a crop, the whole form canvas is written.
  if (!WritePng(options.Output, options.Crop ? picture : panel.Form().Canvas())) {
    std::fprintf(stderr, "zul5-panel-preview: cannot write %s\n", options.Output.c_str());
    return 1;
  }
  box.reset();  // the box belongs to the panel, which closing the editor takes away
  plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
  return 0;
}
