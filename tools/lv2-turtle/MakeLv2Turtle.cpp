// zul5-lv2-turtle BUNDLE_FOLDER: writes the Turtle of the LV2 bundle (manifest.ttl, one
// description per plug-in, and the factory programs as presets) from the parameter and variant
// tables, the factory programs and the port layout the plug-ins use, so that symbols, names,
// ranges, units, kinds, defaults and presets have one source.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>
#include <iterator>

#include "model/FactoryPrograms.h"
#include "model/ParameterTable.h"
#include "formats/lv2/Lv2Layout.h"
#include "model/Parameters.h"
#include "model/ParameterText.h"

namespace {

using lv2_layout::TLayout;
using lv2_layout::TVariant;

constexpr const char* kPrefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix idpy:  <http://harrisonconsoles.com/lv2/inlinedisplay#> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The LV2 unit of a parameter's unit label; null for a label without one.
const char* UnitOf(const char* Label) {
  // Labels are matched exactly, case included, so "db" or "KHz" would get no units:unit line in
  // ControlPort.
  const std::string label = Label;
  if (label == "dB") return "units:db";
  if (label == "ms") return "units:ms";
  if (label == "s") return "units:s";
  if (label == "Hz") return "units:hz";
  if (label == "kHz") return "units:khz";
  return nullptr;
}

std::string Number(double Value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", Value);
  std::string s = text;
  // For 1.0, "%.9g" writes "1", which Turtle reads as an integer literal; appending ".0" makes it
  // the decimal "1.0". Texts such as "0.25" or "1e+10" are left as they are.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// Parameter's value in factory program Program, in the port's unit.
double ProgramValue(int Program, int Parameter) {
  TProgramRecord record{};
  FillFactoryProgram(record, Program);
  // The stored value goes through UsableValue and then DisplayOf. This way presets and port
  // defaults carry the numbers a port shows, not the raw stored ones.
  return lv2_layout::DisplayOf(Parameter, UsableValue(Parameter, record.Values[Parameter]));
}

// The value a new instance starts with: the first factory program's.
double DefaultOf(int Parameter) { return ProgramValue(0, Parameter); }

// The factory programs worth listing: each one whose values differ from every program before
// it (the copies of "Default" are listed once).
std::vector<int> DistinctPrograms() {
  // Each program's whole value row is compared with the rows kept so far, and indices stay in
  // ascending order. If programs 3 and 7 matched program 0, the result would skip 3 and 7.
  std::vector<int> programs;
  for (int p = 0; p < kNumPrograms; ++p) {
    bool seen = false;
    for (const int q : programs)
      seen = seen || std::equal(std::begin(FactoryPrograms[p]), std::end(FactoryPrograms[p]), std::begin(FactoryPrograms[q]));
    if (!seen) programs.push_back(p);
  }
  return programs;
}

std::string PresetUri(const TVariant& Variant, int Program) {
  char suffix[32];
  // The preset is numbered by program index plus one, in two digits: program 0 gives
  // ".../preset/01". Skipped copies leave their numbers unused, so the numbers keep the programs'
  // places in the bank.
  std::snprintf(suffix, sizeof suffix, "/preset/%02d", Program + 1);
  return std::string(Variant.Uri) + suffix;
}

std::string PresetsTurtle() {
  std::ostringstream out;
  out << kPrefixes;
  // Each variant gets its own copy of every listed preset, tied to it by lv2:appliesTo.
  // ProgramValue does not depend on the variant, so the port values are the same in each copy.
  for (const TVariant& variant : lv2_layout::kVariants) {
    for (const int program : DistinctPrograms()) {
      out << "<" << PresetUri(variant, program) << ">\n  a pset:Preset ;\n  lv2:appliesTo <" << variant.Uri
          << "> ;\n  rdfs:label \"" << FactoryProgramNames[program] << "\" ;\n  lv2:port";
      bool first = true;
      // Only the layout's control parameters get a value, named by symbol; meters and the MIDI
      // port have none.
      for (const int parameter : lv2_layout::kControlParameters) {
        out << (first ? "\n" : " ,\n") << "    [ lv2:symbol \"" << DescriptionOf(parameter).Symbol
            << "\" ; pset:value " << Number(ProgramValue(program, parameter)) << " ]";
        first = false;
      }
      out << " .\n\n";
    }
  }
  return out.str();
}

void AudioPort(std::ostream& Out, int Index, bool Input, const char* Symbol, const char* Name, bool SideChain) {
  Out << "  [\n    a lv2:AudioPort, " << (Input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n    lv2:index " << Index
      << " ;\n    lv2:symbol \"" << Symbol << "\" ;\n    lv2:name \"" << Name << "\"";
  if (SideChain) Out << " ;\n    lv2:portProperty lv2:isSideChain";
  Out << "\n  ]";
}

// A list's items as scale points, each with its value.
void ScalePoints(std::ostream& Out, const ParameterDescription& Parameter) {
  // Only list parameters carry items; for the others nothing is written, not even the separator.
  if (Parameter.Items.empty()) return;
  Out << " ;\n    lv2:scalePoint ";
  // Item values count up from the display minimum cut to an integer. A minimum of 0 with items
  // "Off" and "On" gives 0 and 1, so the item order must follow the values the port takes.
  for (std::size_t item = 0; item < Parameter.Items.size(); ++item)
    Out << (item == 0 ? "" : " , ") << "[ rdfs:label \"" << Parameter.Items[item]
        << "\" ; rdf:value " << static_cast<int>(Parameter.Display.Min) + static_cast<int>(item) << " ]";
}

void ControlPort(std::ostream& Out, int Index, int Parameter) {
  const ParameterDescription& parameter = DescriptionOf(Parameter);
  // The default is the first factory program's value, and minimum and maximum come from the
  // description's display range.
  Out << "  [\n    a lv2:InputPort, lv2:ControlPort ;\n    lv2:index " << Index << " ;\n    lv2:symbol \""
      << parameter.Symbol << "\" ;\n    lv2:name \"" << parameter.Name << "\" ;\n"
      << "    lv2:default " << Number(DefaultOf(Parameter)) << " ;\n    lv2:minimum " << Number(parameter.Display.Min)
      << " ;\n    lv2:maximum " << Number(parameter.Display.Max);
  // The three property checks are separate, so one port may be marked toggled, integer and
  // enumeration together.
  if (parameter.Kind == ParameterKind::Switch) Out << " ;\n    lv2:portProperty lv2:toggled";
  if (lv2_layout::IsWholeNumberPort(Parameter)) Out << " ;\n    lv2:portProperty lv2:integer";
  if (parameter.Kind == ParameterKind::List) Out << " ;\n    lv2:portProperty lv2:enumeration";
  if (const char* unit = UnitOf(parameter.Label)) Out << " ;\n    units:unit " << unit;
  ScalePoints(Out, parameter);
  Out << "\n  ]";
}

// The meter ports' symbols, also the ones the editor hears of.
const char* MeterSymbol(const TLayout& Layout, int Meter) {
  // PluginTurtle's meter ports and UiTurtle's notifications both take their symbols from here, so
  // the two agree. With two meters, meter 0 is the left one.
  if (Layout.Meters == 1) return "gain";
  return Meter == 0 ? "gain_l" : "gain_r";
}

// The editor: the panel as an X11 UI in the plug-in's own binary, which the host must idle and
// embed; it hears of the meters as well as of the controls.
void UiTurtle(std::ostream& Out, const TVariant& Variant) {
  Out << "\n<" << Variant.UiUri << ">\n  a ui:X11UI ;\n  ui:binary <" << Variant.Binary << "> ;\n"
      << "  lv2:requiredFeature ui:idleInterface, ui:parent ;\n"
      << "  lv2:optionalFeature ui:resize, ui:touch, urid:map, opts:options,\n"
      << "    <http://lv2plug.in/ns/ext/instance-access> ;\n"
      << "  opts:supportedOption ui:scaleFactor ;\n"
      << "  lv2:extensionData ui:idleInterface ;\n  ui:portNotification";
  for (int m = 0; m < Variant.Layout.Meters; ++m)
    Out << (m == 0 ? "\n" : " ,\n") << "    [ ui:plugin <" << Variant.Uri << "> ; lv2:symbol \""
        << MeterSymbol(Variant.Layout, m) << "\" ; ui:protocol ui:floatProtocol ]";
  Out << " .\n";
}

std::string PluginTurtle(const TVariant& Variant) {
  const TLayout& layout = Variant.Layout;
  std::ostringstream out;
  // The rdf prefix is added on top of the shared block because ScalePoints writes rdf:value.
  out << kPrefixes << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n\n";
  // Ardour's inline display is described nowhere a validator looks: its two terms are named here.
  out << "idpy:queue_draw a lv2:Feature .\nidpy:interface a lv2:ExtensionData .\n\n";
  out << "<" << Variant.Uri << ">\n  a lv2:Plugin, lv2:GatePlugin, doap:Project ;\n  doap:name \"" << Variant.Name
      << "\" ;\n  doap:maintainer [ a foaf:Person ; foaf:name \"Quelvorn Audio\" ] ;\n"

      << "  lv2:optionalFeature lv2:hardRTCapable, urid:map, idpy:queue_draw ;\n"
      << "  lv2:extensionData state:interface, idpy:interface ;\n"
      << "  ui:ui <" << Variant.UiUri << "> ;\n"
      << "  lv2:port\n";
  // Symbols and names depend on the number of main inputs. With one input the ports are "in",
  // "sidechain" and "out", and names have no side suffix. Otherwise index 0 is "_l"/" L" and index
  // 1 is "_r"/" R". Only index 1 reads the " R" entry of sides.
  const bool mono = layout.MainInputs == 1;
  const char* sides[2] = {mono ? "" : " L", " R"};
  bool first = true;
  // Puts " ," before every port but the first, so all port nodes form one comma-separated list
  // under lv2:port.
  auto next = [&] {
    if (!first) out << " ,\n";
    first = false;
  };
  // Indices run on without gaps: main inputs, side-chains, outputs, controls, meters, then MIDI.
  // With two main inputs, two side-chains and two outputs, the first control port gets index 6.
  int index = 0;
  for (int i = 0; i < layout.MainInputs; ++i, ++index) {
    next();
    AudioPort(out, index, true, mono ? "in" : (i == 0 ? "in_l" : "in_r"), (std::string("In") + sides[i]).c_str(), false);
  }
  for (int i = 0; i < layout.SideInputs; ++i, ++index) {
    next();
    AudioPort(out, index, true, mono ? "sidechain" : (i == 0 ? "sidechain_l" : "sidechain_r"),
              (std::string("Side-chain") + sides[i]).c_str(), true);
  }
  for (int i = 0; i < layout.Outputs; ++i, ++index) {
    next();
    AudioPort(out, index, false, mono ? "out" : (i == 0 ? "out_l" : "out_r"), (std::string("Out") + sides[i]).c_str(),
              false);
  }
  for (const int parameter : lv2_layout::kControlParameters) {
    next();
    ControlPort(out, index++, parameter);
  }
  for (int m = 0; m < layout.Meters; ++m) {
    next();
    out << "  [\n    a lv2:OutputPort, lv2:ControlPort ;\n    lv2:index " << index++ << " ;\n    lv2:symbol \""
        << MeterSymbol(layout, m) << "\" ;\n    lv2:name \"Gain" << sides[m]
        << "\" ;\n    lv2:default 1.0 ;\n    lv2:minimum 0.0 ;\n    lv2:maximum 1.0\n  ]";
  }
  next();
  // The MIDI port takes the last index without advancing it. Its closing " ." ends the plug-in's
  // statement before UiTurtle starts the UI's.
  out << "  [\n    a lv2:InputPort, atom:AtomPort ;\n    atom:bufferType atom:Sequence ;\n"
      << "    atom:supports midi:MidiEvent ;\n    lv2:designation lv2:control ;\n"
      << "    lv2:portProperty lv2:connectionOptional ;\n    lv2:index " << index
      << " ;\n    lv2:symbol \"midi_in\" ;\n    lv2:name \"MIDI In\"\n  ] .\n";
  UiTurtle(out, Variant);
  return out.str();
}

// Binary mode keeps the "\n" line endings untranslated. The result is the stream's state after the
// text is written.
bool Write(const std::string& Path, const std::string& Text) {
  std::ofstream file(Path, std::ios::binary | std::ios::trunc);
  file << Text;
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zul5-lv2-turtle BUNDLE_FOLDER\n", stderr);
    return 2;
  }
  const std::string folder = argv[1];
  // The manifest is built in memory and written only after every description and presets.ttl. An
  // earlier failure therefore writes no manifest.ttl.
  std::ostringstream manifest;
  manifest << kPrefixes;
  for (const TVariant& variant : lv2_layout::kVariants) {
    manifest << "<" << variant.Uri << ">\n  a lv2:Plugin ;\n  lv2:binary <" << variant.Binary << "> ;\n"
             << "  rdfs:seeAlso <" << variant.Turtle << "> .\n\n";
    manifest << "<" << variant.UiUri << ">\n  a ui:X11UI ;\n  ui:binary <" << variant.Binary << "> ;\n"
             << "  rdfs:seeAlso <" << variant.Turtle << "> .\n\n";
    for (const int program : DistinctPrograms())
      manifest << "<" << PresetUri(variant, program) << ">\n  a pset:Preset ;\n  lv2:appliesTo <" << variant.Uri
               << "> ;\n  rdfs:seeAlso <presets.ttl> .\n\n";
    // The first file that cannot be written stops the tool with status 1; files written before it
    // stay in place.
    if (!Write(folder + "/" + variant.Turtle, PluginTurtle(variant))) {
      std::fprintf(stderr, "zul5-lv2-turtle: cannot write %s/%s\n", folder.c_str(), variant.Turtle);
      return 1;
    }
  }
  if (!Write(folder + "/presets.ttl", PresetsTurtle())) {
    std::fprintf(stderr, "zul5-lv2-turtle: cannot write %s/presets.ttl\n", folder.c_str());
    return 1;
  }
  if (!Write(folder + "/manifest.ttl", manifest.str())) {
    std::fprintf(stderr, "zul5-lv2-turtle: cannot write %s/manifest.ttl\n", folder.c_str());
    return 1;
  }
  return 0;
}
