// The editor as CLAP's GUI extension: the panel embedded in the host's window (X11 on Linux,
// Win32 on Windows), opened at the step nearest the host's scale, in the sizes of the zoom
// steps only (no free resize), and idled by the host's timer where the host offers one (else
// the window's own fallback serves it).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "editor/PanelEditor.h"
#include "formats/clap/ClapInstance.h"

inline namespace ZUL5_VARIANT_SPACE {

namespace {

#if defined(_WIN32)
constexpr const char* kApi = clap::kWindowApiWin32;
#else
constexpr const char* kApi = clap::kWindowApiX11;
#endif
// How often the host's timer idles the editor, in milliseconds.
constexpr std::uint32_t kIdlePeriod = 20;

ClapInstance& InstanceOf(const clap::Plugin* Plugin) { return *static_cast<ClapInstance*>(Plugin->PluginData); }

bool GuiIsApiSupported(const clap::Plugin*, const char* Api, bool IsFloating) {
  return Api != nullptr && std::strcmp(Api, kApi) == 0 && !IsFloating;
}

bool GuiGetPreferredApi(const clap::Plugin*, const char** Api, bool* IsFloating) {
  if (Api == nullptr || IsFloating == nullptr) return false;
  *Api = kApi;
  *IsFloating = false;
  return true;
}

bool GuiCreate(const clap::Plugin* Plugin, const char* Api, bool IsFloating) {
  ClapInstance& I = InstanceOf(Plugin);
  if (!GuiIsApiSupported(Plugin, Api, IsFloating) || I.GuiCreated) return false;
  I.GuiCreated = true;
  I.Parent = nullptr;
  // With the host's timer the window needs no thread of its own.
  const auto* timers = I.HostExtension<clap::HostTimerSupport>(clap::kExtTimerSupport);
  I.Timer = clap::kInvalidId;
  if (timers != nullptr && timers->RegisterTimer != nullptr && !timers->RegisterTimer(I.Host, kIdlePeriod, &I.Timer))
    I.Timer = clap::kInvalidId;
  return true;
}

void GuiDestroy(const clap::Plugin* Plugin) {
  ClapInstance& I = InstanceOf(Plugin);
  if (!I.GuiCreated) return;
  if (I.Editor().IsOpen()) I.Editor().Close();
  const auto* timers = I.HostExtension<clap::HostTimerSupport>(clap::kExtTimerSupport);
  if (I.Timer != clap::kInvalidId && timers != nullptr && timers->UnregisterTimer != nullptr)
    timers->UnregisterTimer(I.Host, I.Timer);
  I.Timer = clap::kInvalidId;
  I.GuiCreated = false;
  I.Parent = nullptr;
}

// The panel opens at the zoom step nearest the host's scale (unless the user chose one).
bool GuiSetScale(const clap::Plugin* Plugin, double Scale) {
  if (!std::isfinite(Scale) || Scale < 0.5 || Scale > 4.0) return false;
  InstanceOf(Plugin).Editor().SetHostScale(static_cast<int>(std::lround(Scale * 100.0)));
  return true;
}

bool GuiGetSize(const clap::Plugin* Plugin, std::uint32_t* Width, std::uint32_t* Height) {
  if (Width == nullptr || Height == nullptr) return false;
  int width = 0, height = 0;
  InstanceOf(Plugin).Editor().Size(width, height);
  *Width = static_cast<std::uint32_t>(width);
  *Height = static_cast<std::uint32_t>(height);
  return true;
}

bool GuiCanResize(const clap::Plugin*) { return false; }
// The host may not drag the window's size: only the zoom steps resize it.
bool GuiGetResizeHints(const clap::Plugin*, clap::GuiResizeHints* Hints) {
  if (Hints == nullptr) return false;
  *Hints = {false, false, false, 0, 0};
  return true;
}

// Only the panel's own size is a size it can have.
bool GuiAdjustSize(const clap::Plugin* Plugin, std::uint32_t* Width, std::uint32_t* Height) {
  return GuiGetSize(Plugin, Width, Height);
}

bool GuiSetSize(const clap::Plugin* Plugin, std::uint32_t Width, std::uint32_t Height) {
  std::uint32_t width = 0, height = 0;
  return GuiGetSize(Plugin, &width, &height) && width == Width && height == Height;
}

bool GuiSetParent(const clap::Plugin* Plugin, const clap::HostWindowRef* Window) {
  ClapInstance& I = InstanceOf(Plugin);
  if (!I.GuiCreated || Window == nullptr || Window->Api == nullptr || std::strcmp(Window->Api, kApi) != 0) return false;
#if defined(_WIN32)
  I.Parent = Window->Win32;
#else
  I.Parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(Window->X11));
#endif
  return I.Parent != nullptr;
}

bool GuiSetTransient(const clap::Plugin*, const clap::HostWindowRef*) { return false; }
void GuiSuggestTitle(const clap::Plugin*, const char*) {}

bool GuiShow(const clap::Plugin* Plugin) {
  ClapInstance& I = InstanceOf(Plugin);
  if (!I.GuiCreated || I.Parent == nullptr) return false;
  if (I.Editor().IsOpen()) return true;
  // The host's timer idles the window: no thread of ours.
  static_cast<PanelEditor&>(I.Editor()).WindowOptions.OwnPump = I.Timer == clap::kInvalidId;
  return I.Editor().Open(I.Parent);
}

bool GuiHide(const clap::Plugin* Plugin) {
  ClapInstance& I = InstanceOf(Plugin);
  if (!I.GuiCreated) return false;
  if (I.Editor().IsOpen()) I.Editor().Close();
  return true;
}

const clap::PluginGui kGui = {GuiIsApiSupported, GuiGetPreferredApi, GuiCreate,       GuiDestroy,
                              GuiSetScale,       GuiGetSize,         GuiCanResize,    GuiGetResizeHints,
                              GuiAdjustSize,     GuiSetSize,         GuiSetParent,    GuiSetTransient,
                              GuiSuggestTitle,   GuiShow,            GuiHide};

void GuiOnTimer(const clap::Plugin* Plugin, clap::Id Timer) {
  ClapInstance& I = InstanceOf(Plugin);
  if (Timer == I.Timer && I.Editor().IsOpen()) I.Editor().Idle();
}

const clap::PluginTimerSupport kTimerSupport = {GuiOnTimer};

}  // namespace

const void* ClapEditorExtension(const char* Id) {
  if (std::strcmp(Id, clap::kExtGui) == 0) return &kGui;
  if (std::strcmp(Id, clap::kExtTimerSupport) == 0) return &kTimerSupport;
  return nullptr;
}

}  // namespace ZUL5_VARIANT_SPACE
