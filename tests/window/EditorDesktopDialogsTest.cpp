// Load and Save on a Linux desktop, through the editor's real window and the real dialog code:
// the file-chooser portal on a private session bus (answered by zul5-fake-portal), zenity when
// there is no portal (a stand-in script on PATH that records how it was called), and the
// panel's own box when there is neither.
#include <X11/keysym.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/PluginGUI.h"
#include "editor/PanelEditor.h"
#include "presets/PresetTestSupport.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "window/X11TestHost.h"

// The process environment, handed unchanged to spawned children so they see the variables the test
// has set.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using testsupport::TScopedEnvironment;
using testsupport::TX11TestHost;

// Answers the version query with 2400 and every other opcode with 0.
vst::IntPtr QuietHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// Empty when the file cannot be read, e.g. before the record file exists.
std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A child process whose standard output the test reads line by line; ended with the object.
class TChild {
 public:
  // Starts Arguments[0] by full path (posix_spawn does not search PATH), with standard output into
  // a pipe whose read end becomes FOutput and standard error to /dev/null. The parent closes the
  // write end, so reads see end of file once the child exits. If the pipe or the spawn fails, Line
  // returns "".
  explicit TChild(std::vector<std::string> Arguments) {
    int ends[2];
    if (pipe(ends) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // the daemon's notes
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<char*> argv;
    // Arguments is taken by value so that its strings can supply writable char* pointers.
    for (std::string& argument : Arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    FOutput = fdopen(ends[0], "r");
  }
  ~TChild() {
    // SIGTERM, then waitpid to reap the child before the pipe is closed.
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
    if (FOutput != nullptr) fclose(FOutput);
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  // The next line it writes, without the line break; "" once it has ended.
  std::string Line() {
    char buffer[1024];
    // fgets reads at most 1023 characters, so a longer line comes back in pieces; it blocks until
    // the child writes a line or ends.
    if (FOutput == nullptr || std::fgets(buffer, sizeof buffer, FOutput) == nullptr) return {};
    std::string line = buffer;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

 private:
  pid_t FPid = -1;
  FILE* FOutput = nullptr;
};

// A session bus of the test's own, with no services to start: what it has is what a test puts
// on it.
class TPrivateBus {
 public:
  // Writes a configuration that listens on the socket Folder/bus, accepts EXTERNAL authentication
  // and lets any client own any name and send anywhere, then runs dbus-daemon in the foreground.
  // With --print-address=1 the daemon writes its address as its first line, so the constructor
  // blocks until the daemon can be reached; Address stays "" if it could not start.
  explicit TPrivateBus(const std::filesystem::path& Folder) {
    const std::filesystem::path config = Folder / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path="
                          << (Folder / "bus").string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    FDaemon = std::make_unique<TChild>(std::vector<std::string>{
        "/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"});
    Address = FDaemon->Line();
  }

  // The value clients are given in DBUS_SESSION_BUS_ADDRESS.
  std::string Address;

 private:
  // Destroying the bus terminates the daemon through TChild.
  std::unique_ptr<TChild> FDaemon;
};

// One plug-in with its editor in a window of the test host, served through idle calls.
class TOpenEditor {
 public:
  // Opens the VST editor inside the test host's parent window; Panel and Child are read from the
  // editor at once, and Child stays 0 if the editor has no window.
  explicit TOpenEditor(TX11TestHost& Host) : FHost(Host) {
    Plugin = std::make_unique<TCustomVSTMidiPlugin>(&QuietHost);
    Plugin->dispatcher(vst::effEditOpen, 0, 0, Host.ParentHandle(), 0.0f);
    auto& editor = *static_cast<PanelEditor*>(Plugin->Editor());
    Panel = editor.Panel();
    Child = editor.Window() != nullptr ? static_cast<Window>(editor.Window()->NativeHandle()) : 0;
  }
  ~TOpenEditor() { Close(); }
  TOpenEditor(const TOpenEditor&) = delete;
  TOpenEditor& operator=(const TOpenEditor&) = delete;

  // The destructor calls this too, so a test that closes early sends it a second time.
  void Close() { Plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f); }
  // One idle call, which is what drives the editor's window and dialogs in these tests, then a 5
  // ms pause.
  void Serve() {
    Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    std::this_thread::sleep_for(5ms);
  }
  // Done is checked after each idle call until it holds or Limit passes.
  bool WaitUntil(const std::function<bool()>& Done, std::chrono::seconds Limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < deadline) {
      Serve();
      if (Done()) return true;
    }
    return false;
  }
  void ServeFor(std::chrono::milliseconds Time) {
    const auto end = std::chrono::steady_clock::now() + Time;
    while (std::chrono::steady_clock::now() < end) Serve();
  }
  // Serves until the editor's window is on screen, so that a click reaches it.
  bool WaitUntilShown() {
    // Done once the editor's window exists and is mapped and viewable; XGetWindowAttributes
    // returns 0 when the query fails.
    return WaitUntil([&] {
      XWindowAttributes attributes{};
      return Child != 0 && XGetWindowAttributes(FHost.Connection(), Child, &attributes) != 0 &&
             attributes.map_state == IsViewable;
    });
  }
  // Press and release at X, Y in the editor window's coordinates, then a one-pixel move, then a
  // flush so the events reach the server at once.
  void ClickAt(int X, int Y) {
    FHost.MoveTo(Child, X, Y);
    FHost.Button(true);
    FHost.Button(false);
    FHost.MoveTo(Child, X + 1, Y);
    FHost.Flush();
  }
  // A control's position is relative to its parent, so the parent's bounds are added to reach the
  // control's centre.
  void Click(const TCustomDIBControl& Control) {
    const TRect& container = Control.Parent()->BoundsRect();
    ClickAt(container.Left + Control.Left() + Control.Width() / 2, container.Top + Control.Top() + Control.Height() / 2);
  }

  std::unique_ptr<TCustomVSTMidiPlugin> Plugin;
  TPluginGUI* Panel = nullptr;
  Window Child = 0;

 private:
  TX11TestHost& FHost;
};

class EditorDesktopDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without an X server the test fails here; the settings file points PresetDir at the preset
    // folder, where the dialogs are expected to start.
    ASSERT_TRUE(Host.Ready()) << "needs an X server with XTest (run through scripts/with-xvfb.sh)";
    std::filesystem::create_directories(Presets);
    std::filesystem::create_directories(Programs);
    testsupport::TIsolatedSettings::WriteSettingsFile(Folder.Path(), "PresetDir=" + Presets.string() + "\n");
  }

