// What the editor of the same binary may reach of a plug-in instance when the host grants it
// access to the instance.
#pragma once

class TMidiHandler;

// The MIDI handler of the LV2 instance Handle (an instance of this binary's plug-in).
TMidiHandler* Lv2InstanceLearnHandler(void* Handle);
