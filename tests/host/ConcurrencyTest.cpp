// The host's control thread, the editor's idle and the audio thread all at once on one
// instance. Built under ThreadSanitizer by the test script: any data race fails the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/PluginHost.h"

namespace {

// Answers only the version query, with 2400; every other host callback gets 0.
vst::IntPtr QuietHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

vst::IntPtr Dispatch(vst::AEffect* e, vst::Int32 opcode, vst::Int32 index = 0, vst::IntPtr value = 0,
                     void* ptr = nullptr, float opt = 0.0f) {
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// Runs until stop is set: each pass fills fresh input, queues two events, processes 512 frames and
// checks them. finite is only ever cleared, so one non-finite sample in any block fails the test.
void AudioThread(vst::AEffect* e, const std::atomic<bool>& stop, std::atomic<bool>& finite) {
  std::vector<float> inL(512), inR(512), outL(512), outR(512);
  std::mt19937 random(1);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  std::vector<vst::VstMidiEvent> notes(2);
  // Laid out like the plug-in's event list but sized for exactly two pointers, which point into
  // notes; notes is never resized, so they stay valid.
  struct {
    vst::Int32 numEvents;
    vst::IntPtr reserved;
    vst::VstEvent* events[2];
  } list{2, 0, {reinterpret_cast<vst::VstEvent*>(&notes[0]), reinterpret_cast<vst::VstEvent*>(&notes[1])}};
  // Type and byteSize are set once here; each block rewrites only the delta frames and data bytes.
  for (auto& n : notes) {
    n = {};
    n.type = vst::kVstMidiType;
    n.byteSize = sizeof n;
  }
  int block = 0;
  while (!stop.load()) {
    for (std::size_t i = 0; i < 512; ++i) {
      // The left input alternates every 8 blocks: blocks 0..7 give (block / 8) % 2 == 0, so
      // samples are scaled to a thousandth; blocks 8..15 are full ±0.5.
      inL[i] = (block / 8) % 2 ? uniform(random) : 0.001f * uniform(random);
      inR[i] = uniform(random);
    }
    // Both events fall inside the 512-frame block, at frames 10 and 300.
    notes[0].deltaFrames = 10;
    notes[0].midiData[0] = static_cast<char>(0x90);
    notes[0].midiData[1] = 60;
    notes[0].midiData[2] = 100;
    notes[1].deltaFrames = 300;
    notes[1].midiData[0] = static_cast<char>(0x80);
    notes[1].midiData[1] = 60;
    // The events are dispatched before processReplacing so that they belong to this block.
    Dispatch(e, vst::effProcessEvents, 0, 0, &list);
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};
    e->processReplacing(e, inputs, outputs, 512);
    for (std::size_t i = 0; i < 512; ++i) {
      if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) finite.store(false);
    }
    ++block;
  }
}

void ControlThread(vst::AEffect* e, const std::atomic<bool>& stop) {
  std::mt19937 random(2);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  char text[256];
  int round = 0;
  while (!stop.load()) {
    // A parameter index from 0 to 18, each with a random value in 0..1.
    const auto index = static_cast<vst::Int32>(random() % 19);
    e->setParameter(e, index, uniform(random));
    e->getParameter(e, index);
    Dispatch(e, vst::effGetParamDisplay, index, 0, text);
    Dispatch(e, vst::effGetProgramName, 0, 0, text);
    // Program changes every 7th round, renames every 11th, chunk round trips every 13th; round 0
    // does all three.
    if (round % 7 == 0) Dispatch(e, vst::effSetProgram, 0, static_cast<vst::IntPtr>(random() % 16));
    if (round % 11 == 0) {
      std::string name = "Take " + std::to_string(round);
      Dispatch(e, vst::effSetProgramName, 0, 0, name.data());
    }
    if (round % 13 == 0) {
      // Rounds 0, 26, 52 and so on fetch a program chunk, and rounds 13, 39 and so on fetch a
      // bank.
      const bool program = round % 2 == 0;
      void* data = nullptr;
      const vst::IntPtr size = Dispatch(e, vst::effGetChunk, program ? 1 : 0, 0, &data);
      // The chunk is handed back as a copy, not as the buffer that data points to.
      std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + size);
      Dispatch(e, vst::effSetChunk, program ? 1 : 0, size, copy.data());
    }
    // Runs effEditIdle on this thread while the audio thread processes.
    Dispatch(e, vst::effEditIdle);
    ++round;
  }
}

TEST(Concurrency, ControlAndEditorCallsWhileAudioRuns) {
  testhost::TPluginLibrary library(testhost::PluginPath("ZUL5_Stereo"));
  ASSERT_TRUE(library.Loaded());
  vst::AEffect* e = library.Entry()(&QuietHost);
  ASSERT_NE(e, nullptr);
  // Rate, block size, resume and editor open all happen before any thread starts; 512 matches the
  // audio thread's block length.
  Dispatch(e, vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  Dispatch(e, vst::effSetBlockSize, 0, 512);
  Dispatch(e, vst::effMainsChanged, 0, 1);
  Dispatch(e, vst::effEditOpen, 0, 0, nullptr);

  std::atomic<bool> stop{false};
  std::atomic<bool> finite{true};
  // std::cref and std::ref pass the atomics by reference, since std::thread would otherwise copy
  // its arguments.
  std::thread audio(AudioThread, e, std::cref(stop), std::ref(finite));
  std::thread control(ControlThread, e, std::cref(stop));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  stop.store(true);
  // Both joins come before finite is read and before teardown, so no call overlaps the close.
  audio.join();
  control.join();

  EXPECT_TRUE(finite.load());
  // Teardown reverses setup: editor closed, then suspended, then closed.
  Dispatch(e, vst::effEditClose);
  Dispatch(e, vst::effMainsChanged, 0, 0);
  Dispatch(e, vst::effClose);
}

}  // namespace