  // The host's window id as the portal and the dialog programs are given it.
  std::string HexWindow() const {
    // The host window id in hex after "x11:", so window 0x400007 becomes "x11:400007".
    char text[32];
    std::snprintf(text, sizeof text, "x11:%lx", static_cast<unsigned long>(Host.HostWindow()));
    return text;
  }
  // Lines appended to the record file by the portal or the zenity script; none before the file
  // exists.
  std::vector<std::string> RecordLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(Record));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Recorded(const std::string& Line) const {
    for (const std::string& line : RecordLines())
      if (line == Line) return true;
    return false;
  }
  // Replaces the answer that the portal or the script gives to the next dialog.
  void Answer(const std::string& Text) const { std::ofstream(AnswerFile) << Text; }
  // A zenity stand-in: says it takes --attach, records its arguments and prints the answer.
  void InstallZenityStub() const {
    // Asked with --help-general, the script prints a line naming --attach. Any other call appends
    // each argument on its own line to the record and prints the answer file. Programs is the
    // whole PATH, so this is the only zenity found.
    const std::filesystem::path stub = Programs / "zenity";
    std::ofstream(stub) << "#!/bin/sh\n"
                           "if [ \"$1\" = \"--help-general\" ]; then echo '  --attach=WINDOW  Set the parent window'; "
                           "exit 0; fi\n"
                           "printf '%s\\n' \"$@\" >> '" << Record.string() << "'\n"
                           "/bin/cat '" << AnswerFile.string() << "'\n";
    // owner_all makes the script executable by its owner.
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
  }

  testsupport::TTempFolder Folder;
  testsupport::TIsolatedSettings Settings{Folder.Path()};
  const std::filesystem::path Presets = Folder.Path() / "my presets";
  const std::filesystem::path Programs = Folder.Path() / "bin";
  const std::filesystem::path Record = Folder.Path() / "record.txt";
  const std::filesystem::path AnswerFile = Folder.Path() / "answer.txt";
  // Only the test's own programs and bus are found; no desktop's.
  TScopedEnvironment Path{"PATH", Programs.string()};
  // Unset, so the code finds no runtime folder or session bus unless a test sets an address
  // itself.
  TScopedEnvironment RuntimeFolder{"XDG_RUNTIME_DIR", std::nullopt};
  TScopedEnvironment BusAddress{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  // Declared last, so it is built after the environment changes and destroyed before they are
  // undone.
  TX11TestHost Host;
};

