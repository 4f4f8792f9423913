// The editor object the host talks to through the editor opcodes: the fixed editor size, the
// open/close state with the panel it creates, the refresh requests and the idle call that
// feeds the panel.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "editor/DialogCommandRunner.h"
#include "editor/EditorPluginInterface.h"
#include "editor/PanelArt.h"
#include "platform/vst/AEffEditor.h"
#include "platform/window/PanelWindow.h"

class TPluginGUI;
class TEditorWindowClient;

class TVSTEditor : public vst::AEffEditor {
 public:
  static constexpr std::int16_t kWidth = 514;
  static constexpr std::int16_t kHeight = 414;

  // Effect is the plug-in object as the host layer knows it, Plugin the same object as the
  // editor sees it; neither is owned.
  TVSTEditor(vst::AudioEffect* Effect, TEditorPluginInterface* Plugin);
  ~TVSTEditor() override;

  bool getRect(vst::ERect** rect) override;
  bool open(void* parentWindow) override;
  void close() override;
  void idle() override;

  // Any thread may raise the level; idle clears it before it copies the current values.
  void RequestRefresh(int Level);
  int UpdateLevel() const { return FUpdateLevel.load(std::memory_order_relaxed); }
  // The gain-meter values shown by the last idle call.
  float MeterLeft() const { return FMeterLeft; }
  float MeterRight() const { return FMeterRight; }
  // Where a new panel takes its pictures and fonts from: the plug-in's own artwork unless a
  // test hands in pictures of its own.
  std::function<TPanelArt()> ArtSource = AcquirePanelArt;
  // The open panel, null while the editor is closed.
  TPluginGUI* Panel() const { return FPanel.get(); }
  // How the next open embeds the panel in the host's window.
  TPanelWindowOptions WindowOptions;
  // The panel's native window; null while closed, or when the platform or the host's window
  // gave none (the panel then lives without a window, fed by idle alone).
  TPanelWindow* Window() const { return FWindow.get(); }

 private:
  // The work of one idle call on the open panel. With a native window it runs under the
  // window's lock, from whichever of idle, the host's event call or the window's thread comes.
  void Serve();
  void OpenWindow(void* ParentWindow);
  void CloseWindow();
  void CloseDialogs();
  void RefreshPanel();
  // Hands the time since the last idle call to the panel's timers.
  void AdvancePanelTime();

  TEditorPluginInterface* FPlugin;
  std::atomic<std::int32_t> FUpdateLevel{0};
  vst::ERect FRect{};
  std::unique_ptr<TPluginGUI> FPanel;
  std::unique_ptr<TEditorWindowClient> FWindowClient;
  std::unique_ptr<TPanelWindow> FWindow;
  TDialogCommandRunner FCommands;
  float FMeterLeft = 0.0f;
  float FMeterRight = 0.0f;
  std::chrono::steady_clock::time_point FLastIdle{};
};
