// The editor of the LV2 plug-ins: the plug-in's panel as an X11 UI in the host's window. It
// works on the programs and port values of TLv2UiModel, runs on the host's idle calls, tells
// the host of a new size through ui:resize and opens at the host's scale factor when the user
// has chosen no zoom step.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cerrno>  // program_invocation_short_name
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "core/BuildVariant.h"
#include "editor/PluginEditor.h"
#include "formats/lv2/Lv2Instance.h"
#include "formats/lv2/Lv2Layout.h"
#include "formats/lv2/Lv2UiModel.h"
#include "platform/window/PanelHolder.h"

namespace {

constexpr lv2_layout::TVariant kVariant = kThisVariant;

// How long a host has to follow a new size before the user is told to reopen the editor.
constexpr std::chrono::milliseconds kHostResizeTime{1500};

struct TUi {
  using TClock = std::chrono::steady_clock;

  std::unique_ptr<TLv2UiModel> Model;
  std::unique_ptr<PluginEditor> Editor;
  std::unique_ptr<TPanelHolder> Holder;
  const LV2UI_Resize* HostResize = nullptr;
  void* Instance = nullptr;  // the plug-in instance, where the host grants access to it
  // The size the holder has (the host's window is known to follow it), and a size asked of the
  // host, checked once its time is up (zero for none).
  int ShownWidth = 0, ShownHeight = 0;
  int AskedWidth = 0, AskedHeight = 0;
  // The holder's own size: the panel's, or a host's window larger than the panel that it fills.
  int HolderWidth = 0, HolderHeight = 0;
  TClock::time_point NextFillLook{};
  TClock::time_point AskedAt{};

  // The editor asks for a new size (a new zoom step): the holder takes it, and the host hears
  // (or, without ui:resize, reads it from the holder's size hints).
  bool Resize(int Width, int Height) {
    const bool resized = Holder != nullptr && Holder->Resize(Width, Height);
    if (!resized) return false;
    HolderWidth = Width;
    HolderHeight = Height;
    if (HostResize != nullptr) HostResize->ui_resize(HostResize->handle, Width, Height);
    AskedWidth = Width;
    AskedHeight = Height;
    AskedAt = TClock::now();
    return true;
  }

  // Whether the host's window followed the size asked: grown enough to show all of the panel, or
  // shrunk nearer to the new size than to the old one (no wide undrawn margin beside the panel).
  bool HostFollowed() const {
    int width = 0, height = 0;
    if (!Holder->HostWindowSize(width, height)) return true;
    if (AskedWidth >= ShownWidth) return width >= AskedWidth && height >= AskedHeight;
    return 2 * width <= AskedWidth + ShownWidth && 2 * height <= AskedHeight + ShownHeight;
  }

  // A host's window larger than the panel (Ardour keeps a window's size when the editor reopens
  // at a smaller step) is filled by the holder, so that no undrawn margin shows. Looked at twice
  // a second, never while a size request is pending.
  void FillHostWindow() {
    constexpr std::chrono::milliseconds kLookEvery{500};
    const TClock::time_point now = TClock::now();
    if (AskedWidth != 0 || now < NextFillLook) return;
    NextFillLook = now + kLookEvery;
    int width = 0, height = 0;
    if (!Holder->HostWindowSize(width, height)) return;
    width = std::max(width, ShownWidth);
    height = std::max(height, ShownHeight);
    if ((width == HolderWidth && height == HolderHeight) || !Holder->Fill(width, height)) return;
    HolderWidth = width;
    HolderHeight = height;
  }

