/*
 * Connects the host's editor opcodes to a PluginEditor that the adapter does not own. getRect
 * reads the editor's size on each call, and open and close track the parent window. Keys pass
 * through EntryKeyOf and reach the editor only while it is open.
 */
#include "formats/vst2/VstEditorAdapter.h"

#include <cstdint>

namespace {

// A key the host hands in, as a text field takes it; false for a key a text field does not use.
bool EntryKeyOf(vst::Int32 Character, vst::IntPtr VirtualKey, TEntryKey& Key, char& Text) {
  Text = '\0';
  // Virtual keys are checked before the character, so Return still means Enter when a character
  // comes with it.
  switch (VirtualKey) {
    case vst::kVKeyReturn:
    case vst::kVKeyEnter: Key = TEntryKey::Enter; return true;
    case vst::kVKeyEscape: Key = TEntryKey::Escape; return true;
    case vst::kVKeyBack: Key = TEntryKey::Backspace; return true;
    case vst::kVKeyDelete: Key = TEntryKey::Delete; return true;
    case vst::kVKeyLeft: Key = TEntryKey::Left; return true;
    case vst::kVKeyRight: Key = TEntryKey::Right; return true;
    case vst::kVKeyHome: Key = TEntryKey::Home; return true;
    case vst::kVKeyEnd: Key = TEntryKey::End; return true;
    default: break;
  }
  // Only printable ASCII from 32 to 126 counts as text: 'a' (97) passes, while a tab (9) or 200
  // answers false.
  if (Character < ' ' || Character > '~') return false;
  Key = TEntryKey::Character;
  Text = static_cast<char>(Character);
  return true;
}

}  // namespace

bool VstEditorAdapter::getRect(vst::ERect** rect) {
  int width = 0, height = 0;
  FEditor.Size(width, height);
  // The fields are top, left, bottom, right, so a 400-by-300 editor gives {0, 0, 300, 400}.
  FRect = {0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
  *rect = &FRect;
  return true;
}

bool VstEditorAdapter::open(void* parentWindow) {
  FSystemWindow = parentWindow;
  return FEditor.Open(parentWindow);
}

void VstEditorAdapter::close() {
  FEditor.Close();
  FSystemWindow = nullptr;
}

bool VstEditorAdapter::onKeyDown(vst::Int32 key, vst::IntPtr virtualKey, float) {
  TEntryKey entryKey = TEntryKey::Character;
  char character = '\0';
  // False when the editor is closed or the key is not one it uses, so the host keeps the key.
  if (!FEditor.IsOpen() || !EntryKeyOf(key, virtualKey, entryKey, character)) return false;
  return FEditor.KeyDown(entryKey, character);
}

bool VstEditorAdapter::onKeyUp(vst::Int32, vst::IntPtr, float) { return FEditor.KeyUp(); }
