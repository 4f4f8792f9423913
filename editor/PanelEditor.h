// The editor: the window's size at its zoom step, the open/close state with the panel it
// creates, the change of zoom step, the refresh requests and the idle call that feeds the
// panel. It is the panel's host: the panel's changes go on to the plug-in at once,
// and what the host must hear of them is queued and told later, on the host's own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "editor/DialogCommandRunner.h"
#include "editor/HostCallQueue.h"
#include "editor/PanelImagesAndFonts.h"
#include "editor/PluginEditor.h"
#include "core/EditablePlugin.h"
#include "platform/window/PanelWindow.h"

class TPluginGUI;
class TEditorWindowClient;

class PanelEditor final : public PluginEditor, private EditablePlugin {
 public:
  // The size at 100 %.
  static constexpr std::int16_t kWidth = 514;
  static constexpr std::int16_t kHeight = 414;
  // The message when the host keeps the window at its size after a change of zoom step.
  static constexpr const char* kReopenText = "The host kept the editor at its size. Close and reopen the editor "
                                             "to see it at the new zoom.";
  // The user's preference that holds the zoom step.
  static constexpr const char* kZoomSetting = "Zoom";

  // Plugin is not owned and outlives the editor.
  explicit PanelEditor(EditablePlugin* Plugin);
  ~PanelEditor() override;

  void Size(int& Width, int& Height) override;
  bool Open(void* ParentWindow) override;
  void Close() override;
  void Idle() override;
  // Keys the host hands in: taken only while a value is being typed; every other key is the
  // host's (the answer is false, so that the space bar still starts the transport).
  bool KeyDown(TEntryKey Key, char Character) override;
  bool KeyUp() override;

  // Whether the editor is open: the one place that knows.
  bool IsOpen() override { return FOpen.load(std::memory_order_relaxed); }
  // Any thread may raise the level; idle clears it before it copies the current values.
  void RequestRefresh(int Level) override;
  void SetHostScale(int Percent) override { FHostScale = Percent > 0 ? Percent : 0; }
  void HostKeptSize() override;
  int UpdateLevel() const { return FUpdateLevel.load(std::memory_order_relaxed); }
  // Where a new panel takes its pictures and fonts from: the plug-in's own artwork unless a
  // test hands in pictures of its own.
  std::function<TPanelArt(int Step)> ArtSource = AcquirePanelArt;
  // The zoom step in percent a panel opens at: the user's preference, else the host's scale (see
  // SetHostScale) or the desktop's, rounded to the nearest step. Read once, when first needed.
  int Zoom();
  // The zoom step the next open uses, for this editor only (the user's preference is left alone);
  // a value that is no step is ignored.
  void SetZoom(int Step) {
    if (panel::ZoomStepIndex(Step) >= 0) FZoom = Step;
  }
  // The zoom step of the open panel (0 while closed).
  int ShownZoom() const { return FShownZoom; }
  // The open panel, null while the editor is closed.
  TPluginGUI* Panel() const { return FPanel.get(); }
  // How the next open embeds the panel in the host's window.
  TPanelWindowOptions WindowOptions;
  // The panel's native window; null while closed, or when the platform or the host's window
  // gave none (the panel then lives without a window, fed by idle alone).
  TPanelWindow* Window() const { return FWindow.get(); }

 private:
  // The work of one idle call on the open panel. With a native window it runs under the
  // window's lock, from whichever of idle, the host's event call or the window's thread comes;
  // it never calls the host.
  void Serve();
  // Runs Work on the open panel from a host call outside the window's own paths.
  void WithPanel(const std::function<void()>& Work);
  void CreatePanel(int Step);
  void OpenWindow(void* ParentWindow);
  // A zoom step the user chose: stored, asked of the host, and the panel built anew at it.
  void ApplyZoom(int Step);
  // The panel built anew at Step, with the A/B slots of the one it replaces.
  void RebuildPanel(int Step);
  void CloseWindow();
  void CloseDialogs();
  void RefreshPanel();
  // Hands the time since the last idle call to the panel's timers.
  void AdvancePanelTime();
  void TellHost(THostNotice Notice, int Index = 0, float Value = 0.0f) { FHostCalls->Push({Notice, Index, Value}); }

  // The plug-in as the panel sees it: values and commands reach the plug-in at once, what the
  // host must hear is queued for the host's thread.
  void StoreParameter(std::int32_t Index, float Value) override { FPlugin->StoreParameter(Index, Value); }
  void NotifyHost(THostNotice Notice, std::int32_t Index, float Value) override;
  bool RequestWindowSize(int Width, int Height) override { return FPlugin->RequestWindowSize(Width, Height); }
  void GetCurrentProgram(TProgramRecord& Record) const override { FPlugin->GetCurrentProgram(Record); }
  void GetGainMeters(float& Left, float& Right) override { FPlugin->GetGainMeters(Left, Right); }
  void ResetCurrentProgram() override { FPlugin->ResetCurrentProgram(); }
  bool LoadProgramFile(const std::string& FileName) override { return FPlugin->LoadProgramFile(FileName); }
  bool SaveProgramFile(const std::string& FileName) override { return FPlugin->SaveProgramFile(FileName); }
  bool ReadBankFile(const std::string& FileName) override { return FPlugin->ReadBankFile(FileName); }
  bool SaveBankFile(const std::string& FileName) override { return FPlugin->SaveBankFile(FileName); }
  TMidiHandler* LearnHandler() override { return FPlugin->LearnHandler(); }
  ActivityRing* Activity() override { return FPlugin->Activity(); }
  std::string AboutTitle() const override { return FPlugin->AboutTitle(); }
  bool SingleChannel() const override { return FPlugin->SingleChannel(); }
  bool HasSideChain() const override { return FPlugin->HasSideChain(); }
  // A step chosen in the panel's zoom menu.
  void ZoomChosen(int Step);

  EditablePlugin* FPlugin;
  std::atomic<bool> FOpen{false};
  std::atomic<std::int32_t> FUpdateLevel{0};
  std::shared_ptr<THostCallQueue> FHostCalls;
  void* FParentWindow = nullptr;  // the host's window while open
  std::unique_ptr<TPluginGUI> FPanel;
  std::unique_ptr<TEditorWindowClient> FWindowClient;
  std::unique_ptr<TPanelWindow> FWindow;
  TDialogCommandRunner FCommands;
  std::chrono::steady_clock::time_point FLastIdle{};
  int FZoom = 0;       // the zoom step a panel opens at; 0 until first read
  int FHostScale = 0;  // the scale the host asked for in percent; 0 for none
  int FShownZoom = 0;  // the open panel's zoom step, or the one the host is being asked for
  // The step shown before the host last agreed to a new size: where the panel goes back to if the
  // host's window never follows; 0 for none.
  int FStepBeforeResize = 0;
  // A step chosen in the panel, taken up by the next idle call (the panel's click may arrive on
  // the window's own thread, and the host hears of a new size only on its own).
  std::atomic<int> FChosenZoom{0};
};