TEST_F(EditorDesktopDialogsTest, ThePortalSavesABankByItsFilterAndLoadsItBack) {
  // Each test brings up its own bus; the address is set only for this scope.
  TPrivateBus bus(Folder.Path());
  ASSERT_FALSE(bus.Address.empty());
  TScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", bus.Address);
  TChild portal({ZUL5_FAKE_PORTAL, Record.string(), AnswerFile.string()});
  // The portal program takes the record and answer paths and prints "ready" first; the test waits
  // for it before opening the editor.
  ASSERT_EQ(portal.Line(), "ready");
  TOpenEditor editor(Host);
  ASSERT_TRUE(editor.WaitUntilShown());
  // A short serve before the first click.
  editor.ServeFor(50ms);

  // Save: a name typed without extension while the Bank filter is chosen.
  const float saved = editor.Plugin->getParameter(1);
  // The answer names the file without an extension and picks the Bank filter; the expected path
  // shows that ".qvb" is added from that filter and %20 becomes a blank.
  Answer("uri=file://" + Presets.string() + "/Live%20Set\nfilter=Bank (*.qvb)\n");
  editor.Click(*editor.Panel->SaveButton);
  const std::filesystem::path bank = Presets / "Live Set.qvb";
  // On failure, prints the record and whether the panel shows a box.
  ASSERT_TRUE(editor.WaitUntil([&] { return std::filesystem::exists(bank); }))
      << "recorded: " << ReadFile(Record) << " box up: " << editor.Panel->BoxUp();
  // The SaveFile call must carry the parent window, the title, both filters with Program current,
  // the preset folder, the default name and modal=1.
  for (const std::string& line :
       {std::string("method=SaveFile"), "parent=" + HexWindow(), std::string("title=Save Program or Bank"),
        std::string("filter=Program (*.qvp)|*.qvp"), std::string("filter=Bank (*.qvb)|*.qvb"),
        std::string("current_filter=Program (*.qvp)|*.qvp"), "current_folder=" + Presets.string(),
        std::string("current_name=Noise Gate.qvp"), std::string("modal=1")})
    EXPECT_TRUE(Recorded(line)) << line << "\n" << ReadFile(Record);
  const std::vector<std::string> lines = RecordLines();
  // The Program filter must be recorded before the Bank filter.
  EXPECT_LT(std::find(lines.begin(), lines.end(), "filter=Program (*.qvp)|*.qvp"),
            std::find(lines.begin(), lines.end(), "filter=Bank (*.qvb)|*.qvb"))
      << "programs first";

  // Load it back over a changed parameter; a cancelled dialog changes nothing.
  editor.Plugin->setParameter(1, saved < 0.5f ? 0.9f : 0.1f);
  // The held value is read back rather than taken from the value that was set.
  const float changed = editor.Plugin->getParameter(1);
  // A cancelled Load must leave the changed value in place and put up no box.
  Answer("cancel\n");
  editor.Click(*editor.Panel->LoadButton);
  // Growth of the record shows the portal was asked; 200 ms more serving gives the answer time to
  // be handled.
  ASSERT_TRUE(editor.WaitUntil([&] { return RecordLines().size() > lines.size(); }));
  editor.ServeFor(200ms);
  EXPECT_EQ(editor.Plugin->getParameter(1), changed);
  EXPECT_FALSE(editor.Panel->BoxUp());
  Answer("uri=file://" + Presets.string() + "/Live%20Set.qvb\n");
  editor.Click(*editor.Panel->LoadButton);
  // Loading the saved bank brings parameter 1 back to exactly the saved value.
  EXPECT_TRUE(editor.WaitUntil([&] { return editor.Plugin->getParameter(1) == saved; }));
  EXPECT_TRUE(Recorded("method=OpenFile"));
  EXPECT_FALSE(editor.Panel->BoxUp());
}

