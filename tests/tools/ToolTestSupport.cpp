/*
 * Runs programs as child processes with their output captured, writes and reads sound files
 * through libsndfile, generates gated noise bursts, and assembles Standard MIDI Files byte by byte
 * for the renderer's tests. TMidiTrack gathers delta times and raw event bytes. Chunk wraps a
 * track's bytes in an MTrk chunk with an end-of-track event. MidiFileBytes puts an MThd header in
 * front of those chunks. ListedDisplay picks one parameter's display text out of a listing.
 */
#include "tools/ToolTestSupport.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tooltest {

namespace {

// Returns the file's whole content; a file that cannot be opened gives an empty string rather than
// an error.
std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Writes value as a MIDI variable-length number: seven bits per byte, most significant group
// first, top bit set on every byte but the last. The groups are collected least significant first
// and emitted in reverse, e.g. 200 gives groups 0x48, 0x01 and is written 0x81 0x48. Zero still
// writes one byte 0x00 because the loop body runs once; five slots hold any 32-bit value.
void PutVarLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[5];
  int count = 0;
  do {
    bytes[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 0) {
    --count;
    // After the decrement, count > 0 means more bytes follow, so only the last, least significant
    // byte goes out without the continuation bit.
    out.push_back(static_cast<std::uint8_t>(bytes[count] | (count > 0 ? 0x80 : 0)));
  }
}

// Appends the low `bytes` bytes of value, most significant first, as chunk headers need; 6 with
// bytes = 4 gives 00 00 00 06.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

// Output goes to files in a scratch folder rather than pipes, so a child that writes a lot cannot
// stall on a full pipe while the parent only waits; both files are read after the child ends, and
// the folder is removed when capture goes out of scope.
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  TScratchFolder capture;
  const std::string outPath = capture / "stdout";
  const std::string errPath = capture / "stderr";
  // execv takes a null-terminated array of char*; the pointers refer to strings owned by program
  // and arguments.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  // Only in the child: point standard output and error at the capture files, then replace the
  // process image.
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; 127 is the shell's code for a command that cannot run, and
    // _exit skips the stream buffers and exit handlers copied from the parent.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  TRunResult result;
  // A program killed by a signal reports 128 plus the signal number, as shells do, so SIGSEGV (11)
  // shows as 139.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.Out = ReadWhole(outPath);
  result.Err = ReadWhole(errPath);
  return result;
}

// Runs the executable whose path the ZUL5_RENDER_TOOL macro holds.
TRunResult RunRender(const std::vector<std::string>& arguments) { return RunProgram(ZUL5_RENDER_TOOL, arguments); }

TScratchFolder::TScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "zul5-render-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, which is why the
  // writable data() is passed; a null result means no folder was made.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
  FPath = pattern;
}

TScratchFolder::~TScratchFolder() {
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(FPath, error);
}

std::vector<std::string> TScratchFolder::Files() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(FPath)) names.push_back(entry.path().filename().string());
  // directory_iterator yields entries in no set order, so the names are sorted to make comparisons
  // stable.
  std::sort(names.begin(), names.end());
  return names;
}

// Channels are planar, but libsndfile takes interleaved frames, so sample i of each channel is
// placed in frame i in channel order. The frame count comes from channel 0; an empty list writes
// zero frames.
void WriteSound(const std::string& path, const TChannels& channels, int sampleRate, int format) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = static_cast<int>(channels.size());
  info.format = format != 0 ? format : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // sf_strerror with a null handle reports why the last sf_open failed.
  if (file == nullptr) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
  const std::size_t frames = channels.empty() ? 0 : channels[0].size();
  std::vector<float> interleaved;
  interleaved.reserve(frames * channels.size());
  for (std::size_t i = 0; i < frames; ++i) {
    for (const auto& channel : channels) interleaved.push_back(channel[i]);
  }
  sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
  sf_close(file);
}

// Reads every frame as float and splits the interleaved data back into one vector per channel;
// sample c of frame i is at i * channels + c, so in stereo the right sample of frame 3 is element
// 7.
TSound ReadSound(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  TSound sound;
  sound.SampleRate = info.samplerate;
  sound.Channels.assign(info.channels, std::vector<float>(static_cast<std::size_t>(info.frames)));
  for (std::size_t i = 0; i < static_cast<std::size_t>(info.frames); ++i) {
    for (int c = 0; c < info.channels; ++c) sound.Channels[c][i] = interleaved[i * info.channels + c];
  }
  return sound;
}