  // Some hosts take the size request and leave their window as it was (the panel is then cut
  // off): the user hears that the editor must be reopened, as when a VST host refuses.
  void CheckAskedSize() {
    if (AskedWidth == 0 || TClock::now() - AskedAt < kHostResizeTime) return;
    const bool followed = HostFollowed();
    if (followed) {
      ShownWidth = AskedWidth;
      ShownHeight = AskedHeight;
    }
    AskedWidth = AskedHeight = 0;
    if (followed) return;
    // The panel goes back to the size the host's window kept, and so does the holder.
    Editor->HostKeptSize();
    int width = 0, height = 0;
    Editor->Size(width, height);
    Holder->Resize(width, height);
    HolderWidth = width;
    HolderHeight = height;
    if (HostResize != nullptr) HostResize->ui_resize(HostResize->handle, width, height);
  }
};

// What the host hands in, found among its features.
struct THostFeatures {
  void* Parent = nullptr;
  const LV2UI_Resize* Resize = nullptr;
  const LV2UI_Touch* Touch = nullptr;
  const LV2_URID_Map* Map = nullptr;
  const LV2_Options_Option* Options = nullptr;
  void* Instance = nullptr;
};

THostFeatures FindFeatures(const LV2_Feature* const* Features) {
  THostFeatures found;
  for (int i = 0; Features != nullptr && Features[i] != nullptr; ++i) {
    const char* uri = Features[i]->URI;
    void* data = Features[i]->data;
    if (std::strcmp(uri, LV2_UI__parent) == 0) found.Parent = data;
    if (std::strcmp(uri, LV2_UI__resize) == 0) found.Resize = static_cast<const LV2UI_Resize*>(data);
    if (std::strcmp(uri, LV2_UI__touch) == 0) found.Touch = static_cast<const LV2UI_Touch*>(data);
    if (std::strcmp(uri, LV2_URID__map) == 0) found.Map = static_cast<const LV2_URID_Map*>(data);
    if (std::strcmp(uri, LV2_OPTIONS__options) == 0) found.Options = static_cast<const LV2_Options_Option*>(data);
    if (std::strcmp(uri, LV2_INSTANCE_ACCESS_URI) == 0) found.Instance = data;
  }
  return found;
}

// The host's scale factor in percent, 0 when it gives none (or none that makes sense).
int HostScalePercent(const THostFeatures& Host) {
  if (Host.Map == nullptr || Host.Options == nullptr) return 0;
  const LV2_URID key = Host.Map->map(Host.Map->handle, LV2_UI__scaleFactor);
  const LV2_URID floatType = Host.Map->map(Host.Map->handle, LV2_ATOM__Float);
  for (const LV2_Options_Option* option = Host.Options; option->key != 0; ++option) {
    if (option->key != key || option->type != floatType || option->size != sizeof(float) || option->value == nullptr)
      continue;
    const float scale = *static_cast<const float*>(option->value);
    return std::isfinite(scale) && scale >= 0.5f && scale <= 4.0f ? static_cast<int>(std::lround(scale * 100.0f)) : 0;
  }
  return 0;
}

TLv2UiHost HostOf(TUi& Ui, const THostFeatures& Features, LV2UI_Write_Function Write, LV2UI_Controller Controller) {
  TLv2UiHost host;
  host.Write = [Write, Controller](std::uint32_t Port, float Value) {
    Write(Controller, Port, sizeof(float), 0, &Value);
  };
  const LV2UI_Touch* touch = Features.Touch;
  if (touch != nullptr && !HostHoldsTouchedWrites(program_invocation_short_name))
    host.Touch = [touch](std::uint32_t Port, bool Grabbed) { touch->touch(touch->handle, Port, Grabbed); };
  host.Resize = [&Ui](int Width, int Height) { return Ui.Resize(Width, Height); };
  return host;
}

// Builds the UI in the host's window; false when there is none or it cannot be used.
bool OpenUi(TUi& Ui, const THostFeatures& Features, LV2UI_Write_Function Write, LV2UI_Controller Controller) {
  TMidiHandler* learn = Features.Instance != nullptr ? Lv2InstanceLearnHandler(Features.Instance) : nullptr;
  Ui.Model = std::make_unique<TLv2UiModel>(kVariant.Layout, HostOf(Ui, Features, Write, Controller), learn);
  // The levels of the activity view come straight from the instance's ring: ports carry one
  // value per run, fewer than the view's history holds, and only as often as the host passes
  // them on.
  if (Features.Instance != nullptr) Ui.Model->SetActivity(Lv2InstanceActivity(Features.Instance));
  Ui.Editor = CreatePluginEditor(Ui.Model.get());
  Ui.Editor->SetHostScale(HostScalePercent(Features));
  int width = 0, height = 0;
  Ui.Editor->Size(width, height);
  Ui.Holder = TPanelHolder::Open(Features.Parent, width, height);
  if (Ui.Holder == nullptr) return false;
  Ui.HostResize = Features.Resize;
  Ui.Instance = Features.Instance;
  Ui.ShownWidth = Ui.HolderWidth = width;
  Ui.ShownHeight = Ui.HolderHeight = height;
  Ui.Editor->Open(Ui.Holder->Handle());
  if (Ui.HostResize != nullptr) Ui.HostResize->ui_resize(Ui.HostResize->handle, width, height);
  return true;
}

void Cleanup(LV2UI_Handle Handle) {
  auto* ui = static_cast<TUi*>(Handle);
  if (ui->Editor != nullptr) {
    ui->Editor->Close();
    ui->Model->FlushToHost();  // a control held at the close is let go of
  }
  ui->Editor.reset();
  ui->Holder.reset();
  delete ui;
}

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* PluginUri, const char*, LV2UI_Write_Function Write,
                         LV2UI_Controller Controller, LV2UI_Widget* Widget, const LV2_Feature* const* Features) {
  if (PluginUri == nullptr || std::strcmp(PluginUri, kVariant.Uri) != 0 || Write == nullptr) return nullptr;
  const THostFeatures features = FindFeatures(Features);
  if (features.Parent == nullptr) return nullptr;
  auto* ui = new (std::nothrow) TUi;
  if (ui == nullptr) return nullptr;
  try {
    if (!OpenUi(*ui, features, Write, Controller)) {
      Cleanup(ui);
      return nullptr;
    }
  } catch (...) {
    Cleanup(ui);
    return nullptr;
  }
  if (Widget != nullptr) *Widget = ui->Holder->Handle();
  return ui;
}

