// The product: the gate and its side-chain filters behind the generic shell, the key routing
// and block routine, the parameter destinations, display texts, pins and gain meters.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BuildVariant.h"
#include "VSTMidiPlugin.h"
#include "dsp/DownwardExpanderGate.h"
#include "shell/KeyNoise.h"

class TSideChainFilters;

class TCustomVSTMidiPlugin : public TVSTMidiPlugin {
 public:
  // effVendorSpecific index that seeds the key noise with value, for renders that repeat bit
  // for bit. The seed is taken over at the start of the next audio block.
  static constexpr Int32 kVendorSeedKeyNoise = vst::FourCC('Q', 'v', 'S', 'd');

  explicit TCustomVSTMidiPlugin(vst::HostCallback audioMaster);
  ~TCustomVSTMidiPlugin() override;

  vst::IntPtr dispatcher(Int32 opcode, Int32 index, vst::IntPtr value, void* ptr, float opt) override;
  void setSampleRate(float sampleRate) override;
  void setBlockSize(Int32 blockSize) override;
  void suspend() override;
  void getParameterDisplay(Int32 index, char* text) override;
  bool getInputProperties(Int32 index, vst::VstPinProperties* properties) override;
  bool getOutputProperties(Int32 index, vst::VstPinProperties* properties) override;
  void ApplyParameter(int Index) override;
  bool ReapplyChangesNothing(int Index) const override;
  void GetGainMeters(float& Left, float& Right) override;
  bool getEffectName(char* name) override;
  std::string AboutTitle() const override { return variant::kAboutTitle; }
  bool SingleChannel() const override { return variant::kMono; }
  void SetMidiKeyLeft(float Level) override { FMidiKeyLeft = Level; }
  void SetMidiKeyRight(float Level) override { FMidiKeyRight = Level; }

#if defined(ZUL5_VARIANT_STEREO)
  void ProcessBlock(float* InL, float* InR, float* OutL, float* OutR, Int32 SampleFrames, bool Accumulate) override;
#else
  void process(float** inputs, float** outputs, Int32 sampleFrames) override;
  void processReplacing(float** inputs, float** outputs, Int32 sampleFrames) override;
#endif

  // Inspection for tests and the editor.
  const TDownwardExpanderGate& Gate() const { return *FGate; }
  // Test switch: while a ramp counts down, every frame runs as a sub-block of its own even where
  // nothing moves (the plain routine the faster one is compared with).
  void UsePlainRampFrames(bool Plain) { FPlainRampFrames = Plain; }
  // Test switch: the gate's kernels (see TDownwardExpanderGate::UseKernels).
  void UseGateKernels(TDownwardExpanderGate::TKernelChoice Choice) { FGate->UseKernels(Choice); }
  const TSideChainFilters& Filters() const { return *FFilters; }
  int KeySource() const { return FKeySource.load(std::memory_order_relaxed); }
  bool ListenActive() const { return FListenActive.load(std::memory_order_relaxed); }

 private:
  // The host's channels as the block routine sees them; unused ones are null.
  struct TChannels {
    const float* MainL;
    const float* MainR;
    const float* SideL;
    const float* SideR;
    float* OutL;
    float* OutR;
  };

  // The side-chain builds' entries: the host's pointer arrays mapped onto the build's pins.
  void RunHostBlock(float** inputs, float** outputs, Int32 sampleFrames, bool accumulate);
  void RunBlock(const TChannels& channels, Int32 sampleFrames, bool accumulate);
  // How the frames of a ramp's countdown can run (see RampFrames in the source).
  enum class TRampFrames { OneByOne, Together, EffectGlides, GateGlides, KeyGlides };
  TRampFrames RampFrames() const;
  Int32 RunEffectGlide(const TChannels& channels, Int32 pos, Int32 len, bool accumulate);
  Int32 RunGateGlide(const TChannels& channels, Int32 pos, Int32 len, bool accumulate, bool FiltersMove);
  bool ValueGlide(const int* active, int activeCount, Int32& count);
  void RunValueGlide(const TChannels& channels, Int32 pos, Int32 count, int keySource);
  void RunFrameGlide(const TChannels& channels, Int32 pos, Int32 count, int keySource, bool keysPerFrame,
                     const int* active, int activeCount);
  // Where a glide of values keeps parameter index's values (null: not one of the gate's).
  const float** GlideValueOf(int index);
  // FrameNoise: the key noise is drawn as sub-blocks of one frame each draw it.
  void RunSubBlock(const TChannels& channels, Int32 pos, Int32 len, bool accumulate, bool FrameNoise);
  // Keys, filters and gate for the frames pos .. pos + len, into the work buffers from index 0.
  void ProcessGate(const TChannels& channels, Int32 pos, Int32 len, bool FrameNoise);
  void FillKeysStereo(const TChannels& channels, Int32 pos, Int32 len, int keySource, bool FrameNoise);
  void FillKeysMono(const TChannels& channels, Int32 pos, Int32 len, int keySource, bool FrameNoise);
  // What the outputs mix in for Channel (0 left, 1 right): the gate's output, or the key while
  // Listen is on.
  const float* WetSignal(int Channel) const;
  void WriteOutputs(const TChannels& channels, Int32 pos, Int32 len, float mix, bool accumulate);
  // The same with each frame's own mix (an Effect glide).
  void WriteGlideOutputs(const TChannels& channels, Int32 pos, Int32 len, const float* mixes, bool accumulate);
  // key := source + noise, frame by frame, for one key or (key2 not null) two sharing the noise.
  // FrameNoise: one draw per frame, of which only the first lane is used.
  void FillNoisyKeys(const float* source1, float* key1, const float* source2, float* key2, Int32 len,
                     bool FrameNoise);
  Int32 BufferFrames() const { return static_cast<Int32>(FWorkL.size()); }

  std::unique_ptr<TDownwardExpanderGate> FGate;
  std::unique_ptr<TSideChainFilters> FFilters;
  // Work and key buffers; the mono build uses only the left pair.
  std::vector<float> FWorkL, FWorkR, FKeyL, FKeyR;
  // A glide's ramp values, a glide's length per parameter, and what the gate is handed of them.
  std::vector<float> FRampValues;
  TDownwardExpanderGate::TGlideValues FGlideValues{};
  std::atomic<int> FKeySource{0};
  std::atomic<bool> FListenActive{false};
  float FMidiKeyLeft = 0.0f;
  float FMidiKeyRight = 0.0f;
  std::atomic<std::uint32_t> FMeterSamples{0};
  float FMeterLeft = 0.0f;
  float FMeterRight = 0.0f;
  TKeyNoise FNoise;
  // A seed handed over by the control thread; the audio thread applies it at its next block.
  std::atomic<std::uint64_t> FPendingSeed{0};
  std::atomic<bool> FSeedPending{false};
  bool FPlainRampFrames = false;
  void SeedNoise(std::uint64_t seed);
};