// Each quarter-second period starts with an 80 ms noise burst at amplitude 0.5, decaying with a 30
// ms time constant; the rest is only a noise floor at 0.0005. At 48 kHz a period is 12000 frames,
// the burst covers frames 0 to 3839, and its envelope ends near 0.5 * e^(-80/30) ≈ 0.035. The seed
// makes the noise the same on every run.
TChannels MakeBursts(int channels, int frames, int sampleRate, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  TChannels sound(channels, std::vector<float>(static_cast<std::size_t>(frames)));
  const int period = sampleRate / 4;  // a burst every 250 ms, 80 ms long
  for (int i = 0; i < frames; ++i) {
    const int inPeriod = i % period;
    const float envelope = inPeriod < sampleRate * 8 / 100 ? 0.5f * std::exp(-static_cast<float>(inPeriod) / (0.03f * static_cast<float>(sampleRate))) : 0.0f;
    // Two draws per sample and channel, so each channel gets its own noise; the floor is added
    // inside bursts too.
    for (int c = 0; c < channels; ++c) sound[c][i] = envelope * noise(random) + 0.0005f * noise(random);
  }
  return sound;
}

// Appends the delta as a variable-length number, then the bytes unchanged; no status is inserted,
// so an event without one relies on running status.
TMidiTrack& TMidiTrack::Event(std::uint32_t delta, std::vector<std::uint8_t> bytes) {
  PutVarLength(FEvents, delta);
  FEvents.insert(FEvents.end(), bytes.begin(), bytes.end());
  return *this;
}

TMidiTrack& TMidiTrack::Tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
  // Set Tempo meta event FF 51 03 with the tempo in three bytes, most significant first: 600000 µs
  // (0x0927C0) becomes 09 27 C0.
  return Event(delta, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
                       static_cast<std::uint8_t>(microsecondsPerQuarter >> 8), static_cast<std::uint8_t>(microsecondsPerQuarter)});
}

// Works on a copy, so a track can be chunked more than once. End of Track (FF 2F 00) follows a
// zero delta. The four-byte length counts only the event bytes, not the tag or the length field.
std::vector<std::uint8_t> TMidiTrack::Chunk(bool endOfTrack) const {
  std::vector<std::uint8_t> events = FEvents;
  if (endOfTrack) events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<std::uint8_t> chunk = {'M', 'T', 'r', 'k'};
  PutBigEndian(chunk, static_cast<std::uint32_t>(events.size()), 4);
  chunk.insert(chunk.end(), events.begin(), events.end());
  return chunk;
}

std::vector<std::uint8_t> MidiFileBytes(int format, std::uint16_t division, const std::vector<TMidiTrack>& tracks) {
  // Header chunk of length 6: format, track count and division, each two bytes big-endian. The
  // division is written as given, so SMPTE values pass through, and every track gets its
  // end-of-track event.
  std::vector<std::uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  PutBigEndian(bytes, static_cast<std::uint32_t>(format), 2);
  PutBigEndian(bytes, static_cast<std::uint32_t>(tracks.size()), 2);
  PutBigEndian(bytes, division, 2);
  for (const auto& track : tracks) {
    const auto chunk = track.Chunk();
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  }
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Replaces any earlier content of the file.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lines before the one starting with "parameters:" are skipped. On later lines the first field is
// the index, and the name is compared from the first non-blank after it. For "Low Key", the line "
// 3  Low Key  60 ..." gives "60". The display is the next whitespace-separated field, so only its
// first word is returned.
std::string ListedDisplay(const std::string& listing, const std::string& name) {
  // Parameter lines read "  INDEX  NAME  DISPLAY LABEL (NORMALISED)".
  std::istringstream lines(listing);
  std::string line;
  bool inParameters = false;
  while (std::getline(lines, line)) {
    // rfind from position 0 only tests for a prefix.
    if (line.rfind("parameters:", 0) == 0) inParameters = true;
    if (!inParameters) continue;
    std::istringstream fields(line);
    std::string index;
    fields >> index;
    // Names may hold a blank ("MIDI Ch"): the name is the text up to the column of the display.
    const std::string rest = line.substr(std::min(line.size(), line.find(index) + index.size()));
    const auto nameStart = rest.find_first_not_of(' ');
    if (nameStart == std::string::npos || rest.compare(nameStart, name.size(), name) != 0) continue;
    const std::string after = rest.substr(nameStart + name.size());
    // Skips a longer name that merely begins with the wanted one, so "Low" does not match "Low
    // Key".
    if (!after.empty() && after[0] != ' ') continue;
    std::istringstream values(after);
    std::string display;
    values >> display;
    return display;
  }
  return "";
}

// Counts line breaks, so a last line without one is not counted: "" and "a" give 0, "a\nb\n" gives
// 2.
int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace tooltest