TEST_F(EditorDesktopDialogsTest, ClosingTheEditorClosesThePortalsDialog) {
  TPrivateBus bus(Folder.Path());
  TScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", bus.Address);
  TChild portal({ZUL5_FAKE_PORTAL, Record.string(), AnswerFile.string()});
  ASSERT_EQ(portal.Line(), "ready");
  // This answer keeps the dialog from returning, so it is still pending when the editor closes.
  Answer("hold\n");
  TOpenEditor editor(Host);
  ASSERT_TRUE(editor.WaitUntilShown());
  editor.ServeFor(50ms);
  editor.Click(*editor.Panel->LoadButton);
  // Waits for the "end" line the portal writes to the record for this request.
  ASSERT_TRUE(editor.WaitUntil([&] { return Recorded("end"); }));
  editor.ServeFor(100ms);  // the portal's acknowledgement arrives

  // A second command while the dialog is up: the panel says so.
  editor.Click(*editor.Panel->AboutButton);
  // While a dialog is pending, a second command puts up a box on the panel.
  ASSERT_TRUE(editor.WaitUntil([&] { return editor.Panel->BoxUp(); }));
  editor.Close();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!Recorded("closed") && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(Recorded("closed"));
}

// Without a portal (a bus without one, or no bus at all) zenity shows the dialog, attached to
// the host's window so that it stays above it.
TEST_F(EditorDesktopDialogsTest, WithoutAPortalZenityIsAttachedToTheHostsWindow) {
  InstallZenityStub();
  // Two passes: a private bus that has no portal, then no bus address at all.
  for (const bool withBus : {true, false}) {
    SCOPED_TRACE(withBus ? "a bus without a portal" : "no bus");
    // Clears the record left by the previous pass.
    std::filesystem::remove(Record);
    std::optional<TPrivateBus> bus;
    // Folder.Path() / "" is the same folder with a trailing separator, so bus.conf and the socket
    // land there.
    if (withBus) bus.emplace(Folder.Path() / "");
    TScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS",
                               withBus ? std::optional<std::string>(bus->Address) : std::nullopt);
    TOpenEditor editor(Host);
    ASSERT_TRUE(editor.WaitUntilShown());
    editor.ServeFor(50ms);
    const std::filesystem::path program = Presets / (withBus ? "a.qvp" : "b.qvp");
    // Saves a program file directly through the core, with no dialog, then changes parameter 1 so
    // that loading the file shows.
    ASSERT_TRUE(editor.Plugin->Core().SaveProgramFile(program.string()));
    const float saved = editor.Plugin->getParameter(1);
    editor.Plugin->setParameter(1, saved < 0.5f ? 0.9f : 0.1f);
    // The chosen path is what zenity prints, so the script prints it back.
    Answer(program.string() + "\n");
    editor.Click(*editor.Panel->LoadButton);
    EXPECT_TRUE(editor.WaitUntil([&] { return editor.Plugin->getParameter(1) == saved; })) << ReadFile(Record);
    EXPECT_TRUE(Recorded("--file-selection"));
    // --attach carries the host window id in decimal, unlike the portal's hex form.
    EXPECT_TRUE(Recorded("--attach=" + std::to_string(Host.HostWindow()))) << ReadFile(Record);
    // The dialog starts in the preset folder, given with a trailing slash.
    EXPECT_TRUE(Recorded("--filename=" + Presets.string() + "/"));
  }
}

// Without xdg-open the Manual button says so in a box on the panel, with the manual's path.
TEST_F(EditorDesktopDialogsTest, AManualNothingOpensIsSaidOnThePanelWithItsPath) {
  const std::string manual = (Folder.Path() / "manual.html").string();
  std::ofstream(manual) << "<html></html>";
  // Manual points at an existing file; with no xdg-open on PATH the panel puts up a box.
  testsupport::TIsolatedSettings::WriteSettingsFile(Folder.Path(), "Manual=" + manual + "\n");
  TOpenEditor editor(Host);
  ASSERT_TRUE(editor.WaitUntilShown());
  editor.ServeFor(50ms);
  editor.Click(*editor.Panel->ManualButton);
  ASSERT_TRUE(editor.WaitUntil([&] { return editor.Panel->BoxUp(); }));
  std::string text;
  // Box lines are joined with single blanks, so a phrase split across lines still matches.
  for (const std::string& line : editor.Panel->MessageBox()->Lines()) text += (text.empty() ? "" : " ") + line;
  EXPECT_NE(text.find("install xdg-utils"), std::string::npos) << text;
  EXPECT_NE(text.find("manual.html"), std::string::npos) << text;
}