void PortEvent(LV2UI_Handle Handle, uint32_t Port, uint32_t Size, uint32_t Format, const void* Buffer) {
  auto& ui = *static_cast<TUi*>(Handle);
  if (Format != 0 || Size != sizeof(float) || Buffer == nullptr) return;
  float value;
  std::memcpy(&value, Buffer, sizeof value);
  if (ui.Model->PortEvent(Port, value)) ui.Editor->RequestRefresh(1);
}

int Idle(LV2UI_Handle Handle) {
  auto& ui = *static_cast<TUi*>(Handle);
  ui.Editor->Idle();
  // A loaded program or bank, or a reset, is shown from the next idle call on.
  if (ui.Model->FlushToHost()) ui.Editor->RequestRefresh(3);
  ui.FillHostWindow();
  if (ui.Instance != nullptr) {
    float taken[lv2_layout::kControlParameters.size()];
    const std::uint32_t runs = Lv2InstanceTakenControls(ui.Instance, taken);
    if (ui.Model->FollowInstance(taken, runs)) ui.Editor->RequestRefresh(1);
  }
  ui.CheckAskedSize();
  return 0;
}

const LV2UI_Idle_Interface kIdleInterface = {Idle};

const void* ExtensionData(const char* Uri) {
  return Uri != nullptr && std::strcmp(Uri, LV2_UI__idleInterface) == 0 ? &kIdleInterface : nullptr;
}

const LV2UI_Descriptor kUiDescriptor = {kVariant.UiUri, Instantiate, Cleanup, PortEvent, ExtensionData};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t Index) {
  return Index == 0 ? &kUiDescriptor : nullptr;
}
