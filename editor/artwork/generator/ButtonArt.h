// The switch, command-button and spin pictures. Frames of the four-frame strips: 0 off,
// 1 pressed on the way on, 2 on, 3 pressed on the way off. Opaque pictures are drawn over the
// part of the background (panel or MIDI strip) they will cover, so their corners match it.
#pragma once

#include "ArtKit.h"
#include "DataWriter.h"
#include "PanelLayout.h"

TGeneratedPicture MakeSwitch(const char* name, int width, int height, TBox cap, int step);

enum class TCaptionKind { Plain, Lamp, ABSelect, MidiSocket };
TGeneratedPicture MakeCommandButton(const TFonts& fonts, const char* name, const char* caption, TCaptionKind kind,
                                    const TCanvas& underlay, TBox place);

TGeneratedPicture MakeSpinBack(const char* name, int width, int height, bool masked, const TCanvas* underlay,
                               TBox place, int arrowWidth, int step);
TGeneratedPicture MakeSpinArrows(const char* name, int frameWidth, int height, int step);