TEST_F(EditorDesktopDialogsTest, WithNeitherThePanelSaysWhatToInstall) {
  TOpenEditor editor(Host);
  ASSERT_TRUE(editor.WaitUntilShown());
  editor.ServeFor(100ms);
  // Picture of the panel before the box, for the dimming check and the final comparison.
  const std::vector<std::uint32_t> before = Host.Capture(editor.Child, PanelEditor::kWidth, PanelEditor::kHeight);
  editor.Click(*editor.Panel->LoadButton);
  ASSERT_TRUE(editor.WaitUntil([&] { return editor.Panel->BoxUp(); }));
  std::string text;
  for (const std::string& line : editor.Panel->MessageBox()->Lines()) text += (text.empty() ? "" : " ") + line;
  EXPECT_EQ(text, "To load and save presets, install zenity or kdialog, or a desktop portal.");
  editor.ServeFor(100ms);

  // On screen: the panel dimmed around the box, the box's dark face inside it.
  const std::vector<std::uint32_t> shown = Host.Capture(editor.Child, PanelEditor::kWidth, PanelEditor::kHeight);
  const TRect box = editor.Panel->MessageBox()->BoxRect();
  const auto at = [](const std::vector<std::uint32_t>& Pixels, int X, int Y) {
    // Pixels are row-major with the panel width as stride.
    return Pixels[static_cast<std::size_t>(Y) * PanelEditor::kWidth + X];
  };
  // Extracts one 8-bit channel; shifts 0, 8 and 16 cover the three colour bytes.
  const auto channel = [](std::uint32_t Pixel, int Shift) { return static_cast<int>((Pixel >> Shift) & 0xFF); };
  for (const auto& [x, y] : {std::pair{20, 20}, std::pair{PanelEditor::kWidth - 20, PanelEditor::kHeight - 20}}) {
    for (const int shift : {0, 8, 16}) {
      // At two corners away from the box, each channel is expected at (255 - 0x9C) / 255 of its
      // value before, within 2 levels: 200 becomes 200 * 99 / 255 = 77.
      const int dimmed = channel(at(before, x, y), shift) * (255 - 0x9C) / 255;
      EXPECT_NEAR(channel(at(shown, x, y), shift), dimmed, 2) << "at " << x << "," << y;
    }
  }
  // A point 6 pixels inside the box's left edge, at mid height, must be dark (channel 16 below
  // 0x40) and grey (channels 16 and 0 within 0x10 of each other).
  const std::uint32_t face = at(shown, box.Left + 6, (box.Top + box.Bottom) / 2);
  EXPECT_LT(channel(face, 16), 0x40);
  EXPECT_NEAR(channel(face, 16), channel(face, 0), 0x10) << "a grey face";
  // The screen must equal the form's canvas pixel for pixel, with the top byte masked off.
  EXPECT_EQ(shown, [&] {
    std::vector<std::uint32_t> canvas;
    const TDIBSurface& surface = editor.Panel->Form().Canvas();
    for (int y = 0; y < surface.Height(); ++y)
      for (int x = 0; x < surface.Width(); ++x) canvas.push_back(surface.Pixel(x, y) & 0xFFFFFFu);
    return canvas;
  }());

  // Its OK button takes it down and the panel is as before.
  const TRect ok = editor.Panel->MessageBox()->ButtonRect(0);
  editor.ClickAt((ok.Left + ok.Right) / 2, (ok.Top + ok.Bottom) / 2);
  ASSERT_TRUE(editor.WaitUntil([&] { return !editor.Panel->BoxUp(); }));
  editor.ServeFor(100ms);
  // Once the box is down, the picture is identical to the one taken before.
  EXPECT_EQ(Host.Capture(editor.Child, PanelEditor::kWidth, PanelEditor::kHeight), before);
}

}  // namespace
